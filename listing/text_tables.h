// The tables behind the character column in another encoding
// (text_column.h): what each byte, pair and longer sequence shows, as the
// column writes it, converted the first time it is met. Internal to the
// listing engine, shared by the column's portable code (text_column.cpp)
// and its vector code (text_column_avx512.cpp, text_column_avx2.cpp,
// text_column_lines.cpp).
#pragma once

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "listing/processor.h"
#include "listing/text_column.h"
#include "listing/text_widths.h"
#include "system/text_codec.h"

namespace listing::text {

// The ASCII listing's character column and what follows it in a line, " | "
// and CR LF: what the column in another encoding writes in their place.
inline constexpr std::size_t column_and_end =
    bytes_per_line + layout::column_mark.size() + crlf.size();

// What a sequence of bytes shows, once converted. Each kind but `longer`
// has the text that stands for it (a "." for each byte, for a byte that is
// no character and for a character not shown).
struct Glyph {
    enum Kind : unsigned char {
        none,    // no character: the first byte is ".", alone
        longer,  // the start of a character of more bytes
        hidden,  // a character that is not printable or that the locale
                 // lacks: a "." for each of its bytes
        shown,
    };
    Kind kind;
    unsigned char length;  // of the character, in bytes; 0 for longer
    unsigned char width;   // in cells on screen
    unsigned char size;    // of `text`
    char text[4];          // in the locale's character set
};

// A glyph as a line writes it, in 32 bits, so that the glyphs of a line's
// bytes are looked up and written without asking which kind they are: its
// text in the low three bytes (the first character lowest), padded with
// spaces, and in the high byte its length in bytes (bits 24 and 25, 1 to
// 3), how many characters it takes in the line with the spaces that fill
// its cells (bits 26 to 28), those spaces (bits 29 and 30) and whether it
// stands for a character not shown, a "." for each byte (bit 31). A value
// below 1 << 24 is none of these: a glyph not converted yet, or one of the
// marks below.
using Look = std::uint32_t;
inline constexpr Look not_yet = 0;
inline constexpr Look longer_look = 1;  // the start of a character of more bytes
inline constexpr Look too_large = 2;    // a glyph whose text does not fit: converted each time
inline constexpr std::uint32_t spaces = 0x202020;

constexpr Look look_of(std::uint32_t text, unsigned length, unsigned advance, unsigned filling,
                       bool is_hidden) {
    return text | length << 24 | advance << 26 | filling << 29 | (is_hidden ? 1u << 31 : 0);
}
constexpr unsigned length_of(Look look) {
    return look >> 24 & 3;
}
constexpr unsigned advance_of(Look look) {
    return look >> 26 & 7;
}
constexpr unsigned filling_of(Look look) {
    return look >> 29 & 3;
}
constexpr bool hidden(Look look) {
    return look >> 31 != 0;
}

inline constexpr Look dot_look = look_of('.' | (spaces & 0xffff00), 1, 1, 0, true);

constexpr bool continues_utf_8(unsigned char byte) {
    return (byte & 0xc0) == 0x80;
}

// Where characters start among the positions `from` of a line (bit j for
// position j), from where the looks have two bytes (`twos`) and three
// (`threes`), when no walk is needed: in UTF-8 at every byte that continues
// no character before it; in the other encodings, without a character of
// three bytes among `from`, where a run of pairs is a run of carries (each
// pair that starts a character takes the next one's first byte). Returns
// false where the positions must be walked a character at a time.
constexpr bool starts_at_once(TextEncoding encoding, std::uint64_t from, std::uint64_t twos,
                              std::uint64_t threes, std::uint64_t& starts) {
    if (encoding == TextEncoding::utf_8) {
        starts = from & ~((twos | threes) << 1 | threes << 2);
        return true;
    }
    if ((threes & from) != 0) {
        return false;
    }
    const std::uint64_t firsts = twos & from;
    constexpr std::uint64_t odd = 0xAAAAAAAAAAAAAAAAu;
    const std::uint64_t seconds = (((firsts << 1 | odd) - firsts) ^ odd) ^ firsts;
    starts = from & ~seconds;
    return true;
}

struct Free {
    void operator()(Look* p) const { std::free(p); }
};
using Looks = std::unique_ptr<Look[], Free>;

// Zeroed (not converted yet) and left untouched until used.
inline Looks zeroed_looks(std::size_t count) {
    return Looks(static_cast<Look*>(std::calloc(count, sizeof(Look))));
}

// The conversion from the encoding and the glyphs it has given, each one
// converted the first time it is met: every single byte at the start; every
// pair that starts with the first byte of a longer character, in a row of
// 256 for that byte; and the characters of three bytes in UTF-8 and EUC-JP
// that start with such a pair. A character of four bytes is converted each
// time: UTF-8 has them only beyond the first 65536 characters, and random
// bytes bring few.
struct Converter {
    TextEncoding encoding = TextEncoding::ascii;
    std::unique_ptr<sys::TextCodec> codec;
    Glyph single[256] = {};
    // Where the look of the byte pair (b, next) is: at (row[b] & 0xffffff)
    // + (next & row[b] >> 24) in `pairs`, so that a byte that starts no pair
    // has one entry whatever follows it, and a line's looks are found
    // without branches.
    std::uint32_t row[256] = {};
    Looks pairs;
    // The characters of three bytes whose first two are a pair that
    // `pairs` calls longer, at three_index(), in UTF-8 and EUC-JP: right
    // after the pairs, in the same allocation, so that vector code can find
    // either at one index (pairs_size + the index here).
    Look* threes = nullptr;
    std::size_t pairs_size = 0;
    // The bytes that start a pair, as two runs of consecutive bytes (first,
    // last, and what a byte less gives its row; one run twice over where one
    // is all), for the indices into `pairs` of a line's positions computed
    // all at once; none when the encoding's are more.
    struct Run {
        int first = 1;
        int last = 0;
        int less = 0;
    };
    Run runs[2];
    bool in_runs = false;
    // The entry of `pairs` past its rows, which stays not_yet: the look of
    // what only glyph_at() tells.
    std::uint32_t slow_index = 0;
    bool ascii_as_is = false;  // printable ASCII shows as itself
    // For vector code that looks up 64 bytes at once: the look of each byte
    // alone as its four bytes (the text's, then the high byte, which is 0
    // for a byte that starts a pair or whose glyph is not packed), and each
    // byte's row of pairs (0 for a byte alone). Only where the rows are
    // fewer than 255.
    alignas(64) unsigned char single_parts[4][256] = {};
    alignas(64) unsigned char row_numbers[256] = {};
    bool byte_rows = false;

