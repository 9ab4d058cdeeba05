// Reading a listing back: the bytes of every listing the format writes, in
// pieces of any size; each kind of refusal, naming its line; the character
// column that disagrees with its cells.
#include "listing/parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "listing/format.h"
#include "listing/parse_lines.h"
#include "listing/parse_variants.h"
#include "tests/listing/parse_in_pieces.h"
#include "tests/listing/reference.h"
#include "tests/listing/test_bytes.h"
#include "tests/listing/variant_param.h"

namespace {

// Parses `text` as a reader would, handing it over `piece` characters at a
// time after what the last call left unread.
Parsed parse(std::string_view text, std::size_t piece = 1 << 16) {
    return parse_in_pieces(
        text, piece, [piece](std::string_view pending, std::size_t read, bool, bool) {
            EXPECT_LE(pending.size() - read, listing::ListingParser::max_pending + piece);
        });
}

// What plim-dump writes: the file-name line, the pages and one more CR LF.
std::string listing_of(const std::vector<unsigned char>& bytes, std::uint64_t offset = 0,
                       std::string_view path = "/tmp/some file") {
    return listing::file_name_line(path) + reference::pages(offset, bytes) + "\r\n";
}

TEST(ListingParser, EverySizeInPiecesOfEverySize) {
    for (const std::size_t size : {0, 1, 8, 9, 15, 16, 17, 255, 256, 257, 600, 4096, 70001}) {
        const auto bytes = random_bytes(size, static_cast<unsigned>(size));
        const std::string text = listing_of(bytes);
        for (const std::size_t piece : {1, 2, 3, 81, 82, 1000, 1 << 16}) {
            const Parsed p = parse(text, piece);
            ASSERT_FALSE(p.error) << size << " bytes in pieces of " << piece << ": line "
                                  << p.error->line << ": " << p.error->what;
            EXPECT_TRUE(p.done);
            EXPECT_TRUE(p.bytes == bytes) << size << " bytes in pieces of " << piece;
            EXPECT_TRUE(p.disagreeing.empty());
        }
    }
}

// Offsets of every width, up to the largest a file can have, and a start
// anywhere (plim-dump --skip).
TEST(ListingParser, AnyStartingOffset) {
    const auto bytes = random_bytes(700, 3);
    for (const std::uint64_t offset :
         {std::uint64_t{1}, std::uint64_t{255}, std::uint64_t{9'999'990},
          std::uint64_t{999'999'999}, std::uint64_t{9'223'372'036'854'775'807u - 700}}) {
        const Parsed p = parse(listing_of(bytes, offset), 100);
        ASSERT_FALSE(p.error) << offset << ": line " << p.error->line << ": " << p.error->what;
        EXPECT_TRUE(p.bytes == bytes) << offset;
    }
}

// The window's listing of a file that grew after its last page: the next
// page starts where the last one ended, after a short line, and pages of
// fewer than 16 lines end anywhere.
TEST(ListingParser, PagesAsTheWindowAppendsThem) {
    const auto bytes = random_bytes(1000, 5);
    std::string text = listing::file_name_line("C:\\TEMP\\HELLO.BIN");
    std::size_t done = 0;
    for (const std::size_t page : {20, 256, 16, 1, 256, 200, 251}) {
        text += reference::page(done, {bytes.begin() + done, bytes.begin() + done + page});
        done += page;
    }
    ASSERT_EQ(done, bytes.size());
    const Parsed p = parse(text + "\r\n", 77);
    ASSERT_FALSE(p.error) << "line " << p.error->line << ": " << p.error->what;
    EXPECT_TRUE(p.bytes == bytes);
}

// The path may hold any bytes but CR LF CR LF: another character set, a
// lone line feed (which starts a line of its own for the line numbers).
TEST(ListingParser, AnyPathInTheFileNameLine) {
    const std::vector<unsigned char> bytes = {'a', 'b'};
    const std::string paths[] = {"",       "\x83\x74\x83\x40\x83\x43\x83\x8B.bin",
                                 "a\nb",   "a\rb",
                                 "a\r\nb", std::string(100000, 'x')};
    for (const std::string& path : paths) {
        const std::string text = listing_of(bytes, 0, path);
        const Parsed p = parse(text, 3);
        ASSERT_FALSE(p.error) << p.error->what;
        EXPECT_TRUE(p.bytes == bytes);
    }
    // The line numbers count the path's line feeds.
    std::string text = listing_of(bytes, 0, "a\nb");
    text.replace(text.find("| 61 62"), 2, "|x");
    const Parsed p = parse(text);
    ASSERT_TRUE(p.error);
    EXPECT_EQ(p.error->line, 6u);
}

// An edited character column warns and the bytes follow the cells, on full
// and short lines, in pages read whole or line by line.
TEST(ListingParser, CharacterColumnThatDisagrees) {
    std::vector<unsigned char> bytes(40);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>('A' + i % 26);
    }
    std::string text = listing_of(bytes);
    const auto lines = reference::lines(text);
    ASSERT_EQ(lines[4].substr(61, 16), "ABCDEFGHIJKLMNOP");
    ASSERT_EQ(lines[6].substr(61, 16), "GHIJKLMN        ");
    text.replace(text.find("ABCDEFGHIJKLMNOP"), 16, "ABCDEFGH\xE3\x81\x82JKLMNOP");
    text.replace(text.find("GHIJKLMN        "), 16, "GHIJKLMN       x");
    const Parsed p = parse(text);
    ASSERT_FALSE(p.error) << "line " << p.error->line << ": " << p.error->what;
    EXPECT_TRUE(p.bytes == bytes);
    EXPECT_EQ(p.disagreeing, (std::vector<std::uint64_t>{5, 7}));
}

