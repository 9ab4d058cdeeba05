// plim-dump speaks the user's language: Japanese under a Japanese locale
// (its own words from its catalog, the system's reasons as the system
// gives them), in the locale's character set, and English otherwise. The
// option names, the examples' commands and the listing's literals stay as
// they are.
#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/dump/run_dump.h"
#include "tests/listing/temp_dir.h"
#include "tests/locales.h"

namespace {

const std::string japanese_usage =
    "使い方: plim-dump [オプション]... ファイル\n"
    "詳しくは「plim-dump --help」を実行してください。\n";
const std::string english_usage =
    "Usage: plim-dump [OPTION]... FILE\n"
    "Try 'plim-dump --help' for more.\n";

class LanguageTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()) << std::strerror(errno); }

    // Runs plim-dump with LANG (only) set to `locale`'s name.
    DumpRun run(const TestLocale& locale, const std::vector<std::string>& args) {
        DumpCall call;
        call.args = args;
        call.locale = nullptr;
        call.environment = {"LANG=" + locale.name};
        if (!locale.locpath.empty()) {
            call.environment.push_back("LOCPATH=" + locale.locpath);
        }
        return run_dump(dir, call);
    }

    TempDir dir;
};

// The system's own words for `error` in `locale`.
std::string system_reason(const TestLocale& locale, int error) {
    if (!locale.locpath.empty()) {
        ::setenv("LOCPATH", locale.locpath.c_str(), 1);
    }
    const locale_t found = ::newlocale(LC_ALL_MASK, locale.name.c_str(), nullptr);
    ::unsetenv("LOCPATH");
    if (found == nullptr) {
        return "(no locale " + locale.name + ")";
    }
    const std::string reason = ::strerror_l(error, found);
    ::freelocale(found);
    return reason;
}

// UTF-8 `text` in `charset`.
std::string in_charset(const std::string& text, const char* charset) {
    const iconv_t convert = ::iconv_open(charset, "UTF-8");
    if (convert == reinterpret_cast<iconv_t>(-1)) {
        return "(no conversion to " + std::string(charset) + ")";
    }
    std::string in = text;
    std::string out(in.size() * 2, '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t from_left = in.size();
    std::size_t to_left = out.size();
    ::iconv(convert, &from, &from_left, &to, &to_left);
    ::iconv_close(convert);
    out.resize(out.size() - to_left);
    return out;
}

#define NEED_LOCALE(locale)                                                 \
    if (!(locale).missing.empty()) {                                        \
        GTEST_SKIP() << "no " << (locale).name << ": " << (locale).missing; \
    }

TEST_F(LanguageTest, JapaneseUnderAJapaneseLocale) {
    const TestLocale japanese = test_locale("ja_JP.UTF-8");
    NEED_LOCALE(japanese);
    // The system's reason, as the system gives it in Japanese.
    const DumpRun missing = run(japanese, {"/nonexistent"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "plim-dump: /nonexistent: " + system_reason(japanese, ENOENT) + "\n");
    EXPECT_EQ(missing.err.find("No such file"), std::string::npos) << missing.err;

    const std::string file = dir.write("some", {'a'});
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--bogus", file}, "plim-dump: 不明なオプションです: --bogus\n" + japanese_usage},
        {{file, file}, "plim-dump: ファイルが二つ以上指定されています\n" + japanese_usage},
        {{"-s", "5Q", file},
         "plim-dump: -s/--skip の値「5Q」が正しくありません: 数ではありません（数字の後に付けら"
         "れるのは K、M、G、KB、MB、GB です）\n" +
             japanese_usage},
        // The listing's own literal stays as it is.
        {{"-r", file},
         "plim-dump: " + file +
             ": 1 行目: 「File name=」と一覧にしたファイルのパスがあるはずです\n"},
        {{"-r"},
         "plim-dump: 標準入力: 1 行目: 一覧が空です。「File name=」と一覧にしたファイルのパ"
         "スがあるはずです\n"},
        {{"-o", dir.path("no folder/out"), file},
         "plim-dump: " + dir.path("no folder/out") +
             " に書き込めません: "
             "保存先のフォルダーに書き込み用の新しいファイルを作れませんでした（" +
             system_reason(japanese, ENOENT) + "）\n"},
    };
    for (const auto& c : cases) {
        const DumpRun r = run(japanese, c.args);
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_NE(r.status, 0) << c.args[0];
    }
}

TEST_F(LanguageTest, JapaneseHelpKeepsTheOptionsAndTheCommands) {
    const TestLocale japanese = test_locale("ja_JP.UTF-8");
    NEED_LOCALE(japanese);
    const DumpRun help = run(japanese, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("使い方: plim-dump [オプション]... ファイル\n"
                             "または: plim-dump -r [オプション]... [一覧]\n",
                             0),
              0u)
        << help.out;
    for (const char* text :
         {"  -s, --skip=", "  -n, --length=", "      --text=", "  -r, --reverse  ",
          "  -o, --output=", "  -h, --help  ", "  -V, --version  ", "ascii", "shift_jis", "euc-jp",
          "utf-8", "\n  plim-dump photo.jpg > photo.jpg.PLM    Plim が保存するのと同じ一覧\n",
          "\n  plim-dump -s 0x100 -n 600 photo.jpg    ", "\n  plim-dump -s 1G big.img    ",
          "\n  tar -c folder | plim-dump -    ", "\n  plim-dump --text=shift_jis notes.txt   ",
          "\n  plim-dump -r -o photo.jpg photo.jpg.PLM   ", "終了ステータス: "}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
    }
    EXPECT_EQ(help.out.find("Usage"), std::string::npos) << help.out;
}

// Under a Japanese locale of another character set, the words come in that
// character set, as the system's reasons do.
TEST_F(LanguageTest, JapaneseInTheLocalesCharacterSet) {
    const TestLocale euc = test_locale("ja_JP.EUC-JP");
    NEED_LOCALE(euc);
    const DumpRun r = run(euc, {"--bogus"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              in_charset("plim-dump: 不明なオプションです: --bogus\n" + japanese_usage, "EUC-JP"));
}

TEST_F(LanguageTest, EnglishUnderTheCAndAnEnglishLocale) {
    const TestLocale english = test_locale("en_US.UTF-8");
    // Where en_US.UTF-8 cannot be had, LANG names it all the same: the C
    // locale's messages then, English too.
    for (const TestLocale& locale : {TestLocale{"C", {}, {}}, english}) {
        const DumpRun r = run(locale, {"--bogus"});
        EXPECT_EQ(r.status, 2) << locale.name;
        EXPECT_EQ(r.err, "plim-dump: unknown option '--bogus'\n" + english_usage) << locale.name;
        const DumpRun help = run(locale, {"--help"});
        EXPECT_EQ(help.out.rfind("Usage: plim-dump [OPTION]... FILE\n", 0), 0u) << locale.name;
        const DumpRun missing = run(locale, {"/nonexistent"});
        EXPECT_EQ(missing.err, "plim-dump: /nonexistent: No such file or directory\n")
            << locale.name;
    }
}

}  // namespace
