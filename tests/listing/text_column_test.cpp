// The character column in Shift_JIS, EUC-JP and UTF-8: characters where
// their bytes stand, as wide as their cells, cut by a line's end or by the
// end of the bytes, invalid sequences as "."; only the column differs from
// the ASCII listing.
#include "listing/text_column.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "listing/format.h"
#include "tests/listing/reference.h"
#include "tests/listing/test_bytes.h"
#include "tests/listing/text_cases.h"

namespace {

using text_cases::column;
using text_cases::columns;

// Runs the test in the locale `name` (this thread only) and back.
class InLocale {
  public:
    explicit InLocale(const char* name) : locale_(::newlocale(LC_ALL_MASK, name, nullptr)) {
        if (locale_ != nullptr) {
            old_ = ::uselocale(locale_);
        }
    }
    ~InLocale() {
        if (locale_ != nullptr) {
            ::uselocale(old_);
            ::freelocale(locale_);
        }
    }
    bool ok() const { return locale_ != nullptr; }

  private:
    locale_t locale_;
    locale_t old_ = nullptr;
};

std::vector<unsigned char> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// The pages by a column for `encoding`, `after` more bytes following.
std::string text_pages(listing::TextEncoding encoding, const std::vector<unsigned char>& bytes,
                       std::uint64_t offset = 0, std::size_t after = 0) {
    std::string error;
    const auto column = listing::TextColumn::open(encoding, error);
    EXPECT_TRUE(column) << error;
    if (!column) {
        return {};
    }
    // From a copy of exactly the bytes, into exactly the room promised.
    const std::vector<unsigned char> exact(bytes.begin(), bytes.end());
    const std::size_t count = exact.size() - after;
    std::vector<char> room((count + 255) / 256 * listing::TextColumn::max_page_size);
    const char* end = column->put_pages(room.data(), offset, exact.data(), count, after);
    return std::string(room.data(), static_cast<std::size_t>(end - room.data()));
}

// Everything but the character column is what the ASCII listing has.
void expect_ascii_listing_apart_from_the_column(const std::string& text,
                                                const std::vector<unsigned char>& bytes,
                                                std::uint64_t offset = 0) {
    const auto got = reference::lines(text);
    const auto want = reference::lines(reference::pages(offset, bytes));
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const bool data = want[i].size() > 61 && want[i][7] == '|';
        EXPECT_EQ(got[i].substr(0, data ? 61 : std::string::npos),
                  want[i].substr(0, data ? 61 : std::string::npos))
            << "line " << i;
    }
}

TEST(TextColumn, EncodingNames) {
    EXPECT_EQ(listing::text_encoding("ascii"), listing::TextEncoding::ascii);
    EXPECT_EQ(listing::text_encoding("shift_jis"), listing::TextEncoding::shift_jis);
    EXPECT_EQ(listing::text_encoding("EUC-JP"), listing::TextEncoding::euc_jp);
    EXPECT_EQ(listing::text_encoding("utf-8"), listing::TextEncoding::utf_8);
    EXPECT_FALSE(listing::text_encoding("utf8"));
    EXPECT_FALSE(listing::text_encoding("latin1"));
    EXPECT_FALSE(listing::text_encoding(""));
}

// Every case of text_cases.h in a UTF-8 locale, everything but the column
// as the ASCII listing has it.
TEST(TextColumn, CharactersInTheirCells) {
    const InLocale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok());
    for (const text_cases::Case& c : text_cases::all()) {
        const auto bytes = bytes_of(c.bytes);
        const std::string text = text_pages(c.encoding, bytes);
        EXPECT_EQ(text_cases::columns(text), c.columns) << c.name;
        expect_ascii_listing_apart_from_the_column(text, bytes);
    }
}

