// Full data lines with SSSE3 and AVX2 byte shuffles, for x86 processors that
// have them; format_variants.cpp chooses among these and the scalar lines at
// run time. The text is exactly what the scalar code in format.cpp writes.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "listing/format.h"
#include "listing/format_lines.h"

namespace listing::detail {
namespace {

// With SSSE3 or AVX2, a full line from its last three offset digits on is
// built by byte shuffles: each of its six `chunks` of 16 characters picks
// its characters from one source register, which holds digits or
// characters of the line, and adds the format's own characters where it
// picks none. The last chunks run on into the next line and write its first
// offset digits, which stay the same until the last three carry over: stores
// that do not overlap each other cost less than a separate store of them.

// What one character of a line shows.
struct Slot {
    enum Kind : unsigned char {
        none,
        literal,
        head_digit,    // of the digits before the last three
        offset_digit,  // of the last three
        high_digit,
        low_digit,
        glyph,
    };
    Kind kind;
    unsigned char value;  // the literal character, or the index of the digit or byte
};

// The last three offset digits, then everything up to CR LF, as
// put_full_body() writes it; then the next line's first 16 offset digits and
// two characters that the next line overwrites (as it does with the digits
// that the offset does not have).
constexpr std::size_t tail_size = 3 + line_body_size;
constexpr std::array<Slot, 96> make_tail() {
    std::array<Slot, 96> tail{};
    for (unsigned char i = 0; i < 3; ++i) {
        tail[i] = {Slot::offset_digit, i};
    }
    auto body = [&](std::size_t at) -> Slot& { return tail[3 + at]; };
    for (std::size_t at = 0; at < line_body_size; ++at) {
        body(at) = {Slot::literal, static_cast<unsigned char>(blank_body[at])};
    }
    for (std::size_t i = 0; i < layout::group_mark.size(); ++i) {
        body(layout::group_mark_at + i) = {Slot::literal,
                                           static_cast<unsigned char>(layout::group_mark[i])};
    }
    for (unsigned char i = 0; i < 16; ++i) {
        body(layout::cell_at(i) + 1) = {Slot::high_digit, i};
        body(layout::cell_at(i) + 2) = {Slot::low_digit, i};
        body(layout::chars_at + i) = {Slot::glyph, i};
    }
    for (unsigned char i = 0; i < 16; ++i) {
        tail[tail_size + i] = {Slot::head_digit, i};
    }
    return tail;
}

// The registers that the sources are assembled from, four characters (one
// dword) at a time: the digit pairs (high, low) of bytes 0 to 7 and of bytes
// 8 to 15, the characters of the 16 bytes, the last three offset digits in
// each dword, and the first 16 offset digits.
enum Part : unsigned char { none, first, second, chars, digits, head };

constexpr Slot part_slot(Part part, unsigned char j) {
    switch (part) {
        case first:
            return {j % 2 == 0 ? Slot::high_digit : Slot::low_digit,
                    static_cast<unsigned char>(j / 2)};
        case second:
            return {j % 2 == 0 ? Slot::high_digit : Slot::low_digit,
                    static_cast<unsigned char>(8 + j / 2)};
        case chars:
            return {Slot::glyph, j};
        case digits:
            return j % 4 < 3 ? Slot{Slot::offset_digit, static_cast<unsigned char>(j % 4)}
                             : Slot{Slot::none, 0};
        case head:
            return {Slot::head_digit, j};
        default:
            return {Slot::none, 0};
    }
}

// Chunk k picks from source k, whose dwords come from these parts, each
// dword staying in its place (the code below assembles them so).
constexpr std::size_t chunk_count = 6;
constexpr Part source_parts[chunk_count][4] = {
    {first, first, digits, none},      // bytes 0 to 3, the last three digits
    {second, first, first, first},     // bytes 8 and 9, 2 to 7
    {second, second, second, second},  // bytes 8 to 15
    {chars, chars, none, second},      // characters 0 to 7, bytes 14 and 15
    {head, chars, chars, chars},       // the first offset digits, characters 4 to 15
    {head, head, head, head},          // the first offset digits
};

struct Chunks {
    alignas(32) unsigned char pick[chunk_count][16];      // the index in the source, or 0x80
    alignas(32) unsigned char literals[chunk_count][16];  // the format's own characters, or 0
};

constexpr Chunks make_chunks() {
    constexpr auto tail = make_tail();
    Chunks chunks{};
    for (std::size_t k = 0; k < chunk_count; ++k) {
        for (std::size_t j = 0; j < 16; ++j) {
            const Slot slot = tail[16 * k + j];
            chunks.pick[k][j] = 0x80;
            chunks.literals[k][j] = slot.kind == Slot::literal ? slot.value : 0;
            if (slot.kind == Slot::literal || slot.kind == Slot::none) {
                continue;
            }
            for (unsigned char s = 0; s < 16; ++s) {
                const Slot there = part_slot(source_parts[k][s / 4], s);
                if (there.kind == slot.kind && there.value == slot.value) {
                    chunks.pick[k][j] = s;
                }
            }
            // A check at compile time: make_chunks() runs only to initialise the
            // constexpr `chunks`, and a throw there is no constant expression,
            // so a source that lacks a character stops the build with this text.
            if (chunks.pick[k][j] == 0x80) {
                throw "a chunk's source lacks a character that it needs";
            }
        }
    }
    return chunks;
}

constexpr Chunks chunks = make_chunks();

// Chunk K from `source`.
template <std::size_t K>
__attribute__((target("ssse3"))) inline __m128i chunk(__m128i source) {
    return _mm_or_si128(
        _mm_shuffle_epi8(source, _mm_load_si128(reinterpret_cast<const __m128i*>(chunks.pick[K]))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(chunks.literals[K])));
}

// Chunks K and K + 1 from the halves of `source`.
template <std::size_t K>
__attribute__((target("avx2"))) inline __m256i two_chunks(__m256i source) {
    return _mm256_or_si256(
        _mm256_shuffle_epi8(source,
                            _mm256_load_si256(reinterpret_cast<const __m256i*>(chunks.pick[K]))),
        _mm256_load_si256(reinterpret_cast<const __m256i*>(chunks.literals[K])));
}

// A full line from its last three offset digits on, for 16 bytes, and the
// first offset digits of the next line; `digits` are the last three digits
// as `three_digits` holds them, `head` the first ones. Returns the end.
__attribute__((target("ssse3"))) inline char* put_tail_ssse3(char* p, const unsigned char* bytes,
                                                             const char* digits, __m128i head) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i hex = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B',
                                      'C', 'D', 'E', 'F');
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_shuffle_epi8(hex, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
    const __m128i low = _mm_shuffle_epi8(hex, _mm_and_si128(v, nibble));
    const __m128i first = _mm_unpacklo_epi8(high, low);
    const __m128i second = _mm_unpackhi_epi8(high, low);
    // 32 to 126 are the bytes that, plus one, are above 32 as signed bytes.
    const __m128i shown = _mm_cmpgt_epi8(_mm_add_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8(32));
    const __m128i chars =
        _mm_or_si128(_mm_and_si128(shown, v), _mm_andnot_si128(shown, _mm_set1_epi8('.')));
    std::int32_t three;
    std::memcpy(&three, digits, 4);
    // The sources, as `source_parts` says: dwords put together with SSE2's
    // unpack, move and shuffle of dwords.
    auto low_dword = [](__m128i to, __m128i from) {
        return _mm_castps_si128(_mm_move_ss(_mm_castsi128_ps(to), _mm_castsi128_ps(from)));
    };
    const __m128i s3 = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(chars), _mm_castsi128_ps(second), _MM_SHUFFLE(3, 2, 1, 0)));
    auto* out = reinterpret_cast<__m128i*>(p);
    _mm_storeu_si128(out, chunk<0>(_mm_unpacklo_epi64(first, _mm_cvtsi32_si128(three))));
    _mm_storeu_si128(out + 1, chunk<1>(low_dword(first, second)));
    _mm_storeu_si128(out + 2, chunk<2>(second));
    _mm_storeu_si128(out + 3, chunk<3>(s3));
    _mm_storeu_si128(out + 4, chunk<4>(low_dword(chars, head)));
    _mm_storeu_si128(out + 5, chunk<5>(head));
    return p + tail_size;
}

