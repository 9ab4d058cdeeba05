// How a page's lines are written: the tables, the offsets of consecutive
// lines, a full and a short line's body, and the loop over pages. Shared by
// the scalar implementation (format.cpp) and the vector ones
// (format_simd.cpp), and by the parser's vector lines (parse_simd.cpp),
// which check a line against the same tables; nothing outside the listing
// engine includes it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "listing/format.h"

namespace listing::detail {

// Internal to each file that includes it, tables included, as if written in
// that file: the compiler then knows the tables' contents and inlines and
// schedules the loops as it would in one file. (Shared tables cost the
// scalar lines a register and loads in their inner loop.)
namespace {

// " XX" for every byte value, padded to four characters so that a cell can be
// stored with one four-byte copy; the fourth character is overwritten by the
// next cell or by what follows the cells.
constexpr std::array<std::array<char, 4>, 256> make_cells() {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 4>, 256> cells{};
    for (int b = 0; b < 256; ++b) {
        cells[b] = {' ', digits[b >> 4], digits[b & 15], ' '};
    }
    return cells;
}

// The character column: printable ASCII as itself, everything else ".".
constexpr std::array<char, 256> make_glyphs() {
    std::array<char, 256> glyphs{};
    for (int b = 0; b < 256; ++b) {
        glyphs[b] = (b >= 32 && b <= 126) ? static_cast<char>(b) : '.';
    }
    return glyphs;
}

// "000|" to "999|": the last three digits of an offset and the "|" after them.
constexpr std::array<std::array<char, 4>, 1000> make_three_digits() {
    std::array<std::array<char, 4>, 1000> table{};
    for (int v = 0; v < 1000; ++v) {
        table[v] = {static_cast<char>('0' + v / 100), static_cast<char>('0' + v / 10 % 10),
                    static_cast<char>('0' + v % 10), '|'};
    }
    return table;
}

constexpr auto cells = make_cells();
constexpr auto glyphs = make_glyphs();
constexpr auto three_digits = make_three_digits();

// The body of a data line with no bytes: "|", spaces where the cells, the
// group mark and the characters go, " | " after each part, and CR LF.
constexpr std::array<char, line_body_size> make_blank_body() {
    std::array<char, line_body_size> body{};
    auto put = [&](std::size_t at, std::string_view text) {
        for (const char c : text) {
            body[at++] = c;
        }
    };
    for (char& c : body) {
        c = ' ';
    }
    body[0] = '|';
    put(layout::hex_mark_at, layout::column_mark);
    put(layout::end_mark_at, layout::column_mark);
    put(layout::end_mark_at + layout::column_mark.size(), crlf);
    return body;
}

constexpr auto blank_body = make_blank_body();

// Offsets in at least seven decimal digits, for the lines of a page one
// after the other. Only the last three digits change from line to line until
// they carry over, so the digits before them are written once and copied.
class LineOffsets {
  public:
    explicit LineOffsets(std::uint64_t offset) { start(offset); }

    // Writes the digits before the last three; returns where those go. The
    // characters after the digits are overwritten later.
    char* put_head(char* out) const {
        std::memcpy(out, head_, 16);
        if (head_size_ > 16) {
            std::memcpy(out + 16, head_ + 16, 4);
        }
        return out + head_size_;
    }

    // Writes the offset and "|"; returns the position of the "|".
    char* put(char* out) const {
        char* last = put_head(out);
        std::memcpy(last, three_digits[low_].data(), 4);
        return last + 3;
    }

    // The lines, one after the other from here, whose last three digits
    // come before the next carry: at least one.
    std::size_t lines_before_carry() const { return (1000 - low_ + 15) / bytes_per_line; }

    // The digits before the last three, and where those last three stand in
    // `three_digits` (each line's 16 entries after the one before).
    const char* head() const { return head_; }
    std::size_t head_size() const { return head_size_; }
    const char* last_digits() const { return three_digits[low_].data(); }

    void advance(std::uint32_t count) {
        low_ += count;
        if (low_ >= 1000) {
            start(high_ * 1000 + low_);
        }
    }

  private:
    void start(std::uint64_t offset) {
        high_ = offset / 1000;
        low_ = static_cast<std::uint32_t>(offset % 1000);
        // The digits before the last three, as many as the shortest offset has.
        std::size_t size = 1;
        for (std::uint64_t rest = high_ / 10; rest > 0; rest /= 10) {
            ++size;
        }
        size = std::max(size, layout::min_offset_digits - 3);
        std::uint64_t rest = high_;
        for (std::size_t i = size; i > 0; --i, rest /= 10) {
            head_[i - 1] = static_cast<char>('0' + rest % 10);
        }
        head_size_ = size;
    }

