#include "format.h"

#include <array>
#include <charconv>
#include <cstring>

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

// The offset in at least seven decimal digits.
inline char* put_offset(char* out, std::uint64_t offset) {
    if (offset < 10'000'000) {
        auto v = static_cast<std::uint32_t>(offset);
        const std::uint32_t hi = v / 10'000;  // 0..999
        const std::uint32_t lo = v % 10'000;  // 0..9999
        out[0] = static_cast<char>('0' + hi / 100);
        std::memcpy(out + 1, pairs + 2 * (hi % 100), 2);
        std::memcpy(out + 3, pairs + 2 * (lo / 100), 2);
        std::memcpy(out + 5, pairs + 2 * (lo % 100), 2);
        return out + 7;
    }
    return std::to_chars(out, out + 20, offset).ptr;
}

inline void put_cell(char* out, unsigned char byte) { std::memcpy(out, cells[byte].data(), 4); }

}  // namespace

std::string file_name_line(std::string_view path) {
    std::string line;
    line.reserve(10 + path.size() + 4);
    line.append("File name=").append(path).append(crlf).append(crlf);
    return line;
}

char* put_line(char* out, std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    char* p = put_offset(out, offset);
    *p++ = '|';
    char* hex = p;         // 50 characters: 8 cells, " -", 8 cells
    char* text = p + 53;   // after the hexadecimal part and " | "
    if (count == bytes_per_line) {
        for (std::size_t i = 0; i < 8; ++i) {
            put_cell(hex + 3 * i, bytes[i]);
        }
        hex[24] = ' ';
        hex[25] = '-';
        for (std::size_t i = 8; i < 16; ++i) {
            put_cell(hex + 2 + 3 * i, bytes[i]);
        }
        for (std::size_t i = 0; i < 16; ++i) {
            text[i] = glyphs[bytes[i]];
        }
    } else {
        std::memset(hex, ' ', 50 + 3 + 16);
        for (std::size_t i = 0; i < count; ++i) {
            char* cell = hex + 3 * i + (i >= 8 ? 2 : 0);
            put_cell(cell, bytes[i]);
            text[i] = glyphs[bytes[i]];
        }
        if (count > 8) {
            hex[25] = '-';
        }
    }
    // The copy of the last cell ran one character into " | "; write it now.
    std::memcpy(hex + 50, " | ", 3);
    std::memcpy(text + 16, " | \r\n", 5);
    return text + 21;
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
    while (count > 0) {
        const std::size_t n = count < bytes_per_line ? count : bytes_per_line;
        p = put_line(p, offset, bytes, n);
        offset += n;
        bytes += n;
        count -= n;
    }
    *p++ = '\r';
    *p++ = '\n';
    return p;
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
