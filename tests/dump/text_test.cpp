// plim-dump --text: the character column in the locale's character set, the
// same across its blocks as in one piece; only ASCII under the C locale.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "listing/format.h"
#include "listing/text_column.h"
#include "tests/dump/run_dump.h"
#include "tests/listing/temp_dir.h"

namespace {

class TextTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()) << std::strerror(errno); }

    DumpRun run(const std::vector<std::string>& args, const char* locale) {
        DumpCall call;
        call.args = args;
        call.locale = locale;
        return run_dump(dir, call);
    }

    TempDir dir;
};

std::vector<unsigned char> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// Shift_JIS text of every kind: ASCII, kanji, kana of both widths, and
// bytes that are no text, in random order, so that characters fall across
// lines, pages and plim-dump's blocks.
std::vector<unsigned char> mixed_shift_jis(std::size_t size) {
    const std::string pieces[] = {"a",    "Z ",       "\x93\xfa", "\x96\x7b", "\x82\xa0", "\xb1",
                                  "\xdf", "\x81\x40", "\x80",     "\xff",     "\n",       "\x8a"};
    std::mt19937 generator(8);
    std::vector<unsigned char> bytes;
    while (bytes.size() < size) {
        const std::string& piece = pieces[generator() % std::size(pieces)];
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    bytes.resize(size);
    return bytes;
}

TEST_F(TextTest, JapaneseTextInTheLocalesCharacterSet) {
    const std::string path = dir.write("text", bytes_of("A\x93\xfa\x96\x7b\x8c\xea\xb1!"));
    const DumpRun r = run({"--text=shift_jis", path}, "C.UTF-8");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("| 41 93 FA 96 7B 8C EA B1 - 21"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("| A日本語ｱ!        | \r\n"), std::string::npos) << r.out;

    const std::string utf8 = dir.write("utf8", bytes_of("\xe6\x97\xa5\xe6\x9c\xac"));
    const DumpRun u = run({"--text", "utf-8", utf8}, "C.UTF-8");
    EXPECT_EQ(u.status, 0) << u.err;
    EXPECT_NE(u.out.find("| 日 本            | \r\n"), std::string::npos) << u.out;

    const std::string euc = dir.write("euc", bytes_of("\xc6\xfc\xcb\xdc"));
    const DumpRun e = run({"--text=euc-jp", euc}, "C.UTF-8");
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_NE(e.out.find("| 日本             | \r\n"), std::string::npos) << e.out;
}

// Under the C locale every character beyond ASCII is a "." for each of its
// bytes, and a warning says why; the listing is written all the same.
TEST_F(TextTest, CLocaleShowsOnlyAsciiAndSaysSo) {
    const std::string path = dir.write("text", bytes_of("A\x93\xfa\x96\x7b!"));
    const DumpRun r = run({"--text=shift_jis", path}, "C");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("| A....!           | \r\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err,
              "plim-dump: warning: the locale's character set is ASCII alone, so every other "
              "character shows as \".\" (a UTF-8 locale shows them: LC_ALL=C.UTF-8)\n");
}

// What plim-dump writes block by block, holding back a page for the
// characters that run past it, is what the column writes in one piece; from
// a start that is not a page's too. --text=ascii is the listing itself.
TEST_F(TextTest, SameAcrossBlocksAsInOnePiece) {
    // 2.5 MB, with a kanji across every 64 KiB from the start and from the
    // skip below: across every block boundary of any block size up to 1 MiB.
    auto bytes = mixed_shift_jis(2'500'000);
    for (const std::size_t from : {std::size_t{0}, std::size_t{1001}}) {
        for (std::size_t at = from + 65536; at < bytes.size(); at += 65536) {
            bytes[at - 1] = 0x93;
            bytes[at] = 0xfa;
        }
    }
    const std::string path = dir.write("mixed", bytes);
    for (const std::size_t skip : {std::size_t{0}, std::size_t{1001}}) {
        const DumpRun r = run({"--text=shift_jis", "-s", std::to_string(skip), path}, "C.UTF-8");
        ASSERT_EQ(r.status, 0) << r.err;

        ::locale_t utf8 = ::newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
        ASSERT_NE(utf8, nullptr);
        const ::locale_t old = ::uselocale(utf8);
        std::string error;
        const auto column = listing::TextColumn::open(listing::TextEncoding::shift_jis, error);
        ASSERT_TRUE(column) << error;
        const std::size_t count = bytes.size() - skip;
        std::string expected(((count + 255) / 256) * listing::TextColumn::max_page_size, '\0');
        char* end = column->put_pages(expected.data(), skip, bytes.data() + skip, count, 0);
        ::uselocale(old);
        ::freelocale(utf8);
        expected.resize(static_cast<std::size_t>(end - expected.data()));
        expected = listing::file_name_line(path) + expected + "\r\n";
        ASSERT_EQ(r.out.size(), expected.size()) << skip;
        EXPECT_TRUE(r.out == expected) << skip;
    }
    const DumpRun ascii = run({"--text=ascii", path}, "C.UTF-8");
    EXPECT_EQ(ascii.status, 0);
    EXPECT_TRUE(ascii.out == run({path}, "C").out);
}

// The column that plim-dump writes is the same whichever instruction sets
// the processor lends it (each processor's variant, as PLIM_CPU_LIMIT caps
// them): the AVX-512 code where there is any, then AVX2, SSSE3 and SSE2.
TEST_F(TextTest, TheSameWithEveryInstructionSet) {
    const std::string path = dir.write("mixed", mixed_shift_jis(300'000));
    for (const char* encoding : {"--text=shift_jis", "--text=euc-jp", "--text=utf-8"}) {
        DumpCall call;
        call.args = {encoding, path};
        call.locale = "C.UTF-8";
        const DumpRun fastest = run_dump(dir, call);
        ASSERT_EQ(fastest.status, 0) << fastest.err;
        for (const char* limit : {"avx2", "ssse3", "sse2"}) {
            call.environment = {std::string("PLIM_CPU_LIMIT=") + limit};
            const DumpRun run = run_dump(dir, call);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(run.out == fastest.out) << encoding << " under PLIM_CPU_LIMIT=" << limit;
        }
    }
}

}  // namespace
