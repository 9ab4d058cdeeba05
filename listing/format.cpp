#include "format.h"

#include <array>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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

constexpr auto cells = make_cells();
constexpr auto glyphs = make_glyphs();

constexpr char pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes `v` (below 1,000) as three digits, leading zeros included.
inline void put_three_digits(char* out, std::uint32_t v) {
    out[0] = static_cast<char>('0' + v / 100);
    std::memcpy(out + 1, pairs + 2 * (v % 100), 2);
}

// Offsets in at least seven decimal digits, for the lines of a page one
// after the other. Only the last three digits change from line to line until
// they carry over, so the digits before them are written once and copied.
class LineOffsets {
  public:
    explicit LineOffsets(std::uint64_t offset) { start(offset); }

    char* put(char* out) const {
        std::memcpy(out, head_, sizeof head_);  // the rest is overwritten later
        put_three_digits(out + head_size_, low_);
        return out + head_size_ + 3;
    }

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
        // At least four digits before the last three.
        if (high_ < 10'000) {
            const auto v = static_cast<std::uint32_t>(high_);
            std::memcpy(head_, pairs + 2 * (v / 100), 2);
            std::memcpy(head_ + 2, pairs + 2 * (v % 100), 2);
            head_size_ = 4;
        } else {
            head_size_ = static_cast<std::size_t>(
                std::to_chars(head_, head_ + sizeof head_, high_).ptr - head_);
        }
    }

    std::uint64_t high_ = 0;  // the offset / 1000
    std::uint32_t low_ = 0;   // the offset % 1000, until advance() carries
    std::size_t head_size_ = 0;
    char head_[20] = {};
};

inline void put_cell(char* out, unsigned char byte) {
    std::memcpy(out, cells[byte].data(), 4);
}

// The rest of a data line after its offset digits, for 16 bytes.
inline char* put_full_body(char* p, const unsigned char* bytes) {
#if defined(__SSE2__)
    // Loaded before anything is stored: the stores through `p` could alias
    // the bytes.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
#endif
    *p++ = '|';
    char* hex = p;        // 50 characters: 8 cells, " -", 8 cells
    char* text = p + 53;  // after the hexadecimal part and " | "
    for (std::size_t i = 0; i < 8; ++i) {
        put_cell(hex + 3 * i, bytes[i]);
    }
    hex[24] = ' ';
    hex[25] = '-';
    for (std::size_t i = 8; i < 16; ++i) {
        put_cell(hex + 2 + 3 * i, bytes[i]);
    }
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
    // The copy of the last cell ran one character into " | "; write it now.
    std::memcpy(hex + 50, " | ", 3);
    std::memcpy(text + 16, " | \r\n", 5);
    return text + 21;
}

// The rest of a data line after its offset digits, for 1 to 15 bytes.
inline char* put_short_body(char* p, const unsigned char* bytes, std::size_t count) {
    *p++ = '|';
    char* hex = p;
    char* text = p + 53;
    std::memset(hex, ' ', 50 + 3 + 16);
    for (std::size_t i = 0; i < count; ++i) {
        char* cell = hex + 3 * i + (i >= 8 ? 2 : 0);
        put_cell(cell, bytes[i]);
        text[i] = glyphs[bytes[i]];
    }
    if (count > 8) {
        hex[25] = '-';
    }
    std::memcpy(hex + 50, " | ", 3);
    std::memcpy(text + 16, " | \r\n", 5);
    return text + 21;
}

}  // namespace

std::string file_name_line(std::string_view path) {
    std::string line;
    line.reserve(10 + path.size() + 4);
    line.append("File name=").append(path).append(crlf).append(crlf);
    return line;
}

char* put_line(char* out, std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    char* p = LineOffsets(offset).put(out);
    return count == bytes_per_line ? put_full_body(p, bytes) : put_short_body(p, bytes, count);
}

char* put_page(char* out, std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    char* p = out;
    std::memcpy(p, header_line.data(), header_line.size());
    p += header_line.size();
    *p++ = '\r';
    *p++ = '\n';
    std::memcpy(p, rule_line.data(), rule_line.size());
    p += rule_line.size();
    *p++ = '\r';
    *p++ = '\n';
    LineOffsets offsets(offset);
    for (; count >= bytes_per_line; count -= bytes_per_line) {
        p = put_full_body(offsets.put(p), bytes);
        offsets.advance(bytes_per_line);
        bytes += bytes_per_line;
    }
    if (count > 0) {
        p = put_short_body(offsets.put(p), bytes, count);
    }
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

char* put_pages(char* out, std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    for (std::size_t done = 0; done < count; done += bytes_per_page) {
        const std::size_t n = count - done < bytes_per_page ? count - done : bytes_per_page;
        out = put_page(out, offset + done, bytes + done, n);
    }
    return out;
}

void append_page(std::string& text, std::uint64_t offset, const unsigned char* bytes,
                 std::size_t count) {
    const std::size_t old_size = text.size();
    text.resize(old_size + max_page_size);
    char* end = put_page(text.data() + old_size, offset, bytes, count);
    text.resize(static_cast<std::size_t>(end - text.data()));
}

std::string caption_summary(std::string_view path, std::int64_t listed, std::int64_t length) {
    std::string caption;
    caption.reserve(path.size() + 64);
    caption.append(path).append("  ").append(std::to_string(listed)).append(" / ");
    caption.append(std::to_string(length)).append(" Bytes - PLIM");
    return caption;
}

}  // namespace listing
