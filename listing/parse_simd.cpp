// Full data lines read back with SSSE3 and AVX2 byte shuffles, for x86
// processors that have them; parse_variants.cpp chooses among these and the
// scalar lines at run time. They read exactly the lines that the scalar code
// in parse.cpp reads.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "listing/format.h"
#include "listing/format_lines.h"
#include "listing/parse_lines.h"

namespace listing::detail {
namespace {

// A line is checked by reading its bytes from the cells' digits as if they
// were upper-case hexadecimal, writing the digits of those bytes back and
// comparing them with the line, together with everything else the format
// puts there: a character that is no such digit never equals the digit
// written back. Each of a line's parts is read with 16-character loads
// from its body (from the "|" after the offset) at these places:
constexpr std::size_t first_cells_at = 0;    // "|" and cells 0 to 4, cell 5's space
constexpr std::size_t more_cells_at = 16;    // cells 5 to 7 and the group mark
constexpr std::size_t second_cells_at = 27;  // cells 8 to 12
constexpr std::size_t last_cells_at = 43;    // cells 13 to 15 and " | "
constexpr std::size_t chars_at = layout::chars_at;
constexpr std::size_t end_at = line_body_size - 16;  // the end of the characters, " | ", CR LF
static_assert(last_cells_at + 16 >= layout::hex_mark_at + layout::column_mark.size());
static_assert(end_at <= chars_at + 16 && end_at >= 16);

constexpr std::size_t load_at[] = {first_cells_at, more_cells_at, second_cells_at, last_cells_at,
                                   end_at};

// Whether the body character at `at` is a digit of a cell or a character of
// the character column, which the templates below leave out.
constexpr bool is_digit_or_char(std::size_t at) {
    for (std::size_t i = 0; i < bytes_per_line; ++i) {
        if (at == layout::cell_at(i) + 1 || at == layout::cell_at(i) + 2) {
            return true;
        }
    }
    return at >= layout::chars_at && at < layout::chars_at + bytes_per_line;
}

// The constants below are 16 characters twice over, one for each half of a
// 32-byte register.
using Constant = unsigned char[32];

// For each load: what the format writes there ("|", spaces, the group mark,
// the column marks, CR LF), and 0xff where any character is let through
// (the digits and the characters, which are checked otherwise).
struct Templates {
    alignas(32) Constant text[std::size(load_at)];
    alignas(32) Constant any[std::size(load_at)];
};

constexpr Templates make_templates() {
    // A full line's body as the format writes it, without its digits and
    // characters: the blank body with the group mark.
    std::array<char, line_body_size> body = blank_body;
    for (std::size_t i = 0; i < layout::group_mark.size(); ++i) {
        body[layout::group_mark_at + i] = layout::group_mark[i];
    }
    Templates t{};
    for (std::size_t k = 0; k < std::size(load_at); ++k) {
        for (std::size_t j = 0; j < 32; ++j) {
            const std::size_t at = load_at[k] + j % 16;
            const bool any = is_digit_or_char(at);
            t.text[k][j] = any ? 0 : static_cast<unsigned char>(body[at]);
            t.any[k][j] = any ? 0xff : 0;
        }
    }
    return t;
}

constexpr Templates templates = make_templates();

// Where the digits of cells 0 to 7 (high, low, high, ...) stand in the loads
// at first_cells_at and more_cells_at, and those of cells 8 to 15 in the
// loads at second_cells_at and last_cells_at: an index into one load of each
// pair, or 0x80 for none, as pshufb takes them.
struct Gathers {
    alignas(32) Constant pick[4];
};

constexpr Gathers make_gathers() {
    Gathers g{};
    for (std::size_t half = 0; half < 2; ++half) {
        const std::size_t from = half == 0 ? first_cells_at : second_cells_at;
        const std::size_t then = half == 0 ? more_cells_at : last_cells_at;
        for (std::size_t j = 0; j < 32; ++j) {
            const std::size_t k = j % 16;
            const std::size_t at = layout::cell_at(half * 8 + k / 2) + 1 + k % 2;
            const bool first = at < then;
            const std::size_t base = first ? from : then;
            if (at < base || at >= base + 16) {
                throw "a cell's digit lies outside the loads that gather it";
            }
            g.pick[2 * half][j] = first ? static_cast<unsigned char>(at - base) : 0x80;
            g.pick[2 * half + 1][j] = first ? 0x80 : static_cast<unsigned char>(at - base);
        }
    }
    return g;
}

constexpr Gathers gathers = make_gathers();

struct Numbers {
    alignas(32) Constant hex_digits;
};

constexpr Numbers numbers = [] {
    Numbers n{};
    for (std::size_t j = 0; j < 32; ++j) {
        n.hex_digits[j] = static_cast<unsigned char>("0123456789ABCDEF"[j % 16]);
    }
    return n;
}();

std::uint32_t three_digits_at(std::uint32_t low) {
    std::uint32_t value;
    std::memcpy(&value, three_digits[low].data(), 4);
    return value;
}

// The offsets of a run of lines: all but their last three digits (`head`,
// `head_size` of them) stay the same until those carry over.
struct Offsets {
    std::uint64_t high;  // the offset / 1000
    std::uint32_t low;   // the offset % 1000, until carry() starts again
    std::size_t head_size;
    alignas(16) char head[16];

