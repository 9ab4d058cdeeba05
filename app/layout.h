// The window as designed, and where the file-name field, its label and the
// listing view go when the window's size changes. Everything in twips.
#pragma once

namespace app {

// A place in twips: the client area's on the screen, a control's in it.
struct Place {
    double left;
    double top;
    double width;
    double height;
};

// Where the window opens and its controls stand until the layout rules move
// them; the label sizes itself to its caption.
namespace design {
inline constexpr Place client_area{2820, 3135, 10170, 6570};
inline constexpr Place cmd_next{2280, 0, 1005, 375};
inline constexpr Place Command3{3360, 0, 975, 375};
inline constexpr Place Command2{120, 0, 975, 375};
inline constexpr Place cmd_disp{1200, 0, 975, 375};
inline constexpr Place Text2{0, 480, 5895, 6015};
inline constexpr Place Text1{720, 2280, 4455, 270};
inline constexpr double label1_left = 480;
inline constexpr double label1_top = 1440;
}  // namespace design

struct LayoutInput {
    double scale_width;   // the client area's width
    double scale_height;  // the client area's height
    double form_width;    // the window's outer width, frame included
    double text2_left;    // the listing view's left edge (its margin)
    double text2_top;
    double text2_height;  // the listing view's height as it stands
    double label1_width;  // what the label's caption needs
};

struct Layout {
    double label1_left;
    double text2_width;
    double text1_left;
    double text1_width;
    double text2_height;
};

Layout layout_rules(const LayoutInput& in);

// A rectangle on the screen, in the window system's pixels.
struct ScreenRect {
    int left;
    int top;
    int width;
    int height;

    bool operator==(const ScreenRect&) const = default;
};

// Where a window that was designed to stand at `place` opens on a screen
// whose available area is `room`: at that place where it fits; moved in as
// far as it takes, and no further, where part of it would be outside; and,
// where it is wider or higher than `room` (a high scale factor, a small
// screen), as wide or as high as `room`, from its edge.
ScreenRect fit_on_screen(const ScreenRect& place, const ScreenRect& room);

}  // namespace app