// The same with 32-byte registers, each half of which holds the whole line:
// two chunks from each register, which dword blends put together.
__attribute__((target("avx2"))) inline char* put_tail_avx2(char* p, const unsigned char* bytes,
                                                           const char* digits, __m128i head) {
    const __m256i v =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    const __m256i hex = _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B',
                                         'C', 'D', 'E', 'F', '0', '1', '2', '3', '4', '5', '6', '7',
                                         '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i high =
        _mm256_shuffle_epi8(hex, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
    const __m256i low = _mm256_shuffle_epi8(hex, _mm256_and_si256(v, nibble));
    const __m256i first = _mm256_unpacklo_epi8(high, low);
    const __m256i second = _mm256_unpackhi_epi8(high, low);
    const __m256i shown =
        _mm256_cmpgt_epi8(_mm256_add_epi8(v, _mm256_set1_epi8(1)), _mm256_set1_epi8(32));
    const __m256i chars = _mm256_blendv_epi8(_mm256_set1_epi8('.'), v, shown);
    std::int32_t three;
    std::memcpy(&three, digits, 4);
    // Sources 0 and 1 in the halves of one register, 2 and 3, 4 and 5 in others.
    const __m256i s01 =
        _mm256_blend_epi32(_mm256_blend_epi32(first, second, 0x10), _mm256_set1_epi32(three), 0x04);
    const __m256i s23 = _mm256_blend_epi32(second, chars, 0x30);
    const __m256i s45 = _mm256_blend_epi32(chars, _mm256_broadcastsi128_si256(head), 0xF1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), two_chunks<0>(s01));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), two_chunks<2>(s23));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 64), two_chunks<4>(s45));
    return p + tail_size;
}

