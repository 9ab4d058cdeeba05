// The character column in another encoding with AVX-512, for x86
// processors that have its byte permutes and byte compression; the column
// chooses it at run time and writes exactly what its portable code writes.
//
// A page's bytes are taken 64 at a time, four lines: the looks of all 64
// positions, as if a character started at each, are gathered 16 at a time
// (a line each), from indices that the bytes give all at once; where
// characters start is found for all 64 at once with the same carries as
// the portable code; and each line's looks, each its text padded with
// spaces to four characters, are compressed into the line, keeping of each
// character as many as it takes; what the line's last character leaves at
// its end comes from the table of line ends that the AVX2 column uses.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "listing/format.h"
#include "listing/text_line_tables.h"
#include "listing/text_tables.h"

namespace listing::text {
namespace {

__attribute__((target(PLIM_TARGET_AVX512))) inline __m512i bytes_of(int value) {
    return _mm512_set1_epi8(static_cast<char>(value));
}

__attribute__((target(PLIM_TARGET_AVX512))) inline __m512i words_of(std::uint32_t value) {
    return _mm512_set1_epi32(static_cast<int>(value));
}

// The 32-bit lanes of `v` shifted right by `bits`. (With a mask of all:
// without one GCC warns that its own intrinsic reads an undefined register.)
__attribute__((target(PLIM_TARGET_AVX512))) inline __m512i field(__m512i v, unsigned bits) {
    return _mm512_maskz_srli_epi32(0xffff, v, bits);
}

// The 16 looks at `index` in `table`. (With a mask of all, for GCC as above.)
__attribute__((target(PLIM_TARGET_AVX512))) inline __m512i gather(__m512i index,
                                                                  const Look* table) {
    return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xffff, index, table, 4);
}

// The `n` characters at `p` (at most 64), zeros after them.
__attribute__((target(PLIM_TARGET_AVX512))) inline __m512i load_up_to(const unsigned char* p,
                                                                      std::size_t n) {
    return _mm512_maskz_loadu_epi8(
        _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(n < 64 ? n : 64)), p);
}

// The entry of the 256-byte `table` for each byte of `b`, whose top bits
// are `high`.
__attribute__((target(PLIM_TARGET_AVX512))) inline __m512i look_up(const unsigned char* table,
                                                                   __m512i b, __mmask64 high) {
    const auto* t = reinterpret_cast<const __m512i*>(table);
    const __m512i low = _mm512_permutex2var_epi8(_mm512_load_si512(t), b, _mm512_load_si512(t + 1));
    const __m512i up =
        _mm512_permutex2var_epi8(_mm512_load_si512(t + 2), b, _mm512_load_si512(t + 3));
    return _mm512_mask_blend_epi8(high, low, up);
}

// The bytes of `b` that continue a UTF-8 character.
__attribute__((target(PLIM_TARGET_AVX512))) inline __mmask64 continues(__m512i b) {
    return _mm512_cmpeq_epi8_mask(_mm512_and_si512(b, bytes_of(0xc0)), bytes_of(0x80));
}

struct Constant {
    alignas(64) unsigned char bytes[64];
};

template <typename Byte>
constexpr Constant make_constant(Byte byte) {
    Constant c{};
    for (std::size_t b = 0; b < 64; ++b) {
        c.bytes[b] = static_cast<unsigned char>(byte(b));
    }
    return c;
}

// For the indices of a line's 16 looks: the low byte of the 16-bit index of
// each from one register and the high byte from a second (bit 6 set takes
// the second of a two-register permute), in the low half of a 32-bit lane.
constexpr Constant index_spread = make_constant([](std::size_t b) {
    return b % 4 == 0 ? b / 4 : b % 4 == 1 ? 64 + b / 4 : 0;
});
// For each character of a look: where it stands in its look, and the first
// byte of its look (which gives what the look takes, below).
constexpr Constant place_in_look = make_constant([](std::size_t b) { return b % 4; });
constexpr Constant first_of_look = make_constant([](std::size_t b) { return b / 4 * 4 % 16; });