    Offsets(std::uint64_t offset, std::size_t digits) : head_size(digits - 3) { start(offset); }

    __attribute__((noinline)) void start(std::uint64_t offset) {
        high = offset / 1000;
        low = static_cast<std::uint32_t>(offset % 1000);
        std::memset(head, 0, sizeof head);
        std::uint64_t rest = high;
        for (std::size_t i = head_size; i > 0; --i, rest /= 10) {
            head[i - 1] = static_cast<char>('0' + rest % 10);
        }
    }

    // Starts again after the last three digits have carried over.
    void carry() {
        if (low >= 1000) {
            start(high * 1000 + low);
        }
    }

    // The mask of the head's characters in a 16-character compare.
    unsigned head_mask() const { return (1u << head_size) - 1; }
};

// The lines whose offsets have `digits` digits from `offset` on, before the
// next power of ten.
std::size_t lines_with_digits(std::uint64_t offset, std::size_t digits) {
    std::uint64_t limit = 1;
    for (std::size_t i = 0; i < digits; ++i) {
        limit *= 10;
    }
    return static_cast<std::size_t>((limit - offset + bytes_per_line - 1) / bytes_per_line);
}

// The bytes of a line's cells from its body at `body` to `values`, and
// whether the whole body is what the format writes for them.
__attribute__((target("ssse3"), always_inline)) inline bool read_body_ssse3(const char* body,
                                                                            __m128i& values) {
    const auto load = [body](std::size_t at) __attribute__((target("ssse3"))) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(body + at));
    };
    const auto constant = [](const Constant& c) __attribute__((target("ssse3"))) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(c));
    };
    // All ones where the characters are as written (any character where a
    // template lets it through).
    const auto as_written = [&](__m128i text, std::size_t k) __attribute__((target("ssse3"))) {
        return _mm_or_si128(_mm_cmpeq_epi8(text, constant(templates.text[k])),
                            constant(templates.any[k]));
    };
    const __m128i first = load(first_cells_at);
    const __m128i more = load(more_cells_at);
    const __m128i second = load(second_cells_at);
    const __m128i last = load(last_cells_at);
    __m128i same = _mm_and_si128(as_written(first, 0), as_written(more, 1));
    same = _mm_and_si128(same, _mm_and_si128(as_written(second, 2), as_written(last, 3)));
    same = _mm_and_si128(same, as_written(load(end_at), 4));
    // The digits of cells 0 to 7 (the group before the group mark) and of
    // cells 8 to 15, each cell's high digit before its low one.
    const __m128i first_group_digits =
        _mm_or_si128(_mm_shuffle_epi8(first, constant(gathers.pick[0])),
                     _mm_shuffle_epi8(more, constant(gathers.pick[1])));
    const __m128i second_group_digits =
        _mm_or_si128(_mm_shuffle_epi8(second, constant(gathers.pick[2])),
                     _mm_shuffle_epi8(last, constant(gathers.pick[3])));
    // The values of upper-case hexadecimal digits (of anything else, some
    // value from 0 to 15), whose digits must be the digits read.
    const auto nibbles = [](__m128i digits) __attribute__((target("ssse3"))) {
        const __m128i letter = _mm_cmpgt_epi8(digits, _mm_set1_epi8('9'));
        return _mm_and_si128(_mm_add_epi8(digits, _mm_and_si128(letter, _mm_set1_epi8(9))),
                             _mm_set1_epi8(0x0f));
    };
    const __m128i first_nibbles = nibbles(first_group_digits);
    const __m128i second_nibbles = nibbles(second_group_digits);
    const __m128i hex = constant(numbers.hex_digits);
    same = _mm_and_si128(same,
                         _mm_cmpeq_epi8(_mm_shuffle_epi8(hex, first_nibbles), first_group_digits));
    same = _mm_and_si128(
        same, _mm_cmpeq_epi8(_mm_shuffle_epi8(hex, second_nibbles), second_group_digits));
    const __m128i weights = _mm_set1_epi16(0x0110);  // 16 for a high digit, 1 for a low one
    values = _mm_packus_epi16(_mm_maddubs_epi16(first_nibbles, weights),
                              _mm_maddubs_epi16(second_nibbles, weights));
    // The character column, as format_lines.h writes it: 32 to 126 as
    // themselves (those that, plus one, are above 32 as signed bytes).
    const __m128i shown = _mm_cmpgt_epi8(_mm_add_epi8(values, _mm_set1_epi8(1)), _mm_set1_epi8(32));
    const __m128i chars =
        _mm_or_si128(_mm_and_si128(shown, values), _mm_andnot_si128(shown, _mm_set1_epi8('.')));
    same = _mm_and_si128(same, _mm_cmpeq_epi8(chars, load(chars_at)));
    return _mm_movemask_epi8(same) == 0xffff;
}

