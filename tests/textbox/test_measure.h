// Line widths for the text model's tests: an ASCII character is 1 wide,
// any other UTF-16 unit 2, as a Japanese fixed-pitch font draws them.
#pragma once

#include <string_view>

#include "textbox/line_index.h"

class TestMeasure : public textbox::LineMeasure {
  public:
    int width(std::u16string_view line) const override {
        int width = 0;
        for (char16_t c : line) {
            width += c < 0x80 ? 1 : 2;
        }
        return width;
    }
};
