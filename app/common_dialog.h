// The window's file dialog object: one set of settings for the open and the
// save dialog, and the name chosen last.
#pragma once

#include <string>

#include "app/window.h"

namespace app {

class CommonDialog {
  public:
    explicit CommonDialog(Services& services);

    // Show the dialog; true when a file was confirmed, false when cancelled.
    bool ShowOpen();
    bool ShowSave();

    // The full path chosen in the last confirmed dialog.
    const std::u16string& FileName() const { return file_name_; }

    const std::u16string DialogTitle = u"ファイルを選択";
    const std::u16string DefaultExt = u"PLM";

  private:
    bool show(bool save);

    Services& services_;
    std::u16string file_name_;
};

}  // namespace app