// The 16 characters at `p` and the 16 at `p + distance`, in the halves of a
// register.
__attribute__((target("avx2"))) inline __m256i load_two(const char* p, std::size_t distance) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + distance),
                               reinterpret_cast<const __m128i*>(p));
}

// The same for two lines, one in each half of the registers, the second
// `line_size` characters after the first.
__attribute__((target("avx2"), always_inline)) inline bool read_bodies_avx2(const char* body,
                                                                            std::size_t line_size,
                                                                            __m256i& values) {
    // Macros, not lambdas: GCC gives a lambda that returns a 32-byte vector
    // no AVX2 target of its own.
#define load(at) load_two(body + (at), line_size)
#define constant(c) _mm256_load_si256(reinterpret_cast<const __m256i*>(c))
#define as_written(v, k) \
    _mm256_or_si256(_mm256_cmpeq_epi8(v, constant(templates.text[k])), constant(templates.any[k]))
    const __m256i first = load(first_cells_at);
    const __m256i more = load(more_cells_at);
    const __m256i second = load(second_cells_at);
    const __m256i last = load(last_cells_at);
    __m256i same = _mm256_and_si256(as_written(first, 0), as_written(more, 1));
    same = _mm256_and_si256(same, _mm256_and_si256(as_written(second, 2), as_written(last, 3)));
    same = _mm256_and_si256(same, as_written(load(end_at), 4));
    const __m256i first_group_digits =
        _mm256_or_si256(_mm256_shuffle_epi8(first, constant(gathers.pick[0])),
                        _mm256_shuffle_epi8(more, constant(gathers.pick[1])));
    const __m256i second_group_digits =
        _mm256_or_si256(_mm256_shuffle_epi8(second, constant(gathers.pick[2])),
                        _mm256_shuffle_epi8(last, constant(gathers.pick[3])));
    const __m256i nine = _mm256_set1_epi8(9);
    const __m256i first_nibbles = _mm256_and_si256(
        _mm256_add_epi8(
            first_group_digits,
            _mm256_and_si256(_mm256_cmpgt_epi8(first_group_digits, _mm256_set1_epi8('9')), nine)),
        _mm256_set1_epi8(0x0f));
    const __m256i second_nibbles = _mm256_and_si256(
        _mm256_add_epi8(
            second_group_digits,
            _mm256_and_si256(_mm256_cmpgt_epi8(second_group_digits, _mm256_set1_epi8('9')), nine)),
        _mm256_set1_epi8(0x0f));
    const __m256i hex = constant(numbers.hex_digits);
    same = _mm256_and_si256(
        same, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(hex, first_nibbles), first_group_digits));
    same = _mm256_and_si256(
        same, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(hex, second_nibbles), second_group_digits));
    const __m256i weights = _mm256_set1_epi16(0x0110);
    values = _mm256_packus_epi16(_mm256_maddubs_epi16(first_nibbles, weights),
                                 _mm256_maddubs_epi16(second_nibbles, weights));
    const __m256i shown =
        _mm256_cmpgt_epi8(_mm256_add_epi8(values, _mm256_set1_epi8(1)), _mm256_set1_epi8(32));
    const __m256i chars = _mm256_blendv_epi8(_mm256_set1_epi8('.'), values, shown);
    same = _mm256_and_si256(same, _mm256_cmpeq_epi8(chars, load(chars_at)));
