#include "win32/services.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace win32 {
namespace {

// The commands' codes are the system's own, given to MessageBoxW as they are.
static_assert(app::mb::yes_no == MB_YESNO && app::mb::critical == MB_ICONHAND &&
              app::mb::question == MB_ICONQUESTION && app::mb::exclamation == MB_ICONEXCLAMATION &&
              app::mb::default_button2 == MB_DEFBUTTON2 && app::mb::button_mask == MB_TYPEMASK &&
              app::mb::default_mask == MB_DEFMASK);
static_assert(app::mb::ok == IDOK && app::mb::yes == IDYES && app::mb::no == IDNO);

std::wstring wide(std::u16string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace

void Services::beep() {
    MessageBeep(MB_OK);
}

int Services::message_box(HWND owner, std::u16string_view prompt, int buttons,
                          std::u16string_view title) {
    const int answer =
        MessageBoxW(owner, wide(prompt).c_str(), wide(title).c_str(), static_cast<UINT>(buttons));
    if (answer == 0) {
        // Not shown: nothing is to be done on an answer that was not given.
        return (buttons & app::mb::button_mask) == app::mb::yes_no ? app::mb::no : app::mb::ok;
    }
    return answer;
}

std::optional<std::u16string> Services::file_dialog(HWND owner,
                                                    const app::FileDialogRequest& request) {
    // Room for the longest path that Windows takes (32,767 characters), not
    // only MAX_PATH: a longer choice would otherwise come back as a cancel.
    std::vector<wchar_t> file(32768, L'\0');
    std::copy_n(request.file_name.begin(), std::min(request.file_name.size(), file.size() - 1),
                file.begin());
    const std::wstring title = wide(request.title);
    const std::wstring extension = wide(request.default_extension);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = extension.c_str();
    dialog.Flags = 0;
    const BOOL chosen = request.save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!chosen) {
        return std::nullopt;
    }
    return std::u16string(file.begin(), std::find(file.begin(), file.end(), L'\0'));
}

}  // namespace win32