// Each kind of refusal, on a listing of 40 bytes at offset 0 (lines 5 to 7
// are its data lines, the last of them 8 bytes long).
TEST(ListingParser, Refusals) {
    std::vector<unsigned char> bytes(40);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(i * 7);
    }
    const std::string good = listing_of(bytes, 0, "f");
    const auto lines = reference::lines(good);
    ASSERT_EQ(lines.size(), 9u);
    const std::string data5 = lines[4] + "\r\n";
    const std::string data7 = lines[6] + "\r\n";
    // `lines` with line `n` (from 1) replaced by `text` (which brings its own
    // line end, if any).
    const auto with_line = [&](std::size_t n, const std::string& text) {
        std::string result;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            result += i + 1 == n ? text : lines[i] + "\r\n";
        }
        return result;
    };
    const auto edit = [&](std::size_t n, std::size_t at, std::size_t size, std::string by) {
        std::string line = lines[n - 1];
        return with_line(n, line.replace(at, size, by) + "\r\n");
    };
    std::string lf_alone = good;
    lf_alone.erase(lf_alone.find(data5) + data5.size() - 2, 1);
    const auto many = random_bytes(17 * 16, 9);
    std::string seventeen = listing_of({many.begin(), many.begin() + 256});
    seventeen.insert(seventeen.size() - 4, reference::line(256, many.data() + 256, 16));
    const struct {
        const char* name;
        std::string text;
        std::uint64_t line;
        std::string what;
    } cases[] = {
        {"empty", "", 1, "the listing is empty: expected \"File name=\""},
        {"not a listing", "hello\r\n", 1, "expected \"File name=\""},
        {"name line unended", "File name=f\r\n", 1, "the listing ends in its file-name line"},
        {"no header", with_line(3, "header\r\n"), 3, "expected the column header line"},
        {"header changed", edit(3, 10, 1, "9"), 3, "expected the column header line"},
        {"no rule", edit(4, 0, 1, "="), 4, "expected the rule line"},
        {"page without lines", with_line(5, "\r\n"), 5, "expected a data line"},
        {"offset not decimal", edit(5, 0, 7, "000000A"), 5, "expected the offset"},
        {"offset too short", edit(5, 0, 7, "000000"), 5, "expected the offset"},
        {"offset zero-padded", edit(6, 0, 7, "00000016"), 6, "leading zero"},
        {"offset out of step", edit(6, 0, 7, "0000032"), 6,
         "the offset 0000032 does not follow on from the line before, which ends at 0000016"},
        {"offset past any file", edit(5, 0, 7, "99999999999999999999"), 5, "larger than any"},
        {"lower-case cell", edit(5, 8, 3, " 0e"), 5, "cell 1 is not a space and two"},
        {"cell without its space", edit(5, 11, 3, "-07"), 5, "cell 2 is not"},
        {"group mark missing", edit(5, 32, 2, "  "), 5, "expected the group mark"},
        {"group mark dropped", edit(5, 32, 2, ""), 5, "expected the group mark"},
        {"short line lacks filling", edit(7, 40, 10, ""), 7, "only spaces after its last cell"},
        {"short line with a stray cell", edit(7, 50, 3, " 41"), 7, "only spaces"},
        {"no mark after the cells", edit(5, 58, 3, " / "), 5, "expected \" | \" after the cells"},
        {"no mark at the end", edit(5, 77, 3, " |"), 5, "expected \" | \" at the end"},
        {"line feed alone", lf_alone, 5, "a line feed without a carriage return"},
        {"line far too long", with_line(5, std::string(300, ' ') + "\r\n"), 5, "too long"},
        {"short line not last", with_line(7, data7 + reference::line(40, bytes.data(), 4)), 8,
         "only the last line of a page holds fewer than 16 bytes"},
        {"seventeen lines", seventeen, 21, "a page holds at most 16 data lines"},
        {"no final empty line", good.substr(0, good.size() - 2), 9,
         "ends without its final empty line"},
        {"cut inside a page", good.substr(0, good.find(data7)), 7, "ends inside a page"},
        {"cut inside a line", good.substr(0, good.find(data7) + 20), 7,
         "ends inside this line: it has no CR LF"},
        {"text after the end", good + "\r\n", 10, "expected nothing after"},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {std::size_t{5}, std::size_t{1} << 16}) {
            const Parsed p = parse(c.text, piece);
            ASSERT_TRUE(p.error) << c.name;
            EXPECT_EQ(p.error->line, c.line) << c.name << ": " << p.error->what;
            EXPECT_NE(p.error->what.find(c.what), std::string::npos)
                << c.name << ": " << p.error->what;
            EXPECT_FALSE(p.done) << c.name;
        }
    }
}

