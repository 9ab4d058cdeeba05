// What the character column's vector code for whole lines shares
// (text_column_lines.cpp, text_column_avx2.cpp; the line ends also
// text_column_avx512.cpp): the byte shuffles that put the characters that
// four positions keep of their texts one after the other, and what a
// line's last character leaves at its end. Internal to the listing engine.
#pragma once

#include <cstddef>

namespace listing::text {

// For four positions' texts, each padded to four characters, in a register
// of 16, and what each keeps of its text (0 to 4 characters), `e0` + 5 `e1`
// + 25 `e2` + 125 `e3`: the shuffle that puts the characters kept one after
// the other, and in its last byte how many they are. (They are 13 at most:
// a position keeps 4 only after a character of two bytes or more, whose
// next position keeps none; what the shuffle puts after them is
// overwritten.)
struct Shuffles {
    alignas(16) unsigned char pick[625][16];
};

constexpr Shuffles make_shuffles() {
    Shuffles s{};
    for (unsigned key = 0; key < 625; ++key) {
        unsigned at = 0;
        for (unsigned q = 0, rest = key; q < 4; ++q, rest /= 5) {
            for (unsigned b = 0; b < rest % 5; ++b) {
                s.pick[key][at % 16] = static_cast<unsigned char>(4 * q + b);
                ++at;
            }
        }
        for (unsigned i = at; i < 15; ++i) {
            s.pick[key][i] = 0x80;
        }
        s.pick[key][15] = static_cast<unsigned char>(at);
    }
    return s;
}

// How many characters the shuffle `pick` keeps.
constexpr unsigned kept(const unsigned char (&pick)[16]) {
    return pick[15];
}

// What a line's end is when its last character, whose look has the high
// byte h, starts at position `last` of a full line, at [h][15 - last]: the
// cells of the next line that it covers (bits 0 and 1), how many of the
// characters that its text and filling take stay off this line (bits 2 and
// 3), whether it overhangs the last cell (bit 4) and whether it is a "."
// for each byte (bit 5).
struct Ends {
    unsigned char at[256][16];
};

constexpr Ends make_ends() {
    Ends ends{};
    for (unsigned h = 0; h < 256; ++h) {
        const unsigned length = h & 3;
        const unsigned filling = h >> 5 & 3;
        const bool dots = h >> 7 != 0;
        const unsigned width = length > filling ? length - filling : 0;
        for (unsigned room = 1; room <= 16; ++room) {
            if (length <= room) {
                continue;
            }
            const bool over = width > room;
            const unsigned spaces_here = over ? 0 : room - width;
            const unsigned back = dots ? length - room : filling - spaces_here;
            ends.at[h][room - 1] = static_cast<unsigned char>(
                (length - room) | back << 2 | (!dots && over ? 1 : 0) << 4 | (dots ? 1 : 0) << 5);
        }
    }
    return ends;
}

// (In each file that includes them, where the compiler sees their values.)
namespace {
constexpr Shuffles shuffles = make_shuffles();
constexpr Ends ends = make_ends();
}  // namespace

}  // namespace listing::text