// A character that runs past the end of a line stands on the line where it
// starts; the next line has spaces for its remaining cells, on the next
// page too, and across two calls.
TEST(TextColumn, CharactersAcrossAPageAndTwoCalls) {
    const InLocale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok());
    using listing::TextEncoding;
    const std::string fifteen(15, 'a');
    // Across a page and across two calls, as plim-dump reads in blocks.
    std::string page(255, 'a');
    const auto bytes = bytes_of(page + "\x8a\xbf" + std::string(15, 'b'));
    const std::string whole = text_pages(TextEncoding::shift_jis, bytes);
    const auto cols = columns(whole);
    ASSERT_EQ(cols.size(), 17u);
    EXPECT_EQ(cols[15], fifteen + "漢| ");
    EXPECT_EQ(cols[16], column(" " + std::string(15, 'b'), 16));
    expect_ascii_listing_apart_from_the_column(whole, bytes);

    std::string error;
    const auto column = listing::TextColumn::open(TextEncoding::shift_jis, error);
    ASSERT_TRUE(column) << error;
    std::string text(2 * listing::TextColumn::max_page_size, '\0');
    char* end = column->put_pages(text.data(), 0, bytes.data(), 256, bytes.size() - 256);
    end = column->put_pages(end, 256, bytes.data() + 256, bytes.size() - 256, 0);
    text.resize(static_cast<std::size_t>(end - text.data()));
    EXPECT_EQ(text, whole);
}

// A column that lists the bytes after those that another listed, from the
// other's carry, writes what one column writes for all of them: for a
// character shown and one not shown, of each length, across the line where
// the first column stops.
TEST(TextColumn, CarriedFromOneColumnToAnother) {
    const InLocale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok());
    using listing::TextEncoding;
    struct Carried {
        TextEncoding encoding;
        std::string ending;  // the last byte of the first page, and what follows
        listing::TextColumn::Carry carry;
    };
    const Carried cases[] = {
        {TextEncoding::shift_jis, "\x8a\xbf", {1, false}},
        {TextEncoding::shift_jis, "\x81\x81\x81\x81\x81", {1, false}},
        {TextEncoding::euc_jp, "\x8f\xb0\xa1", {2, false}},
        {TextEncoding::euc_jp, "\xc6\xfc", {1, false}},
        {TextEncoding::utf_8, "\xf0\x9f\x98\x80", {3, false}},
        {TextEncoding::utf_8, "\xe2\x80\x8b", {2, true}},  // a zero-width space
        {TextEncoding::utf_8, "\xc2\x80", {1, true}},      // a control character
    };
    for (const Carried& c : cases) {
        const auto bytes = bytes_of(std::string(255, 'a') + c.ending + std::string(40, 'b'));
        const std::string whole = text_pages(c.encoding, bytes);
        std::string error;
        const auto first = listing::TextColumn::open(c.encoding, error);
        const auto second = listing::TextColumn::open(c.encoding, error);
        ASSERT_TRUE(first && second) << error;
        std::string text(2 * listing::TextColumn::max_page_size, '\0');
        char* end = first->put_pages(text.data(), 0, bytes.data(), 256, bytes.size() - 256);
        EXPECT_EQ(first->carry(), c.carry) << c.ending;
        second->set_carry(first->carry());
        end = second->put_pages(end, 256, bytes.data() + 256, bytes.size() - 256, 0);
        text.resize(static_cast<std::size_t>(end - text.data()));
        EXPECT_EQ(text, whole) << c.ending;
    }
}

// Under the C locale only ASCII shows; every other character is a "." for
// each of its bytes.
TEST(TextColumn, CLocaleShowsOnlyAscii) {
    const InLocale c("C");
    ASSERT_TRUE(c.ok());
    std::string error;
    EXPECT_TRUE(listing::TextColumn::open(listing::TextEncoding::utf_8, error)->ascii_only());
    EXPECT_FALSE(
        listing::TextColumn::open(listing::TextEncoding::utf_8, error, sys::CharacterSet::utf_8)
            ->ascii_only());
    const auto bytes = bytes_of(
        "A\x93\xfa\x96\x7b"
        "B");
    EXPECT_EQ(columns(text_pages(listing::TextEncoding::shift_jis, bytes)),
              std::vector<std::string>{column("A....B", 6)});
    // A character cut by the line's end: a "." for each byte, on both lines.
    const auto cut = bytes_of(std::string(15, 'a') +
                              "\x93\xfa"
                              "B");
    EXPECT_EQ(columns(text_pages(listing::TextEncoding::shift_jis, cut)),
              (std::vector<std::string>{std::string(15, 'a') + ". | ", column(".B", 2)}));
    const InLocale utf8("C.UTF-8");
    EXPECT_FALSE(listing::TextColumn::open(listing::TextEncoding::utf_8, error)->ascii_only());
}

}  // namespace
