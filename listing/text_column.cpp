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

namespace listing {

std::optional<TextEncoding> text_encoding(std::string_view name) {
    const struct {
        std::string_view name;
        TextEncoding encoding;
    } names[] = {
        {"ascii", TextEncoding::ascii},
        {"shift_jis", TextEncoding::shift_jis},
        {"euc-jp", TextEncoding::euc_jp},
        {"utf-8", TextEncoding::utf_8},
    };
    for (const auto& n : names) {
        if (n.name.size() == name.size() &&
            ::strncasecmp(n.name.data(), name.data(), name.size()) == 0) {
            return n.encoding;
        }
    }
    return std::nullopt;
}

bool TextColumn::locale_is_ascii() {
    return std::strcmp(::nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0;
}

// What a sequence of bytes shows, once converted.
struct TextColumn::Glyph {
    enum Kind : unsigned char {
        unknown,  // not converted yet
        none,     // no character: its first byte is "."
        longer,   // the start of a character of more bytes
        hidden,   // a character that is not printable or that the locale
                  // lacks: "." for each of its bytes
        shown,
    };
    Kind kind;
    unsigned char length;  // of the character, in bytes
    unsigned char width;   // in cells on screen, 1 or 2
    unsigned char size;    // of `text`
    char text[4];          // in the locale's character set
};

// The conversion from the encoding and what it has given: every single
// byte, and every pair of bytes that starts with a byte of a longer
// character, converted the first time it is met.
struct TextColumn::Converter {
    iconv_t to_wide = reinterpret_cast<iconv_t>(-1);
    Glyph single[256] = {};
    // 65536 glyphs (512 KiB), allocated zeroed (`unknown`), so that the
    // memory that a listing never needs is never touched.
    struct Free {
        void operator()(Glyph* p) const { std::free(p); }
    };
    std::unique_ptr<Glyph[], Free> pairs;
    Glyph longest{};  // the last character of three or four bytes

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
            return {errno == EINVAL ? Glyph::longer : Glyph::none, 0, 0, 0, {}};
        }
        if (in_left != 0 || out_left != sizeof wide - sizeof(wchar_t)) {
            return {Glyph::none, 0, 0, 0, {}};
        }
        // Printable and as wide as its bytes' cells at most; in the locale's
        // character set in at most four bytes.
        const Glyph hidden{Glyph::hidden, static_cast<unsigned char>(size), 0, 0, {}};
        const int width = ::wcwidth(wide[0]);
        if (width < 1 || static_cast<std::size_t>(width) > size) {
            return hidden;
        }
        char text[MB_LEN_MAX];
        std::mbstate_t state{};
        const std::size_t text_size = std::wcrtomb(text, wide[0], &state);
        if (text_size == static_cast<std::size_t>(-1) || text_size > sizeof Glyph::text) {
            return hidden;
        }
        Glyph glyph{Glyph::shown,
                    static_cast<unsigned char>(size),
                    static_cast<unsigned char>(width),
                    static_cast<unsigned char>(text_size),
                    {}};
        std::memcpy(glyph.text, text, text_size);
        return glyph;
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
    converter->pairs.reset(static_cast<Glyph*>(std::calloc(256 * 256, sizeof(Glyph))));
    if (!converter->pairs) {
        error = std::strerror(ENOMEM);
        return nullptr;
    }
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        converter->single[b] = converter->convert(&byte, 1);
    }
    return std::unique_ptr<TextColumn>(new TextColumn(std::move(converter)));
}

TextColumn::TextColumn(std::unique_ptr<Converter> converter) : converter_(std::move(converter)) {}

TextColumn::~TextColumn() = default;

const TextColumn::Glyph* TextColumn::glyph_at(const unsigned char* p, std::size_t available) {
    const Glyph& single = converter_->single[*p];
    if (single.kind != Glyph::longer) {
        return single.kind == Glyph::none ? nullptr : &single;
    }
    if (available < 2) {
        return nullptr;
    }
    Glyph& pair = converter_->pairs[p[0] << 8 | p[1]];
    if (pair.kind == Glyph::unknown) {
        pair = converter_->convert(p, 2);
    }
    if (pair.kind != Glyph::longer) {
        return pair.kind == Glyph::none ? nullptr : &pair;
    }
    for (std::size_t size = 3; size <= 4 && size <= available; ++size) {
        converter_->longest = converter_->convert(p, size);
        if (converter_->longest.kind != Glyph::longer) {
            return converter_->longest.kind == Glyph::none ? nullptr : &converter_->longest;
        }
    }
    return nullptr;
}

// The character column of the line of `count` bytes at `line`, of which and
// after which `available` may be read, and the end of the line.
char* TextColumn::put_column(char* out, const unsigned char* line, std::size_t count,
                             std::size_t available) {
    std::size_t i = carry_ < count ? carry_ : count;
    std::memset(out, carry_dots_ ? '.' : ' ', i);
    out += i;
    carry_ = 0;
    carry_dots_ = false;
    bool overhang = false;
    while (i < count) {
        const Glyph* glyph = glyph_at(line + i, available - i);
        if (glyph == nullptr) {
            *out++ = '.';
            ++i;
            continue;
        }
        if (glyph->kind == Glyph::hidden) {
            // A "." for each byte, on the next line for those that are there.
            const std::size_t here = std::min<std::size_t>(glyph->length, bytes_per_line - i);
            std::memset(out, '.', here);
            out += here;
            i += here;
            carry_ = glyph->length - here;
            carry_dots_ = carry_ > 0;
            continue;
        }
        std::memcpy(out, glyph->text, sizeof glyph->text);
        out += glyph->size;
        const std::size_t room = bytes_per_line - i;
        std::size_t filling = glyph->length - glyph->width;
        if (glyph->length <= room) {
            i += glyph->length;
        } else {
            // The rest of its bytes are at the start of the next line.
            carry_ = glyph->length - room;
            overhang = glyph->width > room;
            filling = overhang ? 0 : room - glyph->width;
            i = bytes_per_line;
        }
        std::memset(out, ' ', filling);
        out += filling;
    }
    std::memset(out, ' ', bytes_per_line - i);  // a short last line
    out += bytes_per_line - i;
    const std::string_view end = overhang ? layout::column_mark.substr(1) : layout::column_mark;
    std::memcpy(out, end.data(), end.size());
    out += end.size();
    *out++ = '\r';
    *out++ = '\n';
    return out;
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
        for (std::size_t line = 0; line * bytes_per_line < n; ++line) {
            const auto* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const auto size = static_cast<std::size_t>(lf + 1 - p);
            std::memcpy(out, p, size - column_and_end);
            out += size - column_and_end;
            const std::size_t first = done + line * bytes_per_line;
            const std::size_t k = count - first < bytes_per_line ? count - first : bytes_per_line;
            out = put_column(out, bytes + first, k, count - first + after);
            p = lf + 1;
        }
        *out++ = '\r';
        *out++ = '\n';
    }
    return out;
}

}  // namespace listing
