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

namespace {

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

// The character columns of the data lines of `text`, each with its end mark
// (" | ", or "| " after a character that overhangs the last cell).
std::vector<std::string> columns(const std::string& text) {
    std::vector<std::string> result;
    for (const std::string& line : reference::lines(text)) {
        if (line.size() > 61 && line[0] >= '0' && line[0] <= '9') {
            result.push_back(line.substr(61));
        }
    }
    return result;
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

// A column of `text`, which takes `cells` cells, filled to 16 and closed.
std::string column(const std::string& text, std::size_t cells) {
    return text + std::string(16 - cells, ' ') + " | ";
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

TEST(TextColumn, CharactersInTheirCells) {
    const InLocale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok());
    using listing::TextEncoding;
    const struct {
        const char* name;
        TextEncoding encoding;
        std::string bytes;
        std::vector<std::string> columns;
    } cases[] = {
        // 日本語 in two bytes each, full width; ｱ in one byte, half width.
        {"Shift_JIS",
         TextEncoding::shift_jis,
         "A\x93\xfa\x96\x7b\x8c\xea\xb1\\~",
         {column("A日本語ｱ\\~", 10)}},
        // 日本 in two bytes each; ｱ in two bytes (SS2), half width; 丂 in three.
        {"EUC-JP", TextEncoding::euc_jp, "\xc6\xfc\xcb\xdc\x8e\xb1z", {column("日本ｱ z", 7)}},
        {"EUC-JP JIS X 0212", TextEncoding::euc_jp, "\x8f\xb0\xa1!", {column("丂 !", 4)}},
        // 日 in three bytes, é in two, 😀 in four, all followed by spaces.
        {"UTF-8",
         TextEncoding::utf_8,
         "\xe6\x97\xa5\xc3\xa9\xf0\x9f\x98\x80x",
         {column("日 é 😀  x", 10)}},
        // A line feed, a lone trail byte, a lead byte with no trail, an
        // overlong form, a surrogate, DEL, a C1 control (U+0085): all ".". In Shift_JIS and EUC-JP
        // an undefined byte, and a lead byte whose trail byte cannot follow
        // it, which then counts on its own.
        {"UTF-8 invalid",
         TextEncoding::utf_8,
         "\n\x80\xc3z\xc0\x80\xed\xa0\x80\x7f\xc2\x85",
         {column("...z........", 12)}},
        {"Shift_JIS invalid",
         TextEncoding::shift_jis,
         "\x80\xa0\x81\x20\xfd\xff\x85\x40",
         {column("... ...@", 8)}},
        {"EUC-JP invalid", TextEncoding::euc_jp, "\xa1z\x8e\xe0", {column(".z..", 4)}},
    };
    for (const auto& c : cases) {
        const auto bytes = bytes_of(c.bytes);
        const std::string text = text_pages(c.encoding, bytes);
        EXPECT_EQ(columns(text), c.columns) << c.name;
        expect_ascii_listing_apart_from_the_column(text, bytes);
    }
}

// A character that runs past the end of a line stands on the line where it
// starts; the next line has spaces for its remaining cells, on the next
// page too. One that the end of the bytes cuts is ".".
TEST(TextColumn, CharactersCutByALineEndOrTheEnd) {
    const InLocale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok());
    using listing::TextEncoding;
    const std::string fifteen(15, 'a');
    const std::string fourteen(14, 'a');
    const struct {
        const char* name;
        TextEncoding encoding;
        std::string bytes;
        std::vector<std::string> columns;
    } cases[] = {
        // 漢 from the 16th cell: its second half takes the space before "|".
        {"Shift_JIS in the last cell",
         TextEncoding::shift_jis,
         fifteen + "\x8a\xbf"
                   "b",
         {fifteen + "漢| ", column(" b", 2)}},
        // 日 in cells 15 and 16, its third byte on the next line.
        {"UTF-8 of three from cell 15",
         TextEncoding::utf_8,
         fourteen + "\xe6\x97\xa5"
                    "b",
         {fourteen + "日 | ", column(" b", 2)}},
        {"UTF-8 of three from cell 16",
         TextEncoding::utf_8,
         fifteen + "\xe6\x97\xa5"
                   "b",
         {fifteen + "日| ", column("  b", 3)}},
        {"UTF-8 of four from cell 15",
         TextEncoding::utf_8,
         fourteen + "\xf0\x9f\x98\x80"
                    "b",
         {fourteen + "😀 | ", column("  b", 3)}},
        {"cut by the end", TextEncoding::shift_jis, "a\x8a", {column("a.", 2)}},
        {"cut by the end, UTF-8",
         TextEncoding::utf_8,
         fourteen + "\xe6\x97",
         {column(fourteen + "..", 16)}},
    };
    for (const auto& c : cases) {
        const auto bytes = bytes_of(c.bytes);
        const std::string text = text_pages(c.encoding, bytes);
        EXPECT_EQ(columns(text), c.columns) << c.name;
        expect_ascii_listing_apart_from_the_column(text, bytes);
    }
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
