// The window as designed, for the Qt and the Win32 window alike: where it
// opens and where its controls stand until the layout rules (layout.h) move
// them, the captions of its buttons, menu and label, the listing's font,
// and how long a command waits for the disk before the window shows that it
// is busy. Places in twips.
#pragma once

#include <chrono>
#include <string_view>

namespace app {

// A place in twips: the client area's on the screen, a control's in it.
struct Place {
    double left;
    double top;
    double width;
    double height;
};

namespace design {

// Where the window opens and its controls stand until the layout rules move
// them; the label sizes itself to its caption.
inline constexpr Place client_area{2820, 3135, 10170, 6570};
inline constexpr Place cmd_next{2280, 0, 1005, 375};
inline constexpr Place Command3{3360, 0, 975, 375};
inline constexpr Place Command2{120, 0, 975, 375};
inline constexpr Place cmd_disp{1200, 0, 975, 375};
inline constexpr Place Text2{0, 480, 5895, 6015};
inline constexpr Place Text1{720, 2280, 4455, 270};
inline constexpr double label1_left = 480;
inline constexpr double label1_top = 1440;

// The captions. The letter after "&" is the access key: Alt with it presses
// the button, or opens the menu, in which the letter alone chooses the item.
// The label's caption has none.
namespace caption {
inline constexpr std::u16string_view cmd_next = u"次(&N)";
inline constexpr std::u16string_view Command3 = u"終了(&X)";
inline constexpr std::u16string_view Command2 = u"参照(&B)";
inline constexpr std::u16string_view cmd_disp = u"表示(&D)";
inline constexpr std::u16string_view Label1 = u"ファイル名";
inline constexpr std::u16string_view mnu_file = u"ファイル(&F)";
inline constexpr std::u16string_view mnu_file_open = u"開く(&O)";
inline constexpr std::u16string_view mnu_file_save = u"保存(&S)";
inline constexpr std::u16string_view mnu_file_exit = u"終了(&X)";
// The page buffer's text before the first page.
inline constexpr std::u16string_view Text3 = u"Text3";
}  // namespace caption

// The listing view's font. Where the system has no such face, each window
// takes a fixed-pitch face of the same size with Japanese glyphs instead.
struct Font {
    std::u16string_view face;
    double points;
    int weight;  // 400 is regular
    bool italic;
    bool underline;
    bool strike_out;
    int character_set;  // 128: Japanese, Shift-JIS (SHIFTJIS_CHARSET)
};
inline constexpr Font listing_font{u"Terminal", 13.5, 400, false, false, false, 128};

// After how long a command that waits for the disk shows the busy cursor.
inline constexpr std::chrono::milliseconds busy_delay{500};

}  // namespace design
}  // namespace app