#undef as_written
#undef load
#undef constant
    return _mm256_movemask_epi8(same) == -1;
}

// One line at `line`, whose offset has `offsets.head_size + 3` digits: its
// 16 bytes to `out` when it is as the format writes it.
__attribute__((target("ssse3"))) inline bool read_line_ssse3(const char* line,
                                                             const Offsets& offsets,
                                                             unsigned char* out) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
    const auto same = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(head, _mm_load_si128(reinterpret_cast<const __m128i*>(offsets.head)))));
    const char* body = line + offsets.head_size + 3;
    std::uint32_t last;
    std::memcpy(&last, body - 3, 4);
    if ((same & offsets.head_mask()) != offsets.head_mask() ||
        last != three_digits_at(offsets.low)) {
        return false;
    }
    __m128i values;
    if (!read_body_ssse3(body, values)) {
        return false;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), values);
    return true;
}

// Up to `count` lines from `p` on, each `line_size` characters, one at a
// time: how many are as the format writes them, in a row.
__attribute__((target("ssse3"))) inline std::size_t lines_ssse3(
    const char* p, std::size_t line_size, Offsets& offsets, unsigned char* out, std::size_t count) {
    std::size_t done = 0;
    for (; done < count; ++done) {
        offsets.carry();
        if (!read_line_ssse3(p + done * line_size, offsets, out + done * bytes_per_line)) {
            break;
        }
        offsets.low += bytes_per_line;
    }
    return done;
}

// The same two lines at a time, one in each half of the registers, while
// both have the same head; a line alone with SSSE3.
__attribute__((target("avx2"))) inline std::size_t lines_avx2(const char* p, std::size_t line_size,
                                                              Offsets& offsets, unsigned char* out,
                                                              std::size_t count) {
    const std::size_t head_size = offsets.head_size;
    const unsigned head_mask = offsets.head_mask() * 0x10001u;
    std::size_t done = 0;
    while (done < count) {
        offsets.carry();
        const char* line = p + done * line_size;
        unsigned char* to = out + done * bytes_per_line;
        if (done + 2 <= count && offsets.low + bytes_per_line < 1000) {
            const __m256i head = _mm256_broadcastsi128_si256(
                _mm_load_si128(reinterpret_cast<const __m128i*>(offsets.head)));
            const auto same = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
                _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(line + line_size),
                                    reinterpret_cast<const __m128i*>(line)),
                head)));
            const char* body = line + head_size + 3;
            std::uint32_t last[2];
            std::memcpy(&last[0], body - 3, 4);
            std::memcpy(&last[1], body + line_size - 3, 4);
            __m256i values;
            const bool read = read_bodies_avx2(body, line_size, values);
            if ((same & head_mask) == head_mask && last[0] == three_digits_at(offsets.low) &&
                last[1] == three_digits_at(offsets.low + bytes_per_line) && read) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), values);
                offsets.low += 2 * bytes_per_line;
                done += 2;
                continue;
            }
        }
        // The line before a carry, the last one, or the first of two that
        // are not both as written.
        if (!read_line_ssse3(line, offsets, to)) {
            break;
        }
        offsets.low += bytes_per_line;
        ++done;
    }
    return done;
}

// Whether the header and the rule line at `p` are what the format writes.
__attribute__((target("ssse3"))) inline bool page_head_ssse3(const char* p) {
    __m128i same = _mm_set1_epi8(-1);
    for (std::size_t at = 0; at < page_head.size(); at += 16) {
        const std::size_t from = at + 16 <= page_head.size() ? at : page_head.size() - 16;
        same = _mm_and_si128(
            same, _mm_cmpeq_epi8(
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from)),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(page_head.data() + from))));
    }
    return _mm_movemask_epi8(same) == 0xffff;
}

