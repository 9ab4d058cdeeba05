#include "app/layout.h"

#include <algorithm>

namespace app {

Layout layout_rules(const LayoutInput& in) {
    const double m = in.text2_left;
    Layout out{};
    out.label1_left = 2 * m;
    out.text2_width = in.scale_width - 2 * m;
    out.text1_left = 2 * m + in.label1_width;
    // The field reaches to the window's outer width; a window narrower than
    // the label leaves it no width at all.
    out.text1_width = std::max(0.0, in.form_width - m - out.text1_left);
    // Too low a client area leaves the listing view as high as it was.
    const double height = in.scale_height - in.text2_top;
    out.text2_height = height > 1 ? height : in.text2_height;
    return out;
}

ScreenRect fit_on_screen(const ScreenRect& place, const ScreenRect& room) {
    ScreenRect fitted = place;
    fitted.width = std::min(place.width, room.width);
    fitted.height = std::min(place.height, room.height);
    fitted.left = std::max(room.left, std::min(place.left, room.left + room.width - fitted.width));
    fitted.top = std::max(room.top, std::min(place.top, room.top + room.height - fitted.height));
    return fitted;
}

}  // namespace app
