#include "listing/text_column.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace listing {

bool TextColumn::locale_is_ascii() {
    return std::strcmp(::nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0;
}

// What a sequence of bytes shows, once converted. Each kind but `longer`
// has the text that stands for it (a "." for each byte, for a byte that is
// no character and for a character not shown), so that a line's bytes can
// be written without asking which kind they are.
struct TextColumn::Glyph {
    enum Kind : unsigned char {
        unknown,  // not converted yet: all zero
        none,     // no character: the first byte is ".", alone
        longer,   // the start of a character of more bytes
        hidden,   // a character that is not printable or that the locale
                  // lacks: a "." for each of its bytes
        shown,
    };
    Kind kind;
    unsigned char length;  // of the character, in bytes; 0 for unknown and longer
    unsigned char width;   // in cells on screen
    unsigned char size;    // of `text`
    char text[4];          // in the locale's character set
};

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

}  // namespace

// The conversion from the encoding and what it has given, each sequence
// converted the first time it is met: every single byte; every pair that
// starts with the first byte of a longer character, in a row of 256 for
// that byte; and the last characters of three or four bytes.
struct TextColumn::Converter {
    iconv_t to_wide = reinterpret_cast<iconv_t>(-1);
    Glyph single[256] = {};
    // Where the glyph of the byte pair (b, next) is: at (row[b] & 0xffffff)
    // + (next & row[b] >> 24), so that a byte that starts no pair has one
    // entry whatever follows it, and a line's glyphs are looked up without
    // branches.
    std::uint32_t row[256] = {};
    struct Free {
        void operator()(Glyph* p) const { std::free(p); }
    };
    std::unique_ptr<Glyph[], Free> glyphs;  // zeroed: `unknown`
    // The characters of three or four bytes met last, by their bytes.
    struct Longer {
        std::uint64_t key;  // the bytes, the first in the lowest, and their count; 0: none
        Glyph glyph;
    };
    static constexpr std::size_t longer_cache_size = 16384;  // 2^14, as the hash takes 14 bits
    struct FreeLonger {
        void operator()(Longer* p) const { std::free(p); }
    };
    // Zeroed (no key) and never touched where there are no such characters.
    std::unique_ptr<Longer[], FreeLonger> longer_cache{
        static_cast<Longer*>(std::calloc(longer_cache_size, sizeof(Longer)))};
    bool ascii_as_is = false;  // printable ASCII shows as itself

    static constexpr Glyph dot{Glyph::none, 1, 1, 1, {'.'}};

    static Glyph dots(std::size_t length) {
        const auto n = static_cast<unsigned char>(length);
        return {Glyph::hidden, n, n, n, {'.', '.', '.', '.'}};
    }

    ~Converter() {
        if (to_wide != reinterpret_cast<iconv_t>(-1)) {
            ::iconv_close(to_wide);
        }
    }