    static constexpr Glyph dot{Glyph::none, 1, 1, 1, {'.'}};

    static Glyph dots(std::size_t length) {
        const auto n = static_cast<unsigned char>(length);
        return {Glyph::hidden, n, n, n, {'.', '.', '.', '.'}};
    }

    // The glyph as a look, or one of the marks.
    static Look pack(const Glyph& glyph) {
        if (glyph.kind == Glyph::longer) {
            return longer_look;
        }
        // A "." for each byte, or the text.
        const bool dotted = glyph.kind != Glyph::shown;
        const unsigned size = dotted ? glyph.length : glyph.size;
        if (size > 3 || glyph.length > 3) {
            return too_large;
        }
        std::uint32_t text = spaces;
        for (unsigned k = 0; k < size; ++k) {
            const auto c = static_cast<unsigned char>(dotted ? '.' : glyph.text[k]);
            text = (text & ~(0xffu << 8 * k)) | std::uint32_t{c} << 8 * k;
        }
        const unsigned filling = dotted ? 0 : glyph.length - glyph.width;
        return look_of(text, glyph.length, size + filling, filling, dotted);
    }

    static Glyph unpack(Look look) {
        const auto length = static_cast<unsigned char>(length_of(look));
        if (hidden(look)) {
            return dots(length);
        }
        const auto filling = static_cast<unsigned char>(filling_of(look));
        Glyph glyph{Glyph::shown,
                    length,
                    static_cast<unsigned char>(length - filling),
                    static_cast<unsigned char>(advance_of(look) - filling),
                    {}};
        for (unsigned k = 0; k < glyph.size; ++k) {
            glyph.text[k] = static_cast<char>(look >> 8 * k);
        }
        return glyph;
    }

