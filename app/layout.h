// Where the file-name field, its label and the listing view go when the
// window's size changes; the window as designed is in design.h. Everything
// in twips.
#pragma once

namespace app {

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
