#include "window/services.h"

#include <sys/stat.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "window/path_text.h"

namespace plim {

void Services::Beep() {
    QApplication::beep();
}

int Services::MsgBox(QWidget* owner, const QString& prompt, int buttons, const QString& title) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (buttons & mb::icon_mask) {
        case mb::critical:
            icon = QMessageBox::Critical;
            break;
        case mb::question:
            icon = QMessageBox::Question;
            break;
        case mb::exclamation:
            icon = QMessageBox::Warning;
            break;
        default:
            break;
    }
    const bool yes_no = (buttons & mb::button_mask) == mb::yes_no;
    QMessageBox box(icon, title, prompt,
                    yes_no ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    box.setDefaultButton(yes_no ? QMessageBox::Yes : QMessageBox::Ok);
    const int answer = box.exec();
    if (yes_no) {
        return answer == QMessageBox::Yes ? mb::yes : mb::no;
    }
    return mb::ok;
}

std::optional<QString> Services::FileDialog(QWidget* owner, const FileDialogRequest& request) {
    QFileDialog dialog(owner, request.title);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A typed name goes through whether or not a file of that name exists,
    // and saving asks about replacing a file itself.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Qt's own dialog: a desktop's native one may insist on an existing file.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Saving always adds the extension to a name without one. Opening adds
    // it only when the name as typed names nothing: an existing file such as
    // "Makefile" is opened as it is.
    if (request.save) {
        dialog.setDefaultSuffix(request.default_extension);
    }
    if (!request.file_name.isEmpty()) {
        const QFileInfo start(request.file_name);
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) {
        return std::nullopt;
    }
    QString chosen = files.first();
    if (!request.save && !request.default_extension.isEmpty()) {
        struct stat info {};
        const QFileInfo typed(chosen);
        if (::lstat(path_bytes(chosen).constData(), &info) != 0 &&
            !typed.fileName().contains(QLatin1Char('.')) && !typed.fileName().isEmpty()) {
            chosen += QLatin1Char('.') + request.default_extension;
        }
    }
    return chosen;
}

}  // namespace plim