    // What the `size` bytes at `p` are: one character, the start of one, or
    // neither.
    Glyph convert(const unsigned char* p, std::size_t size) const {
        const sys::Decoded decoded = codec->decode(p, size);
        switch (decoded.kind) {
            case sys::Decoded::character:
                return glyph_of(decoded.code, size);
            case sys::Decoded::longer:
                return Glyph{Glyph::longer, 0, 0, 0, {}};
            case sys::Decoded::unconverted:
                return dots(size);
            case sys::Decoded::none:
                break;
        }
        return dot;
    }

    // The character `code`, of `size` bytes: printable and as wide as its
    // bytes' cells at most (text_widths.h); in the character set that the
    // text goes out in, in at most four bytes.
    Glyph glyph_of(char32_t code, std::size_t size) const {
        const int width = text_width(code);
        if (width < 1 || static_cast<std::size_t>(width) > size) {
            return dots(size);
        }
        char text[4];
        std::size_t text_size = 0;
        if (!codec->encode(code, text, text_size)) {
            return dots(size);
        }
        Glyph glyph{Glyph::shown,
                    static_cast<unsigned char>(size),
                    static_cast<unsigned char>(width),
                    static_cast<unsigned char>(text_size),
                    {}};
        std::memcpy(glyph.text, text, text_size);
        return glyph;
    }

    // The look of the bytes at `p` as far as their first two tell: a byte
    // alone, a pair, or longer_look.
    Look& pair_look(const unsigned char* p) const {
        const std::uint32_t r = row[p[0]];
        return pairs[(r & 0xffffff) + (p[1] & r >> 24)];
    }

    // Where the look of the three bytes at `p` is kept, whose first two are
    // longer_look; -1 where `threes` has none.
    std::ptrdiff_t three_index(const unsigned char* p) const {
        if (encoding == TextEncoding::euc_jp && p[0] == 0x8f) {
            return p[1] << 8 | p[2];
        }
        if (encoding == TextEncoding::utf_8 && p[0] < 0xf0 && continues_utf_8(p[2])) {
            return (p[0] & 0x0f) << 12 | (p[1] & 0x3f) << 6 | (p[2] & 0x3f);
        }
        return -1;
    }

