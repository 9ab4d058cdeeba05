// What a text view asks of the input method (IMM32) and answers it: the
// string being composed, to draw at the caret as the system's text boxes
// do; the result, to put in; where the input method's own windows go; and
// the text around the selection, for the input method to convert again
// (reconversion).
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <imm.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// The string being composed, each character's attribute (ATTR_INPUT,
// ATTR_TARGET_CONVERTED, ...) and where the input method's cursor is in it.
struct Composition {
    std::u16string text;
    std::vector<BYTE> attributes;
    std::size_t cursor = 0;

    // Whether the character at `index` is in the clause being converted.
    bool is_target(std::size_t index) const;
};

// What the input method of `window` composes now, and what it has composed
// (GCS_RESULTSTR).
Composition read_composition(HWND window);
std::u16string read_result(HWND window);

// Puts the input method's composition window at `caret` (client
// coordinates, the top of the caret's line) in `font`, and its candidate
// window next to the line, which it leaves uncovered.
void place_input_method(HWND window, POINT caret, int line_height, HFONT font);

// The answer to IMR_RECONVERTSTRING: `line`, with [from, to) of it to
// convert again, into `out` (null: how many bytes it takes). 0 when it
// cannot be given.
LRESULT reconvert_string(std::u16string_view line, std::size_t from, std::size_t to,
                         RECONVERTSTRING* out);

}  // namespace win32
