#include "listing/text_column.h"

#include "listing/text_tables.h"
#include "listing/variant_table.h"
#include "system/translation.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace listing {

// The tables and their looks, the column's own.
using namespace text;

namespace {

struct Variant {
    std::string_view name;
    InstructionSet needs;
#if defined(__x86_64__) || defined(__i386__)
    // The vector code for whole lines, where the converter has `usable`.
    PutLines put_lines;
    bool Converter::*usable;
#endif
};

// The fastest first; the last one, put_column() alone, runs anywhere.
constexpr Variant variants[] = {
#if defined(__x86_64__) || defined(__i386__)
    {"avx512", InstructionSet::avx512, put_lines_avx512, &Converter::byte_rows},
    {"avx2", InstructionSet::avx2, put_lines_avx2, &Converter::in_runs},
    {"ssse3", InstructionSet::ssse3, put_lines_ssse3, &Converter::in_runs},
#if defined(__SSE2__)
    {"sse2", InstructionSet::base, put_lines_sse2, &Converter::in_runs},
#endif
    {"portable", InstructionSet::base, nullptr, nullptr},
#else
    {"portable", InstructionSet::base},
#endif
};

// The variant in use: the fastest, until use_text_variant() says otherwise.
std::atomic<const Variant*>& current_variant() {
    static std::atomic<const Variant*> current{
        detail::find_variant(variants, text_variants().front())};
    return current;
}

const Variant& variant_in_use() {
    return *current_variant().load(std::memory_order_relaxed);
}

}  // namespace

std::vector<std::string_view> text_variants() {
    return detail::supported_variants(variants);
}

std::vector<BuiltVariant> built_text_variants() {
    return detail::built_variants(variants);
}

bool use_text_variant(std::string_view name) {
    return detail::use_variant(variants, current_variant(), name);
}

bool TextColumn::ascii_only() const {
    return converter_->codec->out_is_ascii();
}

namespace {

// Whether all 16 bytes are printable ASCII (32 to 126).
bool all_printable_ascii(const unsigned char* bytes) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i shown =
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(31)), _mm_cmplt_epi8(v, _mm_set1_epi8(127)));
    return _mm_movemask_epi8(shown) == 0xffff;
#else
    for (std::size_t i = 0; i < bytes_per_line; ++i) {
        if (bytes[i] < 32 || bytes[i] > 126) {
            return false;
        }
    }
    return true;
#endif
}

// Bit j set where `lengths[j]` (j from 0 to 15) is `n`.
std::uint64_t positions_of(const unsigned char* lengths, unsigned char n) {
#if defined(__SSE2__)
    const __m128i all = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lengths));
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi8(static_cast<char>(n)))));
#else
    std::uint64_t bits = 0;
    for (std::size_t j = 0; j < bytes_per_line; ++j) {
        bits |= std::uint64_t{lengths[j] == n} << j;
    }
    return bits;
#endif
}

}  // namespace

