// The window's file dialog object: one set of settings for the open and the
// save dialog, and the name chosen last.
#pragma once

#include <QString>

class QWidget;

namespace plim {

class Services;

class CommonDialog {
  public:
    CommonDialog(Services& services, QWidget* owner);

    // Show the dialog; true when a file was confirmed, false when cancelled.
    bool ShowOpen();
    bool ShowSave();

    // The full path chosen in the last confirmed dialog.
    const QString& FileName() const { return file_name_; }

    const QString DialogTitle = QStringLiteral("ファイルを選択");
    const QString DefaultExt = QStringLiteral("PLM");

  private:
    bool show(bool save);

    Services& services_;
    QWidget* owner_;
    QString file_name_;
};

}  // namespace plim
