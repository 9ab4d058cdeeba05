// The character column's cells and characters, the same in the Linux and
// the Windows build (both suites run this file), whatever each system's
// converter and C library say: a table of cases whose columns are written
// out, and for every pair of bytes in each encoding (and for characters of
// three and four bytes, and random bytes) digests of the column's text and
// of its cells, which each build must give. The column writes UTF-8 here,
// whatever the locale or the ANSI code page.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/format.h"
#include "listing/text_column.h"
#include "listing/text_widths.h"
#include "tests/listing/test_bytes.h"
#include "tests/listing/text_cases.h"

namespace {

using listing::TextEncoding;
using text_cases::columns;

// The pages of `bytes` by the column for `encoding`, in UTF-8.
std::string utf_8_pages(TextEncoding encoding, const std::vector<unsigned char>& bytes) {
    std::string error;
    const auto column = listing::TextColumn::open(encoding, error, sys::CharacterSet::utf_8);
    EXPECT_TRUE(column) << error;
    if (!column) {
        return {};
    }
    std::vector<char> room((bytes.size() + 255) / 256 * listing::TextColumn::max_page_size);
    const char* end = column->put_pages(room.data(), 0, bytes.data(), bytes.size(), 0);
    return std::string(room.data(), static_cast<std::size_t>(end - room.data()));
}

// Where the cells of a column go: "." for a byte not shown, " " for a
// space, and for each character shown as many "c" as it takes cells.
std::string cells(std::string_view column) {
    std::string map;
    for (std::size_t i = 0; i < column.size();) {
        const auto lead = static_cast<unsigned char>(column[i]);
        const std::size_t size = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        char32_t code = size == 1 ? lead : lead & (0x7f >> size);
        for (std::size_t k = 1; k < size && i + k < column.size(); ++k) {
            code = code << 6 | (static_cast<unsigned char>(column[i + k]) & 0x3f);
        }
        if (code == '.' || code == ' ' || code == '|') {
            map += static_cast<char>(code);
        } else {
            map.append(static_cast<std::size_t>(listing::text::text_width(code)), 'c');
        }
        i += size;
    }
    return map;
}

std::uint64_t digest(std::string_view text, std::uint64_t hash = 0xcbf29ce484222325u) {
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    }
    return hash;
}

// Every case of text_cases.h, in UTF-8 whatever the locale.
TEST(TextCells, CharactersInTheirCells) {
    for (const text_cases::Case& c : text_cases::all()) {
        const std::vector<unsigned char> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(columns(utf_8_pages(c.encoding, bytes)), c.columns) << c.name;
    }
}

// The bytes of every pair, each followed by a line feed; of every character
// of three bytes that `first` and `second` start (EUC-JP's after 0x8f, or
// UTF-8's), each followed by one; or random ones.
std::vector<unsigned char> every_pair() {
    std::vector<unsigned char> bytes;
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            bytes.insert(bytes.end(), {static_cast<unsigned char>(first),
                                       static_cast<unsigned char>(second), '\n'});
        }
    }
    return bytes;
}

std::vector<unsigned char> every_three(int first_low, int first_high, int low, int high) {
    std::vector<unsigned char> bytes;
    for (int first = first_low; first <= first_high; ++first) {
        for (int second = low; second <= high; ++second) {
            for (int third = low; third <= high; ++third) {
                bytes.insert(bytes.end(),
                             {static_cast<unsigned char>(first), static_cast<unsigned char>(second),
                              static_cast<unsigned char>(third), '\n'});
            }
        }
    }
    return bytes;
}

// UTF-8's characters of four bytes from `first` on, their last byte one of
// a few, each followed by a line feed.
std::vector<unsigned char> every_four(int first_low, int first_high) {
    std::vector<unsigned char> bytes;
    for (int first = first_low; first <= first_high; ++first) {
        for (int second = 0x80; second <= 0xbf; ++second) {
            for (int third = 0x80; third <= 0xbf; ++third) {
                for (const int fourth : {0x80, 0x9f, 0xa0, 0xbf}) {
                    bytes.insert(bytes.end(), {static_cast<unsigned char>(first),
                                               static_cast<unsigned char>(second),
                                               static_cast<unsigned char>(third),
                                               static_cast<unsigned char>(fourth), '\n'});
                }
            }
        }
    }
    return bytes;
}

struct Digests {
    std::uint64_t text;
    std::uint64_t cells;
};

Digests digests_of(TextEncoding encoding, const std::vector<unsigned char>& bytes) {
    Digests d{0xcbf29ce484222325u, 0xcbf29ce484222325u};
    for (const std::string& c : columns(utf_8_pages(encoding, bytes))) {
        d.text = digest(c, d.text);
        d.cells = digest(cells(c), d.cells);
    }
    return d;
}

// Digests written by the Linux build; the Windows build must give the same.
// Where the texts differ, the cells say whether the characters still line
// up.
TEST(TextCells, TheSameCellsAndCharactersForEveryPair) {
    const struct {
        const char* name;
        TextEncoding encoding;
        std::vector<unsigned char> bytes;
        Digests want;
    } parts[] = {
        {"Shift_JIS pairs",
         TextEncoding::shift_jis,
         every_pair(),
         {0x6e929bc75ea2625f, 0x58509cafcf38bf4f}},
        {"Shift_JIS random",
         TextEncoding::shift_jis,
         random_bytes(1 << 16, 25),
         {0x5006d55b74407e07, 0xeb94e917678a2164}},
        {"EUC-JP pairs",
         TextEncoding::euc_jp,
         every_pair(),
         {0x4048a9a3d4f559e5, 0x8f2fdd072e87e5be}},
        {"EUC-JP JIS X 0212",
         TextEncoding::euc_jp,
         every_three(0x8f, 0x8f, 0xa1, 0xfe),
         {0xa83f351e18a6c64, 0xe702b436e8fcb0a8}},
        {"EUC-JP random",
         TextEncoding::euc_jp,
         random_bytes(1 << 16, 26),
         {0x1f38399c1e3dba6b, 0xc66087511c405600}},
        {"UTF-8 pairs",
         TextEncoding::utf_8,
         every_pair(),
         {0x8f08c0f26c2bb0f7, 0xf9931cf9e89a40e9}},
        {"UTF-8 threes",
         TextEncoding::utf_8,
         every_three(0xe0, 0xef, 0x80, 0xbf),
         {0x185e431ce1866779, 0xb4de920706eba355}},
        {"UTF-8 fours",
         TextEncoding::utf_8,
         every_four(0xf0, 0xf7),
         {0xc1f0abcccb2c3093, 0xaf816d31f21bfed4}},
        {"UTF-8 random",
         TextEncoding::utf_8,
         random_bytes(1 << 16, 27),
         {0xc5b468016870e92c, 0xb1b638e64ac69c78}},
    };
    for (const auto& part : parts) {
        const Digests got = digests_of(part.encoding, part.bytes);
        EXPECT_EQ(got.text, part.want.text) << part.name << std::hex << ": text 0x" << got.text;
        EXPECT_EQ(got.cells, part.want.cells) << part.name << std::hex << ": cells 0x" << got.cells;
    }
}

}  // namespace