std::unique_ptr<TextColumn> TextColumn::open(TextEncoding encoding, std::string& error,
                                             sys::CharacterSet out) {
    assert(encoding != TextEncoding::ascii);
    auto converter = std::make_unique<Converter>();
    converter->encoding = encoding;
    converter->codec =
        sys::TextCodec::open(encoding == TextEncoding::shift_jis ? sys::MultibyteEncoding::shift_jis
                             : encoding == TextEncoding::euc_jp  ? sys::MultibyteEncoding::euc_jp
                                                                 : sys::MultibyteEncoding::utf_8,
                             out, error);
    if (!converter->codec) {
        return nullptr;
    }
    std::size_t rows = 0;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        converter->single[b] = converter->convert(&byte, 1);
        rows += converter->single[b].kind == Glyph::longer ? 1 : 0;
    }
    // The single bytes first, then a row for each byte that starts a pair,
    // and the entry that stays not_yet; then the characters of three bytes.
    converter->pairs_size = 256 + rows * 256 + 1;
    const bool threes = encoding == TextEncoding::utf_8 || encoding == TextEncoding::euc_jp;
    converter->pairs = zeroed_looks(converter->pairs_size + (threes ? 1 << 16 : 0));
    if (!converter->pairs) {
        error = std::strerror(ENOMEM);
        return nullptr;
    }
    converter->threes = threes ? converter->pairs.get() + converter->pairs_size : nullptr;
    std::uint32_t next_row = 256;
    converter->slow_index = static_cast<std::uint32_t>(256 + rows * 256);
    std::size_t run_count = 0;
    int row_number = 0;
    for (int b = 0; b < 256; ++b) {
        if (converter->single[b].kind != Glyph::longer) {
            continue;
        }
        ++row_number;
        if (run_count > 0 && converter->runs[run_count - 1].last == b - 1) {
            converter->runs[run_count - 1].last = b;
        } else if (run_count < 2) {
            converter->runs[run_count++] = {b, b, b - row_number};
        } else {
            run_count = 3;
            break;
        }
    }
    converter->in_runs = run_count <= 2;
    if (run_count == 1) {
        converter->runs[1] = converter->runs[0];  // the same bytes twice: only those
    }
    converter->ascii_as_is = true;
    for (int b = 0; b < 256; ++b) {
        const Glyph& single = converter->single[b];
        if (single.kind == Glyph::longer) {
            converter->row[b] = next_row | 0xff000000u;
            next_row += 256;
        } else {
            converter->row[b] = static_cast<std::uint32_t>(b);
            converter->pairs[b] = Converter::pack(single);
        }
        if (b >= 32 && b <= 126) {
            converter->ascii_as_is = converter->ascii_as_is && single.kind == Glyph::shown &&
                                     single.size == 1 && single.text[0] == b;
        }
    }
    converter->byte_rows = rows < 255;
    for (int b = 0; b < 256; ++b) {
        const Look look = converter->pairs[b];
        for (int k = 0; k < 4; ++k) {
            converter->single_parts[k][b] = static_cast<unsigned char>(look >> 8 * k);
        }
        const std::uint32_t r = converter->row[b];
        converter->row_numbers[b] =
            static_cast<unsigned char>(r >> 24 != 0 ? ((r & 0xffffff) >> 8) : 0);
    }
    return std::unique_ptr<TextColumn>(new TextColumn(std::move(converter)));
}

TextColumn::TextColumn(std::unique_ptr<text::Converter> converter)
    : converter_(std::move(converter)) {}

TextColumn::~TextColumn() = default;

TextColumn::Placed TextColumn::put_glyph(char* out, const unsigned char* line, std::size_t i,
                                         std::size_t available, bool& overhang) {
    const Glyph glyph = converter_->glyph_at(line + i, available - i);
    const std::size_t room = bytes_per_line - i;
    if (glyph.kind != Glyph::shown) {
        // A "." for each byte, on the next line for those that are there.
        const std::size_t here = std::min<std::size_t>(glyph.length, room);
        std::memset(out, '.', here);
        out += here;
        carry_ = glyph.length - here;
        carry_dots_ = carry_ > 0;
        return {out, i + here};
    }
    std::memcpy(out, glyph.text, sizeof glyph.text);
    out += glyph.size;
    std::size_t filling = glyph.length - glyph.width;
    if (glyph.length <= room) {
        i += glyph.length;
    } else {
        // The rest of its bytes are at the start of the next line.
        carry_ = glyph.length - room;
        overhang = glyph.width > room;
        filling = overhang ? 0 : room - glyph.width;
        i = bytes_per_line;
    }
    std::memset(out, ' ', filling);
    return {out + filling, i};
}

