#include "listing/format.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PLIM_X86 1
#endif

namespace listing {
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

// The header and rule lines keep their column marks above and below the
// "|"s of a line with the shortest offset, and the header's labels stand
// over the cells' digits.
constexpr std::size_t in_header(std::size_t body_at) {
    return layout::min_offset_digits + body_at;
}

constexpr bool marks_line_up() {
    for (const std::size_t at :
         {std::size_t{0}, layout::hex_mark_at + 1, layout::end_mark_at + 1}) {
        if (blank_body[at] != '|' || header_line[in_header(at)] != '|' ||
            rule_line[in_header(at)] != '+') {
            return false;
        }
    }
    // Both end with their last mark.
    return header_line.size() == in_header(layout::end_mark_at + 2) &&
           rule_line.size() == header_line.size();
}

constexpr bool labels_over_cells() {
    for (std::size_t i = 0; i < bytes_per_line; ++i) {
        const std::string_view label = header_line.substr(in_header(layout::cell_at(i)), 3);
        if (label[0] != ' ' || label[1] != static_cast<char>('0' + i / 10) ||
            label[2] != static_cast<char>('0' + i % 10)) {
            return false;
        }
    }
    return header_line.substr(in_header(layout::group_mark_at), layout::group_mark.size()) ==
           layout::group_mark;
}

static_assert(marks_line_up());
static_assert(labels_over_cells());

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

__attribute__((flatten)) char* put_pages_scalar(char* p, std::uint64_t offset,
                                                const unsigned char* bytes, std::size_t count) {
    return put_pages_with<put_lines_scalar>(p, offset, bytes, count);
}

#if PLIM_X86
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
#endif

struct Variant {
    std::string_view name;
    bool (*supported)();
    char* (*put_pages)(char*, std::uint64_t, const unsigned char*, std::size_t);
};

// The fastest first; the last one runs anywhere.
constexpr Variant variants[] = {
#if PLIM_X86
    {"avx2", [] { return __builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0; },
     put_pages_avx2},
    {"ssse3", [] { return __builtin_cpu_init(), __builtin_cpu_supports("ssse3") != 0; },
     put_pages_ssse3},
#endif
    {"scalar", [] { return true; }, put_pages_scalar},
};

const Variant* find_variant(std::string_view name) {
    for (const Variant& v : variants) {
        if (v.name == name && v.supported()) {
            return &v;
        }
    }
    return nullptr;
}

// The variant in use, chosen the first time a page is formatted.
std::atomic<const Variant*>& current_variant() {
    static std::atomic<const Variant*> current{find_variant(format_variants().front())};
    return current;
}

}  // namespace

std::vector<std::string_view> format_variants() {
    std::vector<std::string_view> names;
    for (const Variant& v : variants) {
        if (v.supported()) {
            names.push_back(v.name);
        }
    }
    return names;
}

std::string_view format_variant() {
    return current_variant().load(std::memory_order_relaxed)->name;
}

bool use_format_variant(std::string_view name) {
    const Variant* v = find_variant(name);
    if (v != nullptr) {
        current_variant().store(v, std::memory_order_relaxed);
    }
    return v != nullptr;
}

std::string file_name_line(std::string_view path) {
    std::string line;
    line.reserve(file_name_label.size() + path.size() + 2 * crlf.size());
    line.append(file_name_label).append(path).append(crlf).append(crlf);
    return line;
}

char* put_line(char* out, std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    char* p = LineOffsets(offset).put(out);
    return count == bytes_per_line ? put_full_body(p, bytes) : put_short_body(p, bytes, count);
}

char* put_page(char* out, std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    return put_pages(out, offset, bytes, count);
}

char* put_pages(char* out, std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    return current_variant().load(std::memory_order_relaxed)->put_pages(out, offset, bytes, count);
}

void append_page(std::string& text, std::uint64_t offset, const unsigned char* bytes,
                 std::size_t count) {
    // Formatted on the stack and copied once: growing the string to the
    // largest page would fill it with zeros first.
    char page[max_page_size];
    const char* end = put_page(page, offset, bytes, count);
    text.append(page, static_cast<std::size_t>(end - page));
}

std::string caption_summary(std::string_view path, std::int64_t listed, std::int64_t length) {
    std::string caption;
    caption.reserve(path.size() + 64);
    caption.append(path).append("  ").append(std::to_string(listed)).append(" / ");
    caption.append(std::to_string(length)).append(" Bytes - PLIM");
    return caption;
}

}  // namespace listing
