// What assistive technology (a screen reader) is told of each control of the
// window: its name, its role and a description read out on request. Both
// windows give their controls these, each through its toolkit.
#pragma once

#include <string_view>

namespace app {

enum class AccessibleRole {
    editable_text,  // a text box the user may type into
    static_text,    // a label
    push_button,
};

struct Accessible {
    // Empty where the toolkit's own name is the right one: a label is named
    // by its caption, a text box by the label before it. A button's name is
    // its caption without the access key, which is read out on its own.
    std::u16string_view name;
    AccessibleRole role;
    std::u16string_view description;  // empty: none
};

namespace accessible {
inline constexpr Accessible Text1{u"", AccessibleRole::editable_text, u"表示するファイルのパス"};
inline constexpr Accessible Label1{u"", AccessibleRole::static_text, u""};
// The listing's name never holds its text, which may be tens of megabytes:
// a screen reader reads that through the text interface, as it is needed.
inline constexpr Accessible Text2{u"一覧", AccessibleRole::editable_text,
                                  u"ファイルの内容を 1 ページ 256 バイトずつ 16 進数で示す一覧"};
inline constexpr Accessible Command2{u"参照", AccessibleRole::push_button,
                                     u"ファイルを選んで、その最初のページを表示します"};
inline constexpr Accessible cmd_disp{u"表示", AccessibleRole::push_button,
                                     u"ファイル名のファイルを最初のページから表示します"};
inline constexpr Accessible cmd_next{u"次", AccessibleRole::push_button,
                                     u"次の 256 バイトを一覧の最後に加えます"};
inline constexpr Accessible Command3{u"終了", AccessibleRole::push_button, u"Plim を終了します"};
}  // namespace accessible

}  // namespace app