__attribute__((target(PLIM_TARGET_AVX512))) inline __m512i constant(const Constant& c) {
    return _mm512_load_si512(reinterpret_cast<const __m512i*>(c.bytes));
}

// The looks of the 64 positions at `p` (of which `available` bytes may be
// read; the lookups read three after each), 16 to a register: what
// Converter::look_at() finds for each.
struct Block {
    __m512i looks[4];
};

__attribute__((target(PLIM_TARGET_AVX512))) Block looks_at(const Converter& c,
                                                           const unsigned char* p,
                                                           std::size_t available) {
    const auto after = [available](std::size_t k) { return available > k ? available - k : 0; };
    const __m512i b0 = load_up_to(p, after(0));
    const __m512i b1 = load_up_to(p + 1, after(1));
    const __m512i b2 = load_up_to(p + 2, after(2));
    // In the byte's row of pairs at the next byte, or at the byte itself in
    // row 0 for a byte alone.
    const __m512i row = look_up(c.row_numbers, b0, _mm512_movepi8_mask(b0));
    __m512i high_byte = row;
    __m512i low_byte = _mm512_mask_blend_epi8(_mm512_testn_epi8_mask(row, row), b1, b0);
    // Those of three bytes in `threes`: in UTF-8 the three bytes, as bits of
    // the character; in EUC-JP after 0x8f, where the pair is longer, the two
    // bytes after it.
    __mmask64 three = 0;
    __m512i three_high = b1;
    __m512i three_low = b2;
    if (c.encoding == TextEncoding::euc_jp) {
        three = _mm512_cmpeq_epi8_mask(b0, bytes_of(0x8f));
    } else if (c.encoding == TextEncoding::utf_8) {
        const __mmask64 c1 = continues(b1);
        const __mmask64 c2 = continues(b2);
        const __mmask64 c3 = continues(load_up_to(p + 3, after(3)));
        const __m512i top = _mm512_and_si512(b0, bytes_of(0xf0));
        const __mmask64 of_three = _mm512_cmpeq_epi8_mask(top, bytes_of(0xe0)) & c1;
        const __mmask64 of_four = _mm512_cmpeq_epi8_mask(top, bytes_of(0xf0)) & c1;
        three = of_three & c2;
        // Four bytes (up to 0xf7) for glyph_at(); a longer start that a byte
        // does not continue is no character, as any byte that continues one.
        const __mmask64 four =
            of_four & c2 & c3 &
            _mm512_cmpeq_epi8_mask(_mm512_and_si512(b0, bytes_of(0xf8)), bytes_of(0xf0));
        const __mmask64 none = (of_three | of_four) & ~(three | four);
        three_high = _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(b0, 4), bytes_of(0xf0)),
                                     _mm512_and_si512(_mm512_srli_epi16(b1, 2), bytes_of(0x0f)));
        three_low = _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(b1, 6), bytes_of(0xc0)),
                                    _mm512_and_si512(b2, bytes_of(0x3f)));
        high_byte =
            _mm512_mask_blend_epi8(four, high_byte, bytes_of(static_cast<int>(c.slow_index >> 8)));
        low_byte = _mm512_maskz_mov_epi8(~four, low_byte);
        high_byte = _mm512_maskz_mov_epi8(~none, high_byte);
        low_byte = _mm512_mask_blend_epi8(none, low_byte, bytes_of(0x80));
    }
    Block block;
    for (int g = 0; g < 4; ++g) {
        const __m512i at = _mm512_add_epi8(constant(index_spread), bytes_of(16 * g));
#define index_of(low, high) _mm512_maskz_permutex2var_epi8(0x3333333333333333u, low, at, high)
        auto in_threes = static_cast<__mmask16>(three >> 16 * g);
        __m512i looks;
        if (c.encoding != TextEncoding::shift_jis) {
            // Pairs and threes in one gather: the threes follow the pairs.
            // (In EUC-JP a pair of 0x8f that is no longer has the same look
            // there, whatever the third byte: glyph_at() puts it there.)
            const __m512i index = _mm512_mask_add_epi32(
                index_of(low_byte, high_byte), in_threes, index_of(three_low, three_high),
                words_of(static_cast<std::uint32_t>(c.pairs_size)));
            looks = gather(index, c.pairs.get());
        } else {
            looks = gather(index_of(low_byte, high_byte), c.pairs.get());
        }
        block.looks[g] = looks;
#undef index_of
    }
    return block;
}