    std::uint64_t high_ = 0;  // the offset / 1000
    std::uint32_t low_ = 0;   // the offset % 1000, until advance() carries
    std::size_t head_size_ = 0;
    char head_[20] = {};
};

inline void put_cell(char* out, unsigned char byte) {
    std::memcpy(out, cells[byte].data(), 4);
}

// The rest of a data line from its "|" on, for 16 bytes. Each cell's copy
// runs one character into what follows it, which is written after it.
inline char* put_full_body(char* p, const unsigned char* bytes) {
#if defined(__SSE2__)
    // Loaded before anything is stored: the stores through `p` could alias
    // the bytes.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
#endif
    p[0] = '|';
    for (std::size_t i = 0; i < layout::group_size; ++i) {
        put_cell(p + layout::cell_at(0) + layout::cell_size * i, bytes[i]);
    }
    std::memcpy(p + layout::group_mark_at, layout::group_mark.data(), layout::group_mark.size());
    for (std::size_t i = 0; i < bytes_per_line - layout::group_size; ++i) {
        put_cell(p + layout::cell_at(layout::group_size) + layout::cell_size * i,
                 bytes[layout::group_size + i]);
    }
    char* text = p + layout::chars_at;
#if defined(__SSE2__)
    // Printable ASCII (32 to 126) is what is above 31 and below 127 as a
    // signed byte; the bytes from 128 on are negative.
    const __m128i shown =
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(31)), _mm_cmplt_epi8(v, _mm_set1_epi8(127)));
    const __m128i chars =
        _mm_or_si128(_mm_and_si128(shown, v), _mm_andnot_si128(shown, _mm_set1_epi8('.')));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text), chars);
#else
    for (std::size_t i = 0; i < 16; ++i) {
        text[i] = glyphs[bytes[i]];
    }
#endif
    std::memcpy(p + layout::hex_mark_at, layout::column_mark.data(), layout::column_mark.size());
    std::memcpy(p + layout::end_mark_at, blank_body.data() + layout::end_mark_at,
                line_body_size - layout::end_mark_at);
    return p + line_body_size;
}

// The rest of a data line from its "|" on, for 1 to 15 bytes: the blank
// body with the bytes written over it. The fourth character of a cell's copy
// falls on a space of the blank body.
inline char* put_short_body(char* p, const unsigned char* bytes, std::size_t count) {
    std::memcpy(p, blank_body.data(), line_body_size);
    for (std::size_t i = 0; i < count; ++i) {
        put_cell(p + layout::cell_at(i), bytes[i]);
        p[layout::chars_at + i] = glyphs[bytes[i]];
    }
    if (count > layout::group_size) {
        std::memcpy(p + layout::group_mark_at, layout::group_mark.data(),
                    layout::group_mark.size());
    }
    return p + line_body_size;
}

// The header and rule lines that start a page.
inline char* put_page_head(char* p) {
    std::memcpy(p, header_line.data(), header_line.size());
    p += header_line.size();
    *p++ = '\r';
    *p++ = '\n';
    std::memcpy(p, rule_line.data(), rule_line.size());
    p += rule_line.size();
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

// The pages for `count` bytes from `offset` on, as put_pages() says, with
// `PutLines(p, offsets, bytes, lines)` writing each page's full lines. Each
// implementation instantiates this in a function of its own (with `flatten`,
// so that its line code is inlined into the loop).
template <auto PutLines>
inline char* put_pages_with(char* p, std::uint64_t offset, const unsigned char* bytes,
                            std::size_t count) {
    LineOffsets offsets(offset);
    for (std::size_t done = 0; done < count; done += bytes_per_page) {
        const std::size_t n = count - done < bytes_per_page ? count - done : bytes_per_page;
        const std::size_t full = n / bytes_per_line;
        p = PutLines(put_page_head(p), offsets, bytes + done, full);
        if (const std::size_t rest = n % bytes_per_line; rest > 0) {
            p = put_short_body(offsets.put(p), bytes + done + full * bytes_per_line, rest);
        }
        *p++ = '\r';
        *p++ = '\n';
    }
    return p;
}

inline char* put_lines_scalar(char* p, LineOffsets& offsets, const unsigned char* bytes,
                              std::size_t lines) {
    for (; lines > 0; --lines, bytes += bytes_per_line) {
        p = put_full_body(offsets.put(p), bytes);
        offsets.advance(bytes_per_line);
    }
    return p;
}

}  // namespace

// One implementation of put_pages(): the same contract, the same text.
using PutPages = char* (*)(char* out, std::uint64_t offset, const unsigned char* bytes,
                           std::size_t count);

// The scalar implementation, which runs anywhere (format.cpp).
char* put_pages_scalar(char* out, std::uint64_t offset, const unsigned char* bytes,
                       std::size_t count);

#if defined(__x86_64__) || defined(__i386__)
// With SSSE3 and with AVX2 shuffles (format_simd.cpp); only for a processor
// that runs them. The declarations carry the definitions' targets: in C++ a
// declaration without one would be another version of the function.
__attribute__((target("ssse3"))) char* put_pages_ssse3(char* out, std::uint64_t offset,
                                                       const unsigned char* bytes,
                                                       std::size_t count);
__attribute__((target("avx2"))) char* put_pages_avx2(char* out, std::uint64_t offset,
                                                     const unsigned char* bytes, std::size_t count);
#endif

// The implementation that put_pages() runs (format_variants.cpp).
PutPages chosen_put_pages();

}  // namespace listing::detail