// Every implementation of the full lines and pages that this processor
// runs reads exactly what the scalar one reads: the same lines and pages,
// the same bytes, stopping at the same place, on listings as written and on
// every listing that differs from one in a single character. The others
// are skipped, saying why.
class ParseVariants : public ::testing::TestWithParam<listing::BuiltVariant> {
  protected:
    void SetUp() override { SKIP_WHERE_IT_CANNOT_RUN(GetParam()); }
    void TearDown() override { listing::use_parse_variant(listing::parse_variants().front()); }

    struct Read {
        std::size_t count;
        std::vector<unsigned char> bytes;
        bool operator==(const Read&) const = default;
    };

    // What `variant` reads of `text` as full lines or full pages from `offset`:
    // from a copy of exactly its size, into room for exactly the most that it
    // may read, so that a read or a write past either shows under the
    // address sanitizer.
    static Read read(std::string_view variant, bool pages, std::string_view text,
                     std::uint64_t offset) {
        EXPECT_TRUE(listing::use_parse_variant(variant));
        const std::vector<char> exact(text.begin(), text.end());
        const std::size_t most = text.size() / (pages ? 1476 : 82) + 1;
        std::vector<unsigned char> bytes(most * (pages ? 256 : 16));
        const std::size_t count = pages
                                      ? listing::detail::chosen_read_full_pages()(
                                            exact.data(), exact.size(), offset, bytes.data(), most)
                                      : listing::detail::chosen_read_full_lines()(
                                            exact.data(), exact.size(), offset, bytes.data(), most);
        bytes.resize(count * (pages ? 256 : 16));
        return {count, bytes};
    }