    // The look of the bytes at `p`, of which four may be read, whose pair is
    // longer_look, from the tables alone: not_yet where they cannot tell.
    // In UTF-8 a byte that does not continue the character ends it as no
    // character; those of four bytes are converted each time.
    Look longer_look_at(const unsigned char* p) const {
        const std::ptrdiff_t three = three_index(p);
        if (three >= 0) {
            return threes[three];
        }
        if (encoding == TextEncoding::utf_8) {
            const bool four = p[0] < 0xf8 && continues_utf_8(p[2]) && continues_utf_8(p[3]);
            return four ? not_yet : dot_look;
        }
        return not_yet;
    }

#if defined(__SSE2__)
    // The index of the look of each of the 16 positions at `bytes` (of which
    // 19 may be read) to `index`, as if a character started at each, found
    // for all of them at once: what look_at() finds, where bit j of what it
    // returns tells whether position j's is in `threes` or in `pairs`. Only
    // for an encoding whose pairs start in runs.
    std::uint32_t indices(const unsigned char* bytes, std::uint16_t* index) const {
        const auto load = [bytes](int at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        };
        const auto set = [](int value) { return _mm_set1_epi8(static_cast<char>(value)); };
        const auto choose = [](__m128i where, __m128i then, __m128i otherwise) {
            return _mm_or_si128(_mm_and_si128(where, then), _mm_andnot_si128(where, otherwise));
        };
        const __m128i b0 = load(0);
        const __m128i b1 = load(1);
        // The byte's row of pairs, 0 for a byte alone: first <= b0 <= last,
        // as unsigned bytes.
        __m128i row = _mm_setzero_si128();
        for (const Run& run : runs) {
            const __m128i above = _mm_sub_epi8(b0, set(run.first));
            const __m128i in =
                _mm_cmpeq_epi8(_mm_min_epu8(above, set(run.last - run.first)), above);
            row = _mm_or_si128(row, _mm_and_si128(in, _mm_sub_epi8(b0, set(run.less))));
        }
        const __m128i alone = _mm_cmpeq_epi8(row, _mm_setzero_si128());
        __m128i high = row;
        __m128i low = choose(alone, b0, b1);
        __m128i three = _mm_setzero_si128();
        if (encoding == TextEncoding::euc_jp) {
            // 0x8f and two more bytes, at their bytes.
            three = _mm_cmpeq_epi8(b0, set(0x8f));
            high = choose(three, b1, high);
            low = choose(three, load(2), low);
        } else if (encoding == TextEncoding::utf_8) {
            const __m128i b2 = load(2);
            const auto continues = [&](__m128i b) {
                return _mm_cmpeq_epi8(_mm_and_si128(b, set(0xc0)), set(0x80));
            };
            const __m128i c1 = continues(b1);
            const __m128i c2 = continues(b2);
            const __m128i c3 = continues(load(3));
            const __m128i top = _mm_and_si128(b0, set(0xf0));
            const __m128i of_three = _mm_and_si128(_mm_cmpeq_epi8(top, set(0xe0)), c1);
            const __m128i of_four = _mm_and_si128(_mm_cmpeq_epi8(top, set(0xf0)), c1);
            // Three bytes at the bits of their character; four bytes (up to
            // 0xf7) for glyph_at(); a longer start that a byte does not
            // continue is no character, as any byte that continues one.
            three = _mm_and_si128(of_three, c2);
            const __m128i four =
                _mm_and_si128(_mm_and_si128(of_four, _mm_and_si128(c2, c3)),
                              _mm_cmpeq_epi8(_mm_and_si128(b0, set(0xf8)), set(0xf0)));
            const __m128i none =
                _mm_andnot_si128(_mm_or_si128(three, four), _mm_or_si128(of_three, of_four));
            const __m128i three_high =
                _mm_or_si128(_mm_and_si128(_mm_slli_epi16(b0, 4), set(0xf0)),
                             _mm_and_si128(_mm_srli_epi16(b1, 2), set(0x0f)));
            const __m128i three_low = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(b1, 6), set(0xc0)),
                                                   _mm_and_si128(b2, set(0x3f)));
            high = choose(three, three_high, high);
            low = choose(three, three_low, low);
            high = choose(four, set(static_cast<int>(slow_index >> 8)), high);
            low = choose(four, _mm_setzero_si128(), low);
            high = _mm_andnot_si128(none, high);
            low = choose(none, set(0x80), low);  // the look of a byte alone that continues
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(index), _mm_unpacklo_epi8(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(index + 8), _mm_unpackhi_epi8(low, high));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(three));
    }
#endif

    // The characters of three bytes in UTF-8 that start with the two at `p`,
    // all 64 of them at once, converted directly (as the system's converter
    // reads them: the third byte one that continues a character, none of
    // them of fewer bytes written long or half of a UTF-16 surrogate pair).
    void fill_utf_8_threes(const unsigned char* p) const {
        const bool valid = continues_utf_8(p[1]) && !(p[0] == 0xe0 && p[1] < 0xa0) &&
                           !(p[0] == 0xed && p[1] > 0x9f);
        unsigned char bytes[3] = {p[0], p[1], 0x80};
        const std::ptrdiff_t block = three_index(bytes);
        for (unsigned k = 0; k < 64; ++k) {
            const auto code = static_cast<char32_t>((p[0] & 0x0f) << 12 | (p[1] & 0x3f) << 6 | k);
            threes[block + k] = pack(valid ? glyph_of(code, 3) : dot);
        }
    }

    // The character of four bytes at `p` that UTF-8 reads there (code
    // points up to 0x1fffff, none of those beyond the last one shown),
    // converted directly: they are too many to remember and too frequent in
    // random bytes to ask the system's converter.
    Glyph utf_8_four(const unsigned char* p) const {
        if (p[0] > 0xf7 || !continues_utf_8(p[1]) || !continues_utf_8(p[2]) ||
            !continues_utf_8(p[3]) || (p[0] == 0xf0 && p[1] < 0x90)) {
            return dot;
        }
        const auto code = static_cast<char32_t>((p[0] & 0x07) << 18 | (p[1] & 0x3f) << 12 |
                                                (p[2] & 0x3f) << 6 | (p[3] & 0x3f));
        return glyph_of(code, 4);
    }

    // What the bytes at `p` begin (`available` of them may be read): a
    // character, or a byte that is none and shows as "."; converted, and
    // kept in the tables, the first time.
    Glyph glyph_at(const unsigned char* p, std::size_t available) {
        Converter& c = *this;
        const Glyph& single = c.single[*p];
        if (single.kind != Glyph::longer) {
            return single;
        }
        if (available < 2) {
            return dot;
        }
        Look& pair = c.pair_look(p);
        if (pair == not_yet) {
            pair = pack(c.convert(p, 2));
            if (c.encoding == TextEncoding::euc_jp && p[0] == 0x8f && pair != longer_look) {
                // The vector code looks 0x8f up with the two bytes after
                // it, as a character of three: the same look, whatever the
                // third.
                for (unsigned third = 0; third < 256; ++third) {
                    c.threes[p[1] << 8 | third] = pair;
                }
            }
        }
        if (pair != longer_look) {
            return pair == too_large ? c.convert(p, 2) : unpack(pair);
        }
        if (available < 3) {
            return dot;
        }
        const bool utf_8 = c.encoding == TextEncoding::utf_8;
        if (utf_8 && p[0] >= 0xf0) {
            return available < 4 ? dot : utf_8_four(p);
        }
        const std::ptrdiff_t at = c.three_index(p);
        Look three = at >= 0 ? c.threes[at] : not_yet;
        if (three == not_yet && at >= 0 && utf_8) {
            c.fill_utf_8_threes(p);
            three = c.threes[at];
        } else if (three == not_yet) {
            three = pack(c.convert(p, 3));
            if (at >= 0) {
                c.threes[at] = three;
            }
        }
        if (three != longer_look) {
            return three == too_large ? c.convert(p, 3) : unpack(three);
        }
        if (available < 4) {
            return dot;
        }
        const Glyph four = c.convert(p, 4);
        return four.kind == Glyph::longer ? dot : four;
    }
};