    // What the `size` bytes at `p` are: one character, the start of one, or
    // neither.
    Glyph convert(const unsigned char* p, std::size_t size) {
        ::iconv(to_wide, nullptr, nullptr, nullptr, nullptr);
        char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
        std::size_t in_left = size;
        wchar_t wide[2];
        char* out = reinterpret_cast<char*>(wide);
        std::size_t out_left = sizeof wide;
        if (::iconv(to_wide, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
            return errno == EINVAL ? Glyph{Glyph::longer, 0, 0, 0, {}} : dot;
        }
        if (in_left != 0 || out_left != sizeof wide - sizeof(wchar_t)) {
            return dot;
        }
        // Printable and as wide as its bytes' cells at most; in the locale's
        // character set in at most four bytes.
        const int width = ::wcwidth(wide[0]);
        if (width < 1 || static_cast<std::size_t>(width) > size) {
            return dots(size);
        }
        char text[MB_LEN_MAX];
        std::mbstate_t state{};
        const std::size_t text_size = std::wcrtomb(text, wide[0], &state);
        if (text_size == static_cast<std::size_t>(-1) || text_size > sizeof Glyph::text) {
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

    // The glyph of the pair at `p`, whose first byte starts a longer
    // character.
    const Glyph& pair(const unsigned char* p) {
        Glyph& glyph = glyphs[(row[p[0]] & 0xffffff) + p[1]];
        if (glyph.kind == Glyph::unknown) {
            glyph = convert(p, 2);
        }
        return glyph;
    }

    // The glyph of the `size` (3 or 4) bytes at `p`.
    const Glyph& longer(const unsigned char* p, std::size_t size) {
        std::uint64_t key = size;
        for (std::size_t i = size; i > 0; --i) {
            key = key << 8 | p[i - 1];
        }
        Longer& entry = longer_cache[(key * 0x9E3779B97F4A7C15u) >> 50];
        if (entry.key != key) {
            entry = {key, convert(p, size)};
        }
        return entry.glyph;
    }
};

std::unique_ptr<TextColumn> TextColumn::open(TextEncoding encoding, std::string& error) {
    const char* name = encoding == TextEncoding::shift_jis ? "CP932"
                       : encoding == TextEncoding::euc_jp  ? "EUC-JP"
                       : encoding == TextEncoding::utf_8   ? "UTF-8"
                                                           : "ASCII";
    auto converter = std::make_unique<Converter>();
    converter->to_wide = ::iconv_open("WCHAR_T", name);
    if (converter->to_wide == reinterpret_cast<iconv_t>(-1)) {
        error = std::string("cannot convert from ") + name + ": " + std::strerror(errno);
        return nullptr;
    }
    std::size_t rows = 0;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        converter->single[b] = converter->convert(&byte, 1);
        rows += converter->single[b].kind == Glyph::longer ? 1 : 0;
    }
    // The single bytes first, then a row for each byte that starts a pair.
    converter->glyphs.reset(static_cast<Glyph*>(std::calloc(256 + rows * 256, sizeof(Glyph))));
    if (!converter->glyphs || !converter->longer_cache) {
        error = std::strerror(ENOMEM);
        return nullptr;
    }
    std::uint32_t next_row = 256;
    converter->ascii_as_is = true;
    for (int b = 0; b < 256; ++b) {
        const Glyph& single = converter->single[b];
        if (single.kind == Glyph::longer) {
            converter->row[b] = next_row | 0xff000000u;
            next_row += 256;
        } else {
            converter->row[b] = static_cast<std::uint32_t>(b);
            converter->glyphs[b] = single;
        }
        if (b >= 32 && b <= 126) {
            converter->ascii_as_is = converter->ascii_as_is && single.kind == Glyph::shown &&
                                     single.size == 1 && single.text[0] == b;
        }
    }
    return std::unique_ptr<TextColumn>(new TextColumn(std::move(converter)));
}

TextColumn::TextColumn(std::unique_ptr<Converter> converter) : converter_(std::move(converter)) {}

TextColumn::~TextColumn() = default;

const TextColumn::Glyph& TextColumn::glyph_at(const unsigned char* p, std::size_t available) {
    const Glyph& single = converter_->single[*p];
    if (single.kind != Glyph::longer) {
        return single;
    }
    if (available < 2) {
        return Converter::dot;
    }
    const Glyph& pair = converter_->pair(p);
    if (pair.kind != Glyph::longer) {
        return pair;
    }
    for (std::size_t size = 3; size <= 4 && size <= available; ++size) {
        const Glyph& longer = converter_->longer(p, size);
        if (longer.kind != Glyph::longer) {
            return longer;
        }
    }
    return Converter::dot;
}

TextColumn::Placed TextColumn::put_glyph(char* out, const unsigned char* line, std::size_t i,
                                         std::size_t available, bool& overhang) {
    const Glyph& glyph = glyph_at(line + i, available - i);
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
    // What each position starts, as far as the pair there tells, looked up
    // for all of them at once: one byte, or two (`pairs`), or what only
    // put_glyph() tells (`slow`: not in the tables yet, longer than two
    // bytes, or running past the line).
    Glyph glyph[bytes_per_line];
    unsigned char lengths[bytes_per_line] = {};
    const auto look_up = [&](std::size_t j, unsigned next) {
        const std::uint32_t row = c.row[line[j]];
        glyph[j] = c.glyphs[(row & 0xffffff) + (next & row >> 24)];
        lengths[j] = glyph[j].length;
    };
    if (count == bytes_per_line && available > bytes_per_line) {
        for (std::size_t j = 0; j < bytes_per_line; ++j) {
            look_up(j, line[j + 1]);  // a full line with a byte after it: no checks
        }
    } else {
        for (std::size_t j = 0; j < count; ++j) {
            look_up(j, j + 1 < available ? line[j + 1] : 0);
        }
    }
    std::uint64_t pairs = 0;
    std::uint64_t slow = 0;
#if defined(__SSE2__)
    const __m128i all = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lengths));
    pairs = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi8(2))));
    slow = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_setzero_si128())));
#else
    for (std::size_t j = 0; j < bytes_per_line; ++j) {
        pairs |= std::uint64_t{lengths[j] == 2} << j;
        slow |= std::uint64_t{lengths[j] == 0} << j;
    }
#endif
    const std::uint64_t in_line = (std::uint64_t{1} << count) - 1;
    slow &= in_line;
    const std::uint64_t last = std::uint64_t{1} << (count - 1);
    slow |= pairs & last;
    pairs &= ~last;
    while (i < count) {
        // Where characters start from `i` on: every position but the second
        // byte of a pair that starts a character, found for the whole line
        // at once as a run of carries (each pair in a row of pairs that
        // starts a character takes the next one's first byte).
        const std::uint64_t from = in_line & ~std::uint64_t{0} << i;
        const std::uint64_t firsts = pairs & from;
        constexpr std::uint64_t odd = 0xAAAAAAAAAAAAAAAAu;
        const std::uint64_t seconds = (((firsts << 1 | odd) - firsts) ^ odd) ^ firsts;
        std::uint64_t starts = from & ~seconds;
        i = count;
        for (; starts != 0; starts &= starts - 1) {
            const auto j = static_cast<std::size_t>(__builtin_ctzll(starts));
            if (slow >> j & 1) {
                const Placed placed = put_glyph(out, line, j, available, overhang);
                out = placed.out;
                i = placed.next;
                break;
            }
            // The text, then the spaces that fill its cells: as many as its
            // bytes are more than it is wide. Read before anything is
            // written: a write through `out` could be to the glyph.
            const Glyph g = glyph[j];
            std::uint32_t text;
            std::memcpy(&text, g.text, sizeof text);
            const std::size_t size = g.size;
            const std::size_t step = size + g.length - g.width;
            std::memcpy(out, &text, sizeof text);
            std::memcpy(out + size, "  ", 2);
            out += step;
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
    // What follows the character column in a line: " | " and CR LF.
    constexpr std::size_t column_and_end =
        bytes_per_line + layout::column_mark.size() + crlf.size();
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
        for (std::size_t line = 0; line * bytes_per_line < n; ++line) {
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
        }
        assert(p + crlf.size() == end);
        (void)end;
        *out++ = '\r';
        *out++ = '\n';
    }
    return out;
}

}  // namespace listing