    void expect_as_scalar(bool pages, std::string_view text, std::uint64_t offset,
                          const std::string& what) {
        const Read scalar = read("scalar", pages, text, offset);
        const Read got = read(GetParam().name, pages, text, offset);
        ASSERT_EQ(got.count, scalar.count) << what;
        ASSERT_TRUE(got.bytes == scalar.bytes) << what;
    }
};

// Offsets of every count of digits, where the last three digits carry over
// within a page and where the offset gains a digit, and the largest.
TEST_P(ParseVariants, ListingsAsWritten) {
    std::vector<unsigned char> all(256 * 9);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<unsigned char>(i * 7 + i / 256);
    }
    std::vector<std::uint64_t> offsets = {0, 16, 256, 744, 992, 4000, 9'999'744};
    for (std::uint64_t power = 100'000'000; power <= 1'000'000'000'000'000'000u; power *= 10) {
        offsets.push_back(power - 1024);
        offsets.push_back(power - 5);
    }
    offsets.push_back(9'223'372'036'854'775'807u - all.size());
    for (const std::uint64_t offset : offsets) {
        const std::string pages = reference::pages(offset, all);
        const Read got = read(GetParam().name, true, pages, offset);
        // All pages are read but one that crosses a power of ten and those
        // after it.
        if (listing::offset_digits(offset) == listing::offset_digits(offset + all.size() - 1)) {
            EXPECT_EQ(got.count, 9u) << offset;
            EXPECT_TRUE(got.bytes == all) << offset;
        }
        expect_as_scalar(true, pages, offset, "pages at " + std::to_string(offset));
        // The lines of the first page, after its header and rule line.
        const std::string lines = pages.substr(162, pages.find("\r\n\r\n") + 2 - 162);
        expect_as_scalar(false, lines, offset, "lines at " + std::to_string(offset));
        // Cut anywhere in the last line.
        for (std::size_t cut = lines.size() - 83; cut < lines.size(); cut += 7) {
            expect_as_scalar(false, lines.substr(0, cut), offset, "cut at " + std::to_string(cut));
        }
    }
}

// Each character of two pages, of a line's cells, marks and characters and
// of the header and the rule line, changed in a few ways: nothing that
// differs from what the format writes is read as if it did not.
TEST_P(ParseVariants, EveryOneCharacterChange) {
    std::mt19937 random(7);
    std::vector<unsigned char> bytes(512);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(random());
    }
    // Printable bytes, so that the character column shows them, and one
    // line of the digits' neighbours.
    for (std::size_t i = 0; i < 16; ++i) {
        bytes[32 + i] = static_cast<unsigned char>("09AF:@GF/0af 9~\x7f"[i]);
    }
    const std::uint64_t offset = 992;  // the last three digits carry over
    const std::string pages = reference::pages(offset, bytes);
    const char replacements[] = {'0', '9', 'A', 'F', 'a', ' ', '|', '-', '.', '\r', '@', 'G'};
    for (std::size_t at = 0; at < pages.size(); ++at) {
        for (const char by : replacements) {
            if (pages[at] == by) {
                continue;
            }
            std::string changed = pages;
            changed[at] = by;
            std::string what = "changed to ";
            what += by;
            what += " at " + std::to_string(at);
            expect_as_scalar(true, changed, offset, what);
            const std::string lines = changed.substr(162, 16 * 82);
            expect_as_scalar(false, lines, offset, what);
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Each, ParseVariants, ::testing::ValuesIn(listing::built_parse_variants()),
                         variant_name);

TEST(ParseVariantNames, FastestFirstScalarLastAndUnknownRefused) {
    const std::vector<std::string_view> names = listing::parse_variants();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "scalar");
    EXPECT_EQ(listing::parse_variant(), names.front());
    EXPECT_FALSE(listing::use_parse_variant("none such"));
    EXPECT_EQ(listing::parse_variant(), names.front());
    EXPECT_TRUE(listing::use_parse_variant("scalar"));
    EXPECT_EQ(listing::parse_variant(), "scalar");
    EXPECT_TRUE(listing::use_parse_variant(names.front()));
}

}  // namespace
