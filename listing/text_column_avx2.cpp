// The character column in another encoding with AVX2, two lines at a time,
// for x86 processors that have it (and the BMI, LZCNT and POPCNT that come
// with it); the column chooses it at run time and writes exactly what its
// portable code writes.
//
// A block of two lines, 32 positions: where a byte starts a pair, found for
// all 32 at once from the runs of bytes that start pairs; the looks of the
// 32 positions, as if a character started at each, gathered 8 at a time;
// where characters start, for both lines at once (a character that runs
// past the first line takes its cells at the start of the second); a line
// of printable ASCII taken from the ASCII page as it is. Then each line: its
// start from the ASCII page, and the texts of the characters, each padded
// with spaces to four characters, of which each keeps what it takes, put one
// after the other by a byte shuffle for each four positions; and at its end
// what its last character, which may run past it, leaves there and covers
// of the next line, from a table.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "listing/format.h"
#include "listing/processor.h"
#include "listing/text_line_tables.h"
#include "listing/text_tables.h"

namespace listing::text {
namespace {

#define PLIM_AVX2 __attribute__((target(PLIM_TARGET_AVX2)))

// A constant vector, loaded from memory where it is used: GCC would build
// each broadcast again from its value at each use.
struct alignas(32) Constant {
    unsigned char bytes[32];
};

template <std::uint64_t Pattern>
constexpr Constant repeated = [] {
    Constant c{};
    for (std::size_t i = 0; i < 32; ++i) {
        c.bytes[i] = static_cast<unsigned char>(Pattern >> 8 * (i % 8));
    }
    return c;
}();

// The dwords of a look's high bytes packed in the order of their positions.
constexpr Constant look_order = {{0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0,
                                  2, 0, 0, 0, 6, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0}};

// For a 16-bit mask in a register: its low byte in the first eight, its
// high byte in the other eight.
constexpr Constant low_and_high = {{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}};

PLIM_AVX2 inline __m256i constant(const Constant& c) {
    const Constant* p = &c;
    asm("" : "+r"(p));  // an address that the compiler cannot see through
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p->bytes));
}

template <unsigned B>
PLIM_AVX2 inline __m256i splat() {
    return constant(repeated<B * 0x0101010101010101u>);
}

template <unsigned B>
PLIM_AVX2 inline __m128i splat16() {
    return _mm256_castsi256_si128(splat<B>());
}

PLIM_AVX2 inline __m256i load32(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

PLIM_AVX2 inline void copy_32s(char* to, const char* from, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32 * i), load32(from + 32 * i));
    }
}

PLIM_AVX2 inline __m256i continues(__m256i b) {
    return _mm256_cmpeq_epi8(_mm256_and_si256(b, splat<0xc0>()), splat<0x80>());
}

// Bit j set where byte j of `where` is.
PLIM_AVX2 inline std::uint32_t positions(__m256i where) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(where));
}

// Byte j set where bit j of `bits` (16 of them) is: with `halves` the
// constant low_and_high, `bit` each byte's bit.
PLIM_AVX2 inline __m128i byte_mask(std::uint32_t bits, __m128i halves, __m128i bit) {
    const __m128i spread = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)), halves);
    return _mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit);
}

// What one block of two lines, 32 positions, holds for its lines.
struct Block {
    __m256i texts[4];      // each position's text padded with spaces, 8 to a register
    __m256i advances;      // what each position's glyph takes of the line
    std::uint64_t starts;  // where characters start
    alignas(32) unsigned char kinds[32];  // the high byte of each position's look
};

// The constants of the lines, loaded once.
struct LineConstants {
    __m128i mask_halves;
    __m128i mask_bits;
    __m128i key_pairs;
    __m128i key_quads;
};

// What line `G` (0 or 1) of a block writes after its start, found before
// anything is written: its four shuffles and what each keeps, and its end.
struct LinePlan {
    __m128i shuffled[4];
    unsigned kept[4];
    unsigned end;
};