// The character column of the line of `count` bytes at `line`, of which and
// after which `available` may be read, and the end of the line.
char* TextColumn::put_column(char* out, const unsigned char* line, std::size_t count,
                             std::size_t available) {
    const Converter& c = *converter_;
    // The cells that a character from the line before covers: at most 3.
    std::size_t i = carry_ < count ? carry_ : count;
    std::memset(out, carry_dots_ ? '.' : ' ', 4);
    out += i;
    carry_ = 0;
    carry_dots_ = false;
    bool overhang = false;

    // What each position starts, looked up for all of them at once as if a
    // character started at each; the lookups read up to three bytes after
    // it, zeros past what may be read (which no character takes).
    constexpr std::size_t reach = bytes_per_line + 3;
    unsigned char padded[reach];
    const unsigned char* bytes = line;
    if (available < reach) {
        std::memset(padded, 0, reach);
        std::memcpy(padded, line, available);
        bytes = padded;
    }
    alignas(16) Look looks[bytes_per_line];
#if defined(__SSE2__)
    if (c.in_runs) {
        alignas(16) std::uint16_t index[bytes_per_line];
        const std::uint32_t in_threes = c.indices(bytes, index);
        const Look* pairs = c.pairs.get();
        if (in_threes == 0) {
            for (std::size_t j = 0; j < bytes_per_line; ++j) {
                looks[j] = pairs[index[j]];
            }
        } else {
            const Look* threes = c.threes;
            for (std::size_t j = 0; j < bytes_per_line; ++j) {
                looks[j] = (in_threes >> j & 1 ? threes : pairs)[index[j]];
            }
        }
    } else
#endif
    {
        for (std::size_t j = 0; j < bytes_per_line; ++j) {
            const Look look = c.pair_look(bytes + j);
            looks[j] = look == longer_look ? c.longer_look_at(bytes + j) : look;
        }
    }
    // Each position's length, what its glyph takes in the line, and its text
    // padded with spaces to four characters.
    alignas(16) unsigned char lengths[bytes_per_line];
    alignas(16) unsigned char advances[bytes_per_line];
    alignas(16) std::uint32_t texts[bytes_per_line];
#if defined(__SSE2__)
    {
        __m128i v[4];
        for (std::size_t k = 0; k < 4; ++k) {
            v[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(looks + 4 * k));
            _mm_store_si128(reinterpret_cast<__m128i*>(texts + 4 * k),
                            _mm_or_si128(_mm_and_si128(v[k], _mm_set1_epi32(0xffffff)),
                                         _mm_set1_epi32(0x20000000)));
        }
        const auto field = [&v](int shift, int mask) {
            __m128i f[4];
            for (std::size_t k = 0; k < 4; ++k) {
                f[k] = _mm_and_si128(_mm_srli_epi32(v[k], shift), _mm_set1_epi32(mask));
            }
            return _mm_packs_epi16(_mm_packs_epi32(f[0], f[1]), _mm_packs_epi32(f[2], f[3]));
        };
        _mm_store_si128(reinterpret_cast<__m128i*>(lengths), field(24, 3));
        _mm_store_si128(reinterpret_cast<__m128i*>(advances), field(26, 7));
    }
#else
    for (std::size_t j = 0; j < bytes_per_line; ++j) {
        lengths[j] = static_cast<unsigned char>(length_of(looks[j]));
        advances[j] = static_cast<unsigned char>(advance_of(looks[j]));
        texts[j] = (looks[j] & 0xffffff) | 0x20000000;
    }
#endif
    // Those of two and of three bytes, and those that only put_glyph() tells.
    const std::uint64_t in_line = (std::uint64_t{1} << count) - 1;
    const std::uint64_t twos = positions_of(lengths, 2) & in_line;
    const std::uint64_t threes = positions_of(lengths, 3) & in_line;
    const std::uint64_t slow = positions_of(lengths, 0) & in_line;
    // Spaces where the characters go, which fill their cells: each glyph is
    // written as its text padded to four characters.
    constexpr char blank[64] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::memcpy(out, blank, sizeof blank);

    while (i < count) {
        // Where characters start from `i` on: for the whole line at once,
        // or walked where a character of three bytes stands.
        const std::uint64_t from = in_line & ~std::uint64_t{0} << i;
        std::uint64_t starts = 0;
        if (!starts_at_once(c.encoding, from, twos, threes, starts)) {
            for (std::size_t j = i; j < count; j += std::max<unsigned char>(lengths[j], 1)) {
                starts |= std::uint64_t{1} << j;
            }
        }
        // Each character before the first that put_glyph() writes: its text
        // and the spaces that fill its cells.
        const std::uint64_t slow_starts = starts & slow;
        const std::uint64_t first_slow = slow_starts & (~slow_starts + 1);
        char* last_out = out;
        std::size_t last = i;
        for (std::uint64_t put = starts & (first_slow - 1); put != 0; put &= put - 1) {
            last = static_cast<std::size_t>(__builtin_ctzll(put));
            last_out = out;
            std::uint32_t text = texts[last];
            if constexpr (std::endian::native == std::endian::big) {
                text = __builtin_bswap32(text);
            }
            std::memcpy(out, &text, sizeof text);
            out += advances[last];
        }
        if (first_slow != 0) {
            const auto j = static_cast<std::size_t>(__builtin_ctzll(first_slow));
            const Placed placed = put_glyph(out, line, j, available, overhang);
            out = placed.out;
            i = placed.next;
            continue;
        }
        i = count;
        // The last character may run past the line: it stands here, and the
        // next line has the cells of its other bytes.
        const Look look = looks[last];
        const std::size_t room = count - last;
        if (length_of(look) > room) {
            carry_ = length_of(look) - room;
            if (hidden(look)) {
                out = last_out + room;  // a "." for each byte here
                carry_dots_ = true;
            } else {
                // A full-width character in the last cell has one cell only:
                // its second half takes the place of the space before "|".
                const std::size_t width = length_of(look) - filling_of(look);
                overhang = width > room;
                out =
                    last_out + advance_of(look) - filling_of(look) + (overhang ? 0 : room - width);
            }
        }
    }
    // A short last line is filled with spaces; then the end of the line.
    constexpr char filling[bytes_per_line] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                              ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::memcpy(out, filling, sizeof filling);
    out += bytes_per_line - i;
    const std::string_view end = overhang ? "| \r\n" : " | \r\n";
    std::memcpy(out, end.data(), end.size());
    return out + end.size();
}

