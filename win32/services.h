// The desktop's dialogs, message box and beep, as the window uses them.
// Tests put scripted ones in their place.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/window.h"

namespace win32 {

class Services {
  public:
    virtual ~Services() = default;

    // MessageBeep: the system's default sound.
    virtual void beep();
    // MessageBoxW, owned by `owner`; `buttons` is the box's button, icon and
    // default button code (app::mb, the system's own values: MB_YESNO,
    // MB_ICONQUESTION, MB_DEFBUTTON2, ...). Returns the answer; No (or OK)
    // when the box could not be shown.
    virtual int message_box(HWND owner, std::u16string_view prompt, int buttons,
                            std::u16string_view title);
    // GetOpenFileNameW or GetSaveFileNameW, owned by `owner`, with the
    // request's title, default extension and starting name, no list of file
    // types and no option flags: the open dialog lets a name through that
    // names no file, and the save dialog asks nothing of its own. Nothing
    // when cancelled, or when the dialog could not be shown.
    virtual std::optional<std::u16string> file_dialog(HWND owner,
                                                      const app::FileDialogRequest& request);
};

}  // namespace win32