template <std::size_t G>
PLIM_AVX2 inline LinePlan plan_line(const Block& b, const LineConstants& k) {
    const auto line_starts = static_cast<std::uint32_t>(b.starts >> (16 * G)) & 0xffff;
    // Each character's text and the spaces after it, four positions at a
    // time, of which it keeps what it takes.
    const __m128i advance =
        G == 0 ? _mm256_castsi256_si128(b.advances) : _mm256_extracti128_si256(b.advances, 1);
    const __m128i taken =
        _mm_and_si128(advance, byte_mask(line_starts, k.mask_halves, k.mask_bits));
    const __m128i keys = _mm_madd_epi16(_mm_maddubs_epi16(taken, k.key_pairs), k.key_quads);
    const __m128i texts[4] = {_mm256_castsi256_si128(b.texts[2 * G]),
                              _mm256_extracti128_si256(b.texts[2 * G], 1),
                              _mm256_castsi256_si128(b.texts[2 * G + 1]),
                              _mm256_extracti128_si256(b.texts[2 * G + 1], 1)};
    const auto* picks = &shuffles.pick[0][0];
    const unsigned char* pick[4] = {
        picks + _mm_extract_epi16(keys, 0), picks + _mm_extract_epi16(keys, 2),
        picks + _mm_extract_epi16(keys, 4), picks + _mm_extract_epi16(keys, 6)};
    LinePlan plan;
    for (std::size_t q = 0; q < 4; ++q) {
        plan.shuffled[q] =
            _mm_shuffle_epi8(texts[q], _mm_load_si128(reinterpret_cast<const __m128i*>(pick[q])));
        plan.kept[q] = pick[q][15];
    }
    // The last character may run past the line: it stands here, and the
    // next line has the cells of its other bytes. (Without branches: it
    // does so on every other line of text.)
    const std::size_t last = 31 - static_cast<std::size_t>(__builtin_clz(line_starts | 1));
    plan.end = ends.at[b.kinds[16 * G + last]][15 - last];
    return plan;
}

// A full line: its start from the ASCII page (`start`, of which `prefix`
// characters are taken), the cells that the line before covers, and what
// `plan` says. Returns the end of what it wrote, and sets `covered` and
// `dots` for the next line.
PLIM_AVX2 inline char* put_line(char* out, const LinePlan& plan, const char* start,
                                std::size_t prefix, std::size_t& covered, unsigned& dots) {
    // (80 characters, more than the longest start; what follows overwrites
    // the rest.)
    copy_32s(out, start, 2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 64),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + 64)));
    out += prefix;
    const std::uint32_t covering = 0x20202020 + dots * 0x0e0e0e0e;  // spaces or "."
    std::memcpy(out, &covering, sizeof covering);
    out += covered;
    for (std::size_t q = 0; q < 4; ++q) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), plan.shuffled[q]);
        out += plan.kept[q];
    }
    const unsigned end = plan.end;
    const unsigned overhang = end >> 4 & 1;
    out -= end >> 2 & 3;
    covered = end & 3;
    dots = end >> 5 & 1;
    // " | \r\n", or "| \r\n" after a character that overhangs.
    const std::uint64_t mark = std::uint64_t{0x0a0d207c20} >> 8 * overhang;
    std::memcpy(out, &mark, sizeof mark);
    return out + 5 - overhang;
}

