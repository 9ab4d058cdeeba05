// The listing text format: file-name line, data lines, pages and the caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "listing/format.h"
#include "listing/format_variants.h"
#include "tests/listing/reference.h"
#include "tests/listing/variant_param.h"

namespace {

std::string data_line(std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    std::string line(listing::max_line_size, '\0');
    char* end = listing::put_line(line.data(), offset, bytes, count);
    line.resize(static_cast<std::size_t>(end - line.data()));
    return line;
}

TEST(FileNameLine, KeepsThePathExactlyAsGiven) {
    for (const std::string path : {"C:\\TEMP\\HELLO.BIN", "   ", " a b ",
                                   "/tmp/\xE6\x97\xA5\xE6\x9C\xAC.bin", "\"quoted\""}) {
        EXPECT_EQ(listing::file_name_line(path), "File name=" + path + "\r\n\r\n") << path;
    }
}

// Every byte value in every column, on full lines and on short last lines of
// every length: offset, cells, group mark, filling and character column.
TEST(DataLine, EveryByteValueInEveryColumnAndEveryLineLength) {
    for (std::size_t count = 1; count <= 16; ++count) {
        for (int first = 0; first < 256; ++first) {
            unsigned char bytes[16];
            for (std::size_t i = 0; i < 16; ++i) {
                bytes[i] = static_cast<unsigned char>(first + i);
            }
            const std::uint64_t offset = 16 * static_cast<std::uint64_t>(first);
            const std::string line = data_line(offset, bytes, count);
            ASSERT_EQ(line, reference::line(offset, bytes, count))
                << "count " << count << ", first byte " << first;
            // Full or short, the line is 80 characters with its marks at 8, 60 and 79.
            ASSERT_EQ(line.size(), 82u);
            EXPECT_EQ(line[7], '|');
            EXPECT_EQ(line[59], '|');
            EXPECT_EQ(line[78], '|');
        }
    }
}

TEST(DataLine, HexCellsAndCharacters) {
    struct Case {
        unsigned char byte;
        const char* cell;
        char glyph;
    };
    const Case cases[] = {
        {0, "00", '.'},   {10, "0A", '.'},  {13, "0D", '.'},  {31, "1F", '.'},
        {32, "20", ' '},  {65, "41", 'A'},  {126, "7E", '~'}, {127, "7F", '.'},
        {128, "80", '.'}, {171, "AB", '.'}, {255, "FF", '.'},
    };
    for (const Case& c : cases) {
        const unsigned char one[1] = {c.byte};
        const std::string line = data_line(0, one, 1);
        EXPECT_EQ(line.substr(8, 3), std::string(" ") + c.cell) << int(c.byte);
        EXPECT_EQ(line[61], c.glyph) << int(c.byte);
    }
}

// The filling of a short last line: cells, the group mark's two spaces when
// there is no 9th byte, and the character column.
TEST(DataLine, ShortLastLineFilling) {
    struct Case {
        std::size_t count;
        const char* text;
    };
    const unsigned char bytes[16] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h',
                                     'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'};
    const Case cases[] = {
        {1, "0000016| 61                                                | a                | "},
        {8, "0000016| 61 62 63 64 65 66 67 68                           | abcdefgh         | "},
        {9, "0000016| 61 62 63 64 65 66 67 68 - 69                      | abcdefghi        | "},
        {15, "0000016| 61 62 63 64 65 66 67 68 - 69 6A 6B 6C 6D 6E 6F    | abcdefghijklmno  | "},
        {16, "0000016| 61 62 63 64 65 66 67 68 - 69 6A 6B 6C 6D 6E 6F 70 | abcdefghijklmnop | "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(data_line(16, bytes, c.count), std::string(c.text) + "\r\n") << c.count;
    }
}

// Offsets of 10,000,000 and more keep all their digits; the rest of the line
// moves right unchanged.
TEST(DataLine, LongOffsets) {
    struct Case {
        std::uint64_t offset;
        const char* digits;
    };
    const Case cases[] = {
        {0, "0000000"},
        {9'999'999, "9999999"},
        {10'000'000, "10000000"},
        {99'999'999, "99999999"},
        {100'000'000, "100000000"},
        {2'147'483'648, "2147483648"},
        {4'294'967'296, "4294967296"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
    };
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i) {
        bytes[i] = static_cast<unsigned char>(0xF8 + i);
    }
    for (std::size_t count : {16u, 5u}) {
        const std::string rest = data_line(0, bytes, count).substr(7);
        for (const Case& c : cases) {
            const std::string line = data_line(c.offset, bytes, count);
            EXPECT_EQ(line, c.digits + rest) << c.offset;
        }
    }
    const unsigned char zeros[16] = {};
    const std::string line = data_line(10'000'000, zeros, 16);
    EXPECT_EQ(line.size(), 81u + 2u);
    EXPECT_EQ(line.substr(0, 9), "10000000|");
}

TEST(Page, HeaderRuleLinesAndEmptyLine) {
    std::vector<unsigned char> bytes(256);
    for (int i = 0; i < 256; ++i) {
        bytes[i] = static_cast<unsigned char>(255 - i);
    }
    for (std::size_t count : {1u, 15u, 16u, 17u, 200u, 255u, 256u}) {
        const std::vector<unsigned char> listed(bytes.begin(), bytes.begin() + count);
        for (std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{256}, std::uint64_t{9'999'872},
                                     std::uint64_t{4'294'967'040}}) {
            std::string text = "before";
            listing::append_page(text, offset, listed.data(), listed.size());
            ASSERT_EQ(text, "before" + reference::page(offset, listed))
                << count << " bytes at " << offset;
        }
    }
}

// The largest page: sixteen lines with 19-digit offsets fills the room that
// put_page() asks for exactly.
TEST(Page, LongestPageFitsItsRoom) {
    const std::vector<unsigned char> bytes(256, 'x');
    const std::uint64_t offset = std::numeric_limits<std::uint64_t>::max() - 255;
    std::string text(listing::max_page_size, '\0');
    char* end = listing::put_page(text.data(), offset, bytes.data(), bytes.size());
    EXPECT_EQ(static_cast<std::size_t>(end - text.data()), listing::max_page_size);
    EXPECT_EQ(text, reference::page(offset, bytes));
}

#ifndef NDEBUG
// More than a page would need more room than put_page() asks for; none is no
// page at all. Both are caught where assertions are compiled in.
TEST(PageDeathTest, NoBytesOrMoreThanAPageAreRefused) {
    const std::vector<unsigned char> bytes(257, 'x');
    std::string room(2 * listing::max_page_size, '\0');
    EXPECT_DEATH((void)listing::put_page(room.data(), 0, bytes.data(), bytes.size()), "count");
    EXPECT_DEATH((void)listing::put_page(room.data(), 0, bytes.data(), 0), "count");
}
#endif

TEST(Caption, PathListedAndLength) {
    struct Case {
        const char* path;
        std::int64_t listed;
        std::int64_t length;
        const char* caption;
    };
    const Case cases[] = {
        {"C:\\TEMP\\HELLO.BIN", 20, 20, "C:\\TEMP\\HELLO.BIN  20 / 20 Bytes - PLIM"},
        {"C:\\TEMP\\HELLO.BIN", 512, 600, "C:\\TEMP\\HELLO.BIN  512 / 600 Bytes - PLIM"},
        {"/a b/c", 4'294'967'596, 4'294'967'596, "/a b/c  4294967596 / 4294967596 Bytes - PLIM"},
        {"", 1'000'000, 10'000'000, "  1000000 / 10000000 Bytes - PLIM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(listing::caption_summary(c.path, c.listed, c.length), c.caption);
    }
}

}  // namespace

// Every implementation of full lines that this processor runs, the scalar
// one (the only one on other processors) included, writes exactly what the
// reference renderer writes; the others are skipped, saying why.
class Variants : public ::testing::TestWithParam<listing::BuiltVariant> {
  protected:
    void SetUp() override { SKIP_WHERE_IT_CANNOT_RUN(GetParam()); }
    void TearDown() override { listing::use_format_variant(listing::format_variants().front()); }

    // put_pages() by `variant`, into a buffer of exactly the room it asks
    // for, so that a write past it shows under the address sanitizer.
    static std::string pages(std::string_view variant, std::uint64_t offset,
                             const std::vector<unsigned char>& bytes) {
        EXPECT_TRUE(listing::use_format_variant(variant));
        const std::size_t pages = (bytes.size() + 255) / 256;
        std::vector<char> room(pages * listing::max_page_size);
        char* end = listing::put_pages(room.data(), offset, bytes.data(), bytes.size());
        return std::string(room.data(), end);
    }

    void expect_as_reference(std::uint64_t offset, const std::vector<unsigned char>& bytes) {
        ASSERT_EQ(pages(GetParam().name, offset, bytes), reference::pages(offset, bytes))
            << bytes.size() << " bytes at " << offset;
    }
};

TEST_P(Variants, RandomBytesOfEverySizeAndOffset) {
    std::mt19937_64 random(GetParam().name.size());
    std::vector<unsigned char> bytes(3000);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(random());
    }
    for (int round = 0; round < 2000; ++round) {
        const std::size_t size = 1 + random() % (round < 600 ? 600 : bytes.size());
        // Offsets of every digit count, and small ones that carry often.
        const std::uint64_t offset = round % 3 == 0   ? random() % 100'000
                                     : round % 3 == 1 ? random() >> (random() % 64)
                                                      : random();
        const std::vector<unsigned char> part(bytes.begin(), bytes.begin() + size);
        expect_as_reference(offset, part);
    }
}

// Every byte value in every column, offsets where the last three digits
// carry over within a page and where the offset gains a digit, and the
// largest offsets.
TEST_P(Variants, EdgeCases) {
    std::vector<unsigned char> all(256 * 17);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<unsigned char>(i + i / 256);
    }
    std::vector<std::uint64_t> offsets = {0, 1, 15, 16, 255, 256, 744, 984, 992, 999, 1000};
    for (std::uint64_t power = 10'000; power <= 10'000'000'000'000'000'000u; power *= 10) {
        for (const std::uint64_t before : {1u, 16u, 256u, 4096u}) {
            offsets.push_back(power - before);
        }
        if (power > std::numeric_limits<std::uint64_t>::max() / 10) {
            break;
        }
    }
    offsets.push_back(std::numeric_limits<std::int64_t>::max() - 4095);
    offsets.push_back(std::numeric_limits<std::uint64_t>::max() - (all.size() - 1));
    for (const std::uint64_t offset : offsets) {
        expect_as_reference(offset, all);
        for (const std::size_t size : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 255u, 256u, 257u}) {
            expect_as_reference(offset,
                                std::vector<unsigned char>(all.begin(), all.begin() + size));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Each, Variants, ::testing::ValuesIn(listing::built_format_variants()),
                         variant_name);

TEST(VariantNames, FastestFirstScalarLastAndUnknownRefused) {
    const std::vector<std::string_view> names = listing::format_variants();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "scalar");
    EXPECT_EQ(listing::format_variant(), names.front());
    EXPECT_FALSE(listing::use_format_variant("none such"));
    EXPECT_EQ(listing::format_variant(), names.front());
    EXPECT_TRUE(listing::use_format_variant("scalar"));
    EXPECT_EQ(listing::format_variant(), "scalar");
    EXPECT_TRUE(listing::use_format_variant(names.front()));
}