// The full lines in runs between carries of the offsets' last three digits,
// with `PutTail(p, bytes, digits, head)` writing each line after its first
// digits, and the next line's. Past the last line they write 18 scratch
// characters, which stay within the room of a page: these lines' offsets
// have at most 19 digits, and the room is for 16 lines of 20. Offsets of 20
// digits (from 10^19 on) are written as put_lines_scalar() does.
template <auto PutTail>
inline char* put_lines_in_runs(char* p, LineOffsets& offsets, const unsigned char* bytes,
                               std::size_t lines) {
    while (lines > 0) {
        const std::size_t run = std::min(lines, offsets.lines_before_carry());
        if (offsets.head_size() > 16) {
            p = put_lines_scalar(p, offsets, bytes, run);
            bytes += run * bytes_per_line;
            lines -= run;
            continue;
        }
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets.head()));
        const std::size_t head_size = offsets.head_size();
        const char* digits = offsets.last_digits();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), head);
        for (std::size_t i = 0; i < run; ++i) {
            p = PutTail(p + head_size, bytes, digits, head);
            bytes += bytes_per_line;
            digits += 4 * bytes_per_line;  // 16 entries on
        }
        offsets.advance(static_cast<std::uint32_t>(run * bytes_per_line));
        lines -= run;
    }
    return p;
}

}  // namespace

__attribute__((target("ssse3"), flatten)) char* put_pages_ssse3(char* p, std::uint64_t offset,
                                                                const unsigned char* bytes,
                                                                std::size_t count) {
    return put_pages_with<put_lines_in_runs<put_tail_ssse3>>(p, offset, bytes, count);
}

__attribute__((target("avx2"), flatten)) char* put_pages_avx2(char* p, std::uint64_t offset,
                                                              const unsigned char* bytes,
                                                              std::size_t count) {
    return put_pages_with<put_lines_in_runs<put_tail_avx2>>(p, offset, bytes, count);
}

}  // namespace listing::detail

#endif
