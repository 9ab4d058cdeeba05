// Where words start in a line, as a Windows text box (EDIT) moves by words
// with Ctrl+← and Ctrl+→ and selects one on a double-click: at the places
// where a line may break. A word runs to the next such place, the spaces
// after it included.
//
//   - after spaces and tabs, at the next character that is none;
//   - after a hyphen and after a slash ("a-" "b", "a/" "b") unless a digit
//     follows ("x-1"), and before a backslash ("C:" "\TEMP" "\HELLO.BIN");
//   - around each ideograph and kana ("日" "本" "語" "の"), but not before a
//     mark that may not start a line (、。」ー and small kana) nor after one
//     that may not end it (「 and the other opening brackets).
//
// Other punctuation ("Hello," "a.b") stays inside its word.
#pragma once

#include <cstddef>
#include <string_view>

namespace textbox {

// Whether a word starts at `index` of `line`, a line's characters without
// its line break: at 0, at the line's end, and between two characters as
// above. An index inside a surrogate pair is none.
bool starts_word(std::u16string_view line, std::size_t index);

// The start of the word after `index` in `line` (the line's end at most),
// and the start of the word that holds the character before `index` (0 at
// least).
std::size_t next_word(std::u16string_view line, std::size_t index);
std::size_t previous_word(std::u16string_view line, std::size_t index);

}  // namespace textbox