// Bit j set where the look of position j of the block has two bytes, or
// three, or is none that the tables hold; and where its glyph takes more
// than four characters (three and two spaces).
struct Kinds {
    std::uint64_t twos = 0;
    std::uint64_t threes = 0;
    std::uint64_t slow = 0;
    std::uint64_t wide = 0;
};

__attribute__((target(PLIM_TARGET_AVX512))) inline Kinds kinds_of(const Block& block) {
    Kinds kinds;
    for (int g = 0; g < 4; ++g) {
        const __m512i high = field(block.looks[g], 24);
        const __m512i length = high & words_of(3);
        kinds.twos |= std::uint64_t{_mm512_cmpeq_epi32_mask(length, words_of(2))} << 16 * g;
        kinds.threes |= std::uint64_t{_mm512_cmpeq_epi32_mask(length, words_of(3))} << 16 * g;
        kinds.slow |= std::uint64_t{_mm512_testn_epi32_mask(length, length)} << 16 * g;
        kinds.wide |= std::uint64_t{_mm512_cmpgt_epu32_mask(high & words_of(0x1c), words_of(0x10))}
                      << 16 * g;
    }
    return kinds;
}

}  // namespace

Written put_lines_avx512(Converter& c, std::size_t& carry, bool& carry_dots, char* out,
                         const char* ascii, std::size_t line_size, const unsigned char* bytes,
                         std::size_t count, std::size_t available) {
    const std::size_t prefix = line_size - column_and_end;
    // The state from line to line, here while the lines are written.
    std::size_t cells_covered = carry;
    unsigned dots = carry_dots ? 1 : 0;
    std::size_t line = 0;
    // Each block's looks are gathered while the lines of the one before are
    // written, which do not wait for them.
    Block next = looks_at(c, bytes, available);
    for (std::size_t at = 0; at < count; at += 64) {
        const unsigned char* p = bytes + at;
        const std::size_t here = count - at < 64 ? count - at : 64;
        const std::uint64_t in_block = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(here));
        const Block block = next;
        if (at + 64 < count) {
            next = looks_at(c, p + 64, available - at - 64);
        }
        const Kinds kinds = kinds_of(block);
        const std::uint64_t twos = kinds.twos;
        const std::uint64_t threes = kinds.threes;
        const std::uint64_t slow = kinds.slow & in_block;
        alignas(64) Look looks[64];
        for (int g = 0; g < 4; ++g) {
            _mm512_store_si512(reinterpret_cast<__m512i*>(looks + 16 * g), block.looks[g]);
        }
        // Where characters start, after the cells that a character from
        // before covers: in the whole block at once, or walked where a
        // character of three bytes stands (to the first glyph that the
        // tables do not hold, whose length they do not tell).
        const std::size_t lines_here = (here + bytes_per_line - 1) / bytes_per_line;
        const std::size_t covered = cells_covered < here ? cells_covered : here;
        const std::uint64_t from = in_block & (~std::uint64_t{0} << covered);
        std::uint64_t starts = 0;
        if (!starts_at_once(c.encoding, from, twos, threes, starts)) {
            for (std::size_t j = covered; j < here;) {
                starts |= std::uint64_t{1} << j;
                const std::size_t length = length_of(looks[j]);
                if (length == 0) {
                    break;
                }
                j += length;
            }
        }
        // The lines before the first where a glyph that the tables do not
        // hold starts, or one that takes more than four characters: those
        // are put_column()'s.
        const std::uint64_t bad = starts & (slow | kinds.wide);
        const std::size_t lines =
            bad == 0 ? lines_here : static_cast<std::size_t>(__builtin_ctzll(bad)) / bytes_per_line;
        for (std::size_t g = 0; g < lines; ++g, ++line) {
            const std::size_t first = g * bytes_per_line;
            const std::size_t k = here - first < bytes_per_line ? here - first : bytes_per_line;
            const auto line_starts = static_cast<__mmask16>(starts >> first);
            // The line's start, from the page as the ASCII column shows it.
            // (Eighty characters, more than the longest start: what follows
            // overwrites the rest, and a call of memcpy() would cost the
            // registers.)
            const char* from_ascii = ascii + line * line_size;
            _mm512_storeu_si512(out, _mm512_loadu_si512(from_ascii));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 64),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from_ascii + 64)));
            out += prefix;
            // The cells that a character from the line before covers.
            const std::size_t cells = cells_covered < k ? cells_covered : k;
            const std::uint32_t covering = 0x20202020 + dots * 0x0e0e0e0e;  // spaces or "."
            std::memcpy(out, &covering, sizeof covering);
            out += cells;
            // Each character's look, its text and a space after it, of which
            // it keeps what it takes (its advance, in bits 26 to 28).
            const __m512i text = _mm512_ternarylogic_epi32(block.looks[g], words_of(0xffffff),
                                                           words_of(0x20000000), 0xea);
            const __m512i taken =
                _mm512_maskz_mov_epi32(line_starts, field(block.looks[g], 26) & words_of(7));
            const __mmask64 keep = _mm512_cmplt_epu8_mask(
                constant(place_in_look), _mm512_shuffle_epi8(taken, constant(first_of_look)));
            const auto n = static_cast<unsigned>(__builtin_popcountll(keep));
            _mm512_mask_storeu_epi8(out, _bzhi_u64(~std::uint64_t{0}, n),
                                    _mm512_maskz_compress_epi8(keep, text));
            out += n;
            // The last character may run past the line: it stands here, and
            // the next line has the cells of its other bytes; what it leaves
            // at the end is in a table, without branches (it runs on at
            // random on random bytes, and on every other line of text).
            const std::size_t last =
                first + 31 - static_cast<std::size_t>(__builtin_clz(line_starts | 1u));
            const unsigned kind = (looks[last] >> 24) & (line_starts != 0 ? 0xffu : 0u);
            const unsigned end = ends.at[kind][first + k - last - 1];
            const unsigned overhang = end >> 4 & 1;
            out -= end >> 2 & 3;
            cells_covered = end & 3;
            dots = end >> 5 & 1;
            // A short last line is filled with spaces; then " | \r\n", or
            // "| \r\n" after a character that overhangs the last cell (whose
            // second half takes the place of the space before "|").
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_set1_epi8(' '));
            const std::uint64_t mark = std::uint64_t{0x0a0d207c20} >> 8 * overhang;
            const std::size_t end_at = (bytes_per_line - k) * (1 - overhang);
            std::memcpy(out + end_at, &mark, sizeof mark);
            out += end_at + 5 - overhang;
        }
        if (lines < 4 && line * bytes_per_line < count) {
            // Converted now for the next time; this line is put_column()'s.
            const std::uint64_t line_bits = std::uint64_t{0xffff} << (bytes_per_line * lines);
            for (std::uint64_t s = slow & line_bits; s != 0; s &= s - 1) {
                const auto j = static_cast<std::size_t>(__builtin_ctzll(s));
                c.glyph_at(p + j, available - at - j);
            }
            break;
        }
    }
    carry = cells_covered;
    carry_dots = dots != 0;
    return {out, line};
}

}  // namespace listing::text

#endif