char* TextColumn::put_pages(char* out, std::uint64_t offset, const unsigned char* bytes,
                            std::size_t count, std::size_t after) {
    // A character runs on into what follows only from a line's end.
    assert(after == 0 || count % bytes_per_line == 0);
    constexpr std::size_t head_size = 2 * (header_line.size() + crlf.size());
    for (std::size_t done = 0; done < count; done += bytes_per_page) {
        const std::size_t n = count - done < bytes_per_page ? count - done : bytes_per_page;
        // The page as the ASCII column shows it, whose lines up to their
        // character column are taken as they are.
        char page[listing::max_page_size];
        const char* end = put_page(page, offset + done, bytes + done, n);
        std::memcpy(out, page, head_size);
        out += head_size;
        const char* p = page + head_size;
        // The lines' offsets have as many digits each but where the page
        // crosses a power of ten.
        const std::size_t digits = offset_digits(offset + done);
        const bool same_digits = digits == offset_digits(offset + done + n - 1);
        const std::size_t lines = (n + bytes_per_line - 1) / bytes_per_line;
        std::size_t line = 0;
        while (line < lines) {
#if defined(__x86_64__) || defined(__i386__)
            // The lines that the vector code writes, up to one of its own.
            if (const Variant& v = variant_in_use();
                same_digits && v.put_lines != nullptr && (*converter_).*v.usable) {
                const std::size_t at = done + line * bytes_per_line;
                const Written written =
                    v.put_lines(*converter_, carry_, carry_dots_, out, p, digits + line_body_size,
                                bytes + at, n - line * bytes_per_line, count - at + after);
                out = written.out;
                line += written.lines;
                p += written.lines * (digits + line_body_size);
                if (line == lines) {
                    break;
                }
            }
#endif
            const std::size_t first = done + line * bytes_per_line;
            const std::size_t size =
                (same_digits ? digits : offset_digits(offset + first)) + line_body_size;
            const std::size_t k = count - first < bytes_per_line ? count - first : bytes_per_line;
            if (carry_ == 0 && converter_->ascii_as_is && k == bytes_per_line &&
                all_printable_ascii(bytes + first)) {
                // The line as the ASCII column shows it.
                std::memcpy(out, p, size);
                out += size;
            } else {
                std::memcpy(out, p, size - column_and_end);
                out += size - column_and_end;
                out = put_column(out, bytes + first, k, count - first + after);
            }
            p += size;
            ++line;
        }
        assert(p + crlf.size() == end);
        (void)end;
        *out++ = '\r';
        *out++ = '\n';
    }
    return out;
}

}  // namespace listing