PLIM_AVX2 Written put_lines(Converter& c, std::size_t& carry, bool& carry_dots, char* out,
                            const char* ascii, std::size_t line_size, const unsigned char* bytes,
                            std::size_t count, std::size_t available) {
    const std::size_t prefix = line_size - column_and_end;
    // The state from line to line, here while the lines are written.
    std::size_t covered = carry;
    unsigned dots = carry_dots ? 1 : 0;
    const TextEncoding encoding = c.encoding;
    const auto* table = reinterpret_cast<const int*>(c.pairs.get());
    // The runs of bytes that start pairs: a byte's row is the byte less
    // `less`, where it is between `first` and `first` + `span`.
    __m256i first[2];
    __m256i span[2];
    __m256i less[2];
    for (std::size_t r = 0; r < 2; ++r) {
        first[r] = _mm256_set1_epi8(static_cast<char>(c.runs[r].first));
        span[r] = _mm256_set1_epi8(static_cast<char>(c.runs[r].last - c.runs[r].first));
        less[r] = _mm256_set1_epi8(static_cast<char>(c.runs[r].less));
    }
    const __m256i after_pairs = _mm256_set1_epi32(static_cast<int>(c.pairs_size));
    const __m256i four_row = _mm256_set1_epi8(static_cast<char>(c.slow_index >> 8));
    const __m256i text_bits = constant(repeated<0x00ffffff00ffffff>);
    const __m256i space_after = constant(repeated<0x2000000020000000>);
    // A key of four positions (text_shuffles.h) times 16, the size of a
    // shuffle: 16 e0 + 80 e1 in each 16 bits, then those of e2 and e3 25
    // times.
    const LineConstants k = {_mm256_castsi256_si128(constant(low_and_high)),
                             _mm256_castsi256_si128(constant(repeated<0x8040201008040201>)),
                             _mm256_castsi256_si128(constant(repeated<0x5010501050105010>)),
                             _mm256_castsi256_si128(constant(repeated<0x0019000100190001>))};

    // Full blocks of two full lines, with three bytes after them to read;
    // the rest are put_column()'s.
    const std::size_t readable = available < 3 ? 0 : (available - 3) / 32;
    const std::size_t blocks = count / 32 < readable ? count / 32 : readable;
    std::size_t block = 0;
    for (; block < blocks; ++block) {
        const unsigned char* p = bytes + 32 * block;
        const char* from_ascii = ascii + 2 * block * line_size;
        const __m256i b0 = load32(p);
        // Two lines of printable ASCII as the ASCII column shows them.
        if (covered == 0 && c.ascii_as_is &&
            positions(_mm256_cmpgt_epi8(_mm256_add_epi8(b0, splat<1>()), splat<32>())) ==
                0xffffffffu) {
            copy_32s(out, from_ascii, (2 * line_size + 31) / 32);
            out += 2 * line_size;
            continue;
        }

        // The looks of the 32 positions, as if a character started at each:
        // indices into the pairs, or after them into those of three bytes.
        const __m256i b1 = load32(p + 1);
        __m256i row = _mm256_setzero_si256();
        for (std::size_t r = 0; r < 2; ++r) {
            const __m256i above = _mm256_sub_epi8(b0, first[r]);
            const __m256i in = _mm256_cmpeq_epi8(_mm256_min_epu8(above, span[r]), above);
            row = _mm256_or_si256(row, _mm256_and_si256(in, _mm256_sub_epi8(b0, less[r])));
        }
        const __m256i alone = _mm256_cmpeq_epi8(row, _mm256_setzero_si256());
        __m256i high = row;
        __m256i low = _mm256_blendv_epi8(b1, b0, alone);
        __m256i three = _mm256_setzero_si256();
        if (encoding == TextEncoding::euc_jp) {
            // 0x8f and two more bytes, at their bytes.
            three = _mm256_cmpeq_epi8(b0, splat<0x8f>());
            high = _mm256_blendv_epi8(high, b1, three);
            low = _mm256_blendv_epi8(low, load32(p + 2), three);
        } else if (encoding == TextEncoding::utf_8) {
            const __m256i b2 = load32(p + 2);
            const __m256i c1 = continues(b1);
            const __m256i c2 = continues(b2);
            const __m256i c3 = continues(load32(p + 3));
            const __m256i top = _mm256_and_si256(b0, splat<0xf0>());
            const __m256i of_three = _mm256_and_si256(_mm256_cmpeq_epi8(top, splat<0xe0>()), c1);
            const __m256i of_four = _mm256_and_si256(_mm256_cmpeq_epi8(top, splat<0xf0>()), c1);
            // Three bytes at the bits of their character; four bytes (up to
            // 0xf7) for glyph_at(); a longer start that a byte does not
            // continue is no character, as any byte that continues one.
            three = _mm256_and_si256(of_three, c2);
            const __m256i four = _mm256_and_si256(
                _mm256_and_si256(of_four, _mm256_and_si256(c2, c3)),
                _mm256_cmpeq_epi8(_mm256_and_si256(b0, splat<0xf8>()), splat<0xf0>()));
            const __m256i none = _mm256_andnot_si256(_mm256_or_si256(three, four),
                                                     _mm256_or_si256(of_three, of_four));
            const __m256i three_high =
                _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(b0, 4), splat<0xf0>()),
                                _mm256_and_si256(_mm256_srli_epi16(b1, 2), splat<0x0f>()));
            const __m256i three_low =
                _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(b1, 6), splat<0xc0>()),
                                _mm256_and_si256(b2, splat<0x3f>()));
            high = _mm256_blendv_epi8(high, three_high, three);
            low = _mm256_blendv_epi8(low, three_low, three);
            high = _mm256_blendv_epi8(high, four_row, four);
            low = _mm256_andnot_si256(four, low);
            high = _mm256_andnot_si256(none, high);
            low = _mm256_blendv_epi8(low, splat<0x80>(), none);  // a byte alone that continues
        }
        const __m256i index_lo = _mm256_unpacklo_epi8(low, high);  // 0-7 and 16-23
        const __m256i index_hi = _mm256_unpackhi_epi8(low, high);  // 8-15 and 24-31
        __m256i index[4] = {_mm256_cvtepu16_epi32(_mm256_castsi256_si128(index_lo)),
                            _mm256_cvtepu16_epi32(_mm256_castsi256_si128(index_hi)),
                            _mm256_cvtepu16_epi32(_mm256_extracti128_si256(index_lo, 1)),
                            _mm256_cvtepu16_epi32(_mm256_extracti128_si256(index_hi, 1))};
        if (encoding != TextEncoding::shift_jis) {
            const __m128i three_lo = _mm256_castsi256_si128(three);
            const __m128i three_hi = _mm256_extracti128_si256(three, 1);
            const __m128i parts[4] = {three_lo, _mm_srli_si128(three_lo, 8), three_hi,
                                      _mm_srli_si128(three_hi, 8)};
            for (std::size_t g = 0; g < 4; ++g) {
                index[g] = _mm256_add_epi32(
                    index[g], _mm256_and_si256(_mm256_cvtepi8_epi32(parts[g]), after_pairs));
            }
        }
        __m256i looks[4];
        for (std::size_t g = 0; g < 4; ++g) {
            looks[g] = _mm256_i32gather_epi32(table, index[g], 4);
        }
        // Each position's length, what its glyph takes, and the kinds.
        Block b;
        const __m256i kinds = _mm256_permutevar8x32_epi32(
            _mm256_packus_epi16(_mm256_packs_epi32(_mm256_srli_epi32(looks[0], 24),
                                                   _mm256_srli_epi32(looks[1], 24)),
                                _mm256_packs_epi32(_mm256_srli_epi32(looks[2], 24),
                                                   _mm256_srli_epi32(looks[3], 24))),
            constant(look_order));
        _mm256_store_si256(reinterpret_cast<__m256i*>(b.kinds), kinds);
        const __m256i lengths = _mm256_and_si256(kinds, splat<3>());
        b.advances = _mm256_and_si256(_mm256_srli_epi16(kinds, 2), splat<7>());
        const std::uint32_t twos = positions(_mm256_cmpeq_epi8(lengths, splat<2>()));
        const std::uint32_t threes = positions(_mm256_cmpeq_epi8(lengths, splat<3>()));
        // Those that only glyph_at() tells, and those that take more than
        // four characters.
        const std::uint32_t slow = positions(_mm256_cmpeq_epi8(kinds, _mm256_setzero_si256()));
        const std::uint32_t wide = positions(_mm256_cmpgt_epi8(b.advances, splat<4>()));

        // Where characters start, after the cells that a character from
        // the line before covers: for both lines at once, or walked where a
        // character of three bytes stands.
        const std::uint64_t from = std::uint64_t{0xffffffff} & (~std::uint64_t{0} << covered);
        if (!starts_at_once(encoding, from, twos, threes, b.starts)) {
            alignas(32) unsigned char length[32];
            _mm256_store_si256(reinterpret_cast<__m256i*>(length), lengths);
            b.starts = 0;
            for (std::size_t j = covered; j<32; j += length[j]> 0 ? length[j] : 1) {
                b.starts |= std::uint64_t{1} << j;
            }
        }
        for (std::size_t g = 0; g < 4; ++g) {
            b.texts[g] = _mm256_or_si256(_mm256_and_si256(looks[g], text_bits), space_after);
        }
        if (const std::uint64_t bad = b.starts & (slow | wide); bad != 0) {
            // The lines before the first with a character that put_column()
            // writes; the glyphs of that one that the tables do not hold are
            // converted now, for the next time.
            const std::size_t good = static_cast<std::size_t>(__builtin_ctzll(bad)) / 16;
            if (good == 1) {
                out = put_line(out, plan_line<0>(b, k), from_ascii, prefix, covered, dots);
            }
            const std::uint64_t that_line = std::uint64_t{0xffff} << (16 * good);
            for (std::uint64_t s = b.starts & slow & that_line; s != 0; s &= s - 1) {
                const auto j = static_cast<std::size_t>(__builtin_ctzll(s));
                c.glyph_at(p + j, available - 32 * block - j);
            }
            carry = covered;
            carry_dots = dots != 0;
            return {out, 2 * block + good};
        }
        const LinePlan first_line = plan_line<0>(b, k);
        const LinePlan second_line = plan_line<1>(b, k);
        out = put_line(out, first_line, from_ascii, prefix, covered, dots);
        out = put_line(out, second_line, from_ascii + line_size, prefix, covered, dots);
    }
    carry = covered;
    carry_dots = dots != 0;
    return {out, 2 * block};
}

}  // namespace

Written put_lines_avx2(Converter& c, std::size_t& carry, bool& carry_dots, char* out,
                       const char* ascii, std::size_t line_size, const unsigned char* bytes,
                       std::size_t count, std::size_t available) {
    return put_lines(c, carry, carry_dots, out, ascii, line_size, bytes, count, available);
}

}  // namespace listing::text

#endif