__attribute__((target("avx2"))) inline bool page_head_avx2(const char* p) {
    __m256i same = _mm256_set1_epi8(-1);
    for (std::size_t at = 0; at < page_head.size(); at += 32) {
        const std::size_t from = at + 32 <= page_head.size() ? at : page_head.size() - 32;
        same = _mm256_and_si256(
            same,
            _mm256_cmpeq_epi8(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + from)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(page_head.data() + from))));
    }
    return _mm256_movemask_epi8(same) == -1;
}

// Offsets of more digits than a 16-character compare holds besides the last
// three are read by the scalar code.
constexpr std::size_t most_vector_digits = 16 + 3;

// The lines or pages (`Lines` reading the lines) from `offset` on that keep
// its count of digits, up to `lines` lines or `pages` pages.
template <auto Lines>
__attribute__((always_inline)) inline std::size_t read_lines_with(const char* text,
                                                                  std::size_t size,
                                                                  std::uint64_t offset,
                                                                  unsigned char* out,
                                                                  std::size_t lines) {
    const std::size_t digits = offset_digits(offset);
    if (digits > most_vector_digits) {
        return read_full_lines_scalar(text, size, offset, out, lines);
    }
    const std::size_t line_size = digits + line_body_size;
    const std::size_t count =
        std::min({lines, size / line_size, lines_with_digits(offset, digits)});
    Offsets offsets(offset, digits);
    return Lines(text, line_size, offsets, out, count);
}

template <auto Lines, auto PageHead>
__attribute__((always_inline)) inline std::size_t read_pages_with(const char* text,
                                                                  std::size_t size,
                                                                  std::uint64_t offset,
                                                                  unsigned char* out,
                                                                  std::size_t pages) {
    const std::size_t digits = offset_digits(offset);
    if (digits > most_vector_digits) {
        return read_full_pages_scalar(text, size, offset, out, pages);
    }
    const std::size_t line_size = digits + line_body_size;
    const std::size_t page_size = page_head.size() + lines_per_page * line_size + crlf.size();
    const std::size_t count =
        std::min({pages, size / page_size, lines_with_digits(offset, digits) / lines_per_page});
    Offsets offsets(offset, digits);
    std::size_t done = 0;
    for (; done < count; ++done) {
        const char* page = text + done * page_size;
        const char* end = page + page_size - crlf.size();
        if (!PageHead(page) || end[0] != '\r' || end[1] != '\n' ||
            Lines(page + page_head.size(), line_size, offsets, out + done * bytes_per_page,
                  lines_per_page) != lines_per_page) {
            break;
        }
    }
    return done;
}

}  // namespace

__attribute__((target("ssse3"))) std::size_t read_full_lines_ssse3(const char* text,
                                                                   std::size_t size,
                                                                   std::uint64_t offset,
                                                                   unsigned char* out,
                                                                   std::size_t lines) {
    return read_lines_with<lines_ssse3>(text, size, offset, out, lines);
}

__attribute__((target("avx2"))) std::size_t read_full_lines_avx2(const char* text, std::size_t size,
                                                                 std::uint64_t offset,
                                                                 unsigned char* out,
                                                                 std::size_t lines) {
    return read_lines_with<lines_avx2>(text, size, offset, out, lines);
}

__attribute__((target("ssse3"))) std::size_t read_full_pages_ssse3(const char* text,
                                                                   std::size_t size,
                                                                   std::uint64_t offset,
                                                                   unsigned char* out,
                                                                   std::size_t pages) {
    return read_pages_with<lines_ssse3, page_head_ssse3>(text, size, offset, out, pages);
}

__attribute__((target("avx2"))) std::size_t read_full_pages_avx2(const char* text, std::size_t size,
                                                                 std::uint64_t offset,
                                                                 unsigned char* out,
                                                                 std::size_t pages) {
    return read_pages_with<lines_avx2, page_head_avx2>(text, size, offset, out, pages);
}

}  // namespace listing::detail

#endif
