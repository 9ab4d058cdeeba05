// The menu of a Windows text box, as the system's EDIT control shows it on a
// right-click, Shift+F10 and the menu key: 元に戻す(U), 切り取り(T), コピー(C),
// 貼り付け(P), 削除(D) and すべて選択(A) on a Japanese system, in the user's
// language elsewhere, each greyed where it cannot apply.
//
// The items and their texts are the system's own, from the menu resource of
// user32.dll that EDIT shows ("EDITMENU" under Wine, 1 on Windows), with the
// items that this view has no use for left out (reading order, Unicode
// control characters, the input method's); where the system has no such
// menu, the same six items in Japanese, the program's language.
#pragma once

#include <windows.h>

namespace win32 {

// The commands, by the ids the system's menu gives them.
enum class EditCommand : UINT {
    none = 0,
    undo = EM_UNDO,
    cut = WM_CUT,
    copy = WM_COPY,
    paste = WM_PASTE,
    clear = WM_CLEAR,
    select_all = EM_SETSEL,
};

// What can apply.
struct EditMenuState {
    bool can_undo = false;
    bool has_selection = false;
    bool can_paste = false;
    bool all_selected = false;  // or nothing to select
};

// Shows the menu at `at` (screen coordinates) for `owner`, and waits until
// it closes; the command chosen, or none.
EditCommand show_edit_menu(HWND owner, POINT at, const EditMenuState& state);

}  // namespace win32
