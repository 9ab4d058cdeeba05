#include "win32/edit_menu.h"

#include <algorithm>
#include <iterator>

namespace win32 {
namespace {

constexpr EditCommand commands[] = {EditCommand::undo,  EditCommand::cut,
                                    EditCommand::copy,  EditCommand::paste,
                                    EditCommand::clear, EditCommand::select_all};

bool known(UINT id) {
    return std::any_of(std::begin(commands), std::end(commands),
                       [id](EditCommand command) { return static_cast<UINT>(command) == id; });
}

bool is_separator(HMENU menu, int position) {
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE;
    return GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &item) &&
           (item.fType & MFT_SEPARATOR) != 0;
}

// The system's menu, with its items that are not the six left out and no
// separator at either end or after another; null where it has none, or
// lacks one of the six.
HMENU system_menu() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    HMENU bar = user32 != nullptr ? LoadMenuW(user32, L"EDITMENU") : nullptr;
    if (bar == nullptr && user32 != nullptr) {
        bar = LoadMenuW(user32, MAKEINTRESOURCEW(1));
    }
    HMENU menu = bar != nullptr ? GetSubMenu(bar, 0) : nullptr;
    if (menu == nullptr) {
        if (bar != nullptr) {
            DestroyMenu(bar);
        }
        return nullptr;
    }
    RemoveMenu(bar, 0, MF_BYPOSITION);  // the menu outlives the bar it came in
    DestroyMenu(bar);
    for (int position = GetMenuItemCount(menu) - 1; position >= 0; --position) {
        const UINT id = GetMenuItemID(menu, position);
        if (!is_separator(menu, position) && !known(id)) {
            DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
        }
    }
    for (int position = GetMenuItemCount(menu) - 1; position >= 0; --position) {
        const bool last = position == GetMenuItemCount(menu) - 1;
        if (is_separator(menu, position) &&
            (position == 0 || last || is_separator(menu, position - 1))) {
            DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
        }
    }
    const bool complete = std::all_of(std::begin(commands), std::end(commands), [&](auto command) {
        return GetMenuState(menu, static_cast<UINT>(command), MF_BYCOMMAND) !=
               static_cast<UINT>(-1);
    });
    if (!complete) {
        DestroyMenu(menu);
        return nullptr;
    }
    return menu;
}

// The six items in the program's language, in the system's order.
HMENU own_menu() {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return nullptr;
    }
    const struct {
        EditCommand command;
        const wchar_t* text;
    } items[] = {
        {EditCommand::undo, L"元に戻す(&U)"},  {EditCommand::none, nullptr},
        {EditCommand::cut, L"切り取り(&T)"},   {EditCommand::copy, L"コピー(&C)"},
        {EditCommand::paste, L"貼り付け(&P)"}, {EditCommand::clear, L"削除(&D)"},
        {EditCommand::none, nullptr},          {EditCommand::select_all, L"すべて選択(&A)"},
    };
    for (const auto& item : items) {
        if (item.text == nullptr) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.command), item.text);
        }
    }
    return menu;
}

// The menu with its items greyed as `state` says; null when none can be made.
HMENU make_edit_menu(const EditMenuState& state) {
    HMENU menu = system_menu();
    if (menu == nullptr) {
        menu = own_menu();
    }
    if (menu == nullptr) {
        return nullptr;
    }
    const auto enable = [menu](EditCommand command, bool applies) {
        EnableMenuItem(menu, static_cast<UINT>(command),
                       MF_BYCOMMAND | (applies ? MF_ENABLED : MF_GRAYED));
    };
    enable(EditCommand::undo, state.can_undo);
    enable(EditCommand::cut, state.has_selection);
    enable(EditCommand::copy, state.has_selection);
    enable(EditCommand::paste, state.can_paste);
    enable(EditCommand::clear, state.has_selection);
    enable(EditCommand::select_all, !state.all_selected);
    return menu;
}

}  // namespace

EditCommand show_edit_menu(HWND owner, POINT at, const EditMenuState& state) {
    HMENU menu = make_edit_menu(state);
    if (menu == nullptr) {
        return EditCommand::none;
    }
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x,
                       at.y, 0, owner, nullptr));
    DestroyMenu(menu);
    return known(chosen) ? static_cast<EditCommand>(chosen) : EditCommand::none;
}

}  // namespace win32