#if defined(__x86_64__) || defined(__i386__)
// What the vector code wrote: up to where, and how many lines.
struct Written {
    char* out;
    std::size_t lines;
};

// Writes the lines of a page as TextColumn::put_pages() does, from the
// first on: each one's start up to its character column (of `prefix`
// characters, from the page as the ASCII column shows it, whose lines
// start at `ascii` and are `line_size` characters long), then the column
// for its bytes, of the `count` at `bytes` (at most 256; `available` may be
// read), with the cells `carry` (and `carry_dots`) that a character from
// the line before covers, as put_column() writes it. Stops before a line
// with a glyph that the tables do not hold yet (which it converts, so that
// the next one finds it), or that they cannot hold, for put_column().
using PutLines = Written (*)(Converter& c, std::size_t& carry, bool& carry_dots, char* out,
                             const char* ascii, std::size_t line_size, const unsigned char* bytes,
                             std::size_t count, std::size_t available);

// With AVX-512, 64 positions at a time (text_column_avx512.cpp), for a
// converter with byte_rows, on a processor that runs PLIM_TARGET_AVX512.
__attribute__((target(PLIM_TARGET_AVX512))) Written put_lines_avx512(
    Converter& c, std::size_t& carry, bool& carry_dots, char* out, const char* ascii,
    std::size_t line_size, const unsigned char* bytes, std::size_t count, std::size_t available);

// A line at a time (text_column_lines.cpp), for a converter whose pairs
// start in runs (in_runs): with AVX2's gathers and SSSE3's shuffles, on a
// processor that runs PLIM_TARGET_AVX2; with SSSE3's shuffles, where it
// runs PLIM_TARGET_SSSE3; and with SSE2 alone.
Written put_lines_avx2(Converter& c, std::size_t& carry, bool& carry_dots, char* out,
                       const char* ascii, std::size_t line_size, const unsigned char* bytes,
                       std::size_t count, std::size_t available);
Written put_lines_ssse3(Converter& c, std::size_t& carry, bool& carry_dots, char* out,
                        const char* ascii, std::size_t line_size, const unsigned char* bytes,
                        std::size_t count, std::size_t available);
#if defined(__SSE2__)
Written put_lines_sse2(Converter& c, std::size_t& carry, bool& carry_dots, char* out,
                       const char* ascii, std::size_t line_size, const unsigned char* bytes,
                       std::size_t count, std::size_t available);
#endif
#endif

}  // namespace listing::text
