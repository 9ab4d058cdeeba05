// How many cells a character takes in the character column, from one table
// of Unicode's own (text_widths.cpp, written by scripts/make-text-widths),
// so that every build lines up the same cells for the same bytes, whatever
// its C library's wcwidth() says: 2 for a wide one (East Asian Width W or
// F), 0 for one that is not shown (a control, a format character, a mark
// that combines with the character before it, a surrogate, private use,
// unassigned, or past U+10FFFF), 1 for all others.
#pragma once

namespace listing::text {

int text_width(char32_t c);

// The version of Unicode that the table comes from.
extern const char* const text_widths_unicode_version;

}  // namespace listing::text
