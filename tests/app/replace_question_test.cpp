// The question before Save replaces a file: Enter answers No when the file
// is the one being listed, under whichever of its names the save dialog was
// given, and Yes for any other file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/commands.h"
#include "listing/page.h"
#include "tests/app/scripted_window.h"
#include "tests/listing/temp_dir.h"

namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(native_path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const std::vector<unsigned char> listed_bytes(600, 0xAB);

// Where the save goes, made beside the listed file; an empty path when this
// system cannot make it, with the reason in `why`.
struct Target {
    const char* name;
    std::function<std::string(const TempDir& dir, const std::string& listed, std::string& why)>
        make;
    bool is_listed_file;
};

// A hard or a symbolic link to `file`, named `link`; an empty path when this
// system makes none, with the reason in `why`.
std::string link_to(const std::string& file, const std::string& link, const std::string& kind,
                    std::string& why) {
    std::error_code error;
    if (kind == "hard") {
        std::filesystem::create_hard_link(native_path(file), native_path(link), error);
    } else {
        std::filesystem::create_symlink(native_path(file), native_path(link), error);
    }
    if (error) {
        why = "no " + kind + " link here: " + error.message();
        return {};
    }
    return link;
}

void PrintTo(const Target& target, std::ostream* out) {
    *out << target.name;
}

const Target targets[] = {
    {"TheListedFileItself",
     [](const TempDir&, const std::string& listed, std::string&) { return listed; }, true},
    {"AHardLinkToIt",
     [](const TempDir& dir, const std::string& listed, std::string& why) {
         return link_to(listed, dir.path("hard link.bin"), "hard", why);
     },
     true},
    {"ASymbolicLinkToIt",
     [](const TempDir& dir, const std::string& listed, std::string& why) {
         return link_to(listed, dir.path("symbolic link.bin"), "symbolic", why);
     },
     true},
    {"AnotherFileOfTheSameNameElsewhere",
     [](const TempDir& dir, const std::string& listed, std::string&) {
         std::filesystem::create_directory(native_path(dir.path("elsewhere")));
         const std::string other = dir.path("elsewhere") + (listed.substr(dir.path().size()));
         std::ofstream(native_path(other), std::ios::binary)
             << std::string(listed_bytes.begin(), listed_bytes.end());
         return other;
     },
     false},
    {"AnotherFile",
     [](const TempDir& dir, const std::string&, std::string&) {
         return dir.write("other.txt", {'o', 'l', 'd'});
     },
     false},
};

class ReplaceQuestion : public testing::TestWithParam<Target> {};

TEST_P(ReplaceQuestion, EnterKeepsTheListedFileAndReplacesAnyOther) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string listed = dir.write("data.bin", listed_bytes);
    std::string why;
    const std::string target = GetParam().make(dir, listed, why);
    if (target.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string before = read_all(target);

    ScriptedWindow window;
    app::Commands commands(window, window, window, app::Engine{}, std::chrono::hours(1));
    window.field = utf16(listed);
    commands.cmd_disp_Click();
    ASSERT_EQ(commands.file_pos, 257);
    window.dialog_answers.push_back(utf16(target));
    window.message_answers.push_back(ScriptedWindow::enter);
    commands.mnu_file_save_Click();

    EXPECT_EQ(window.beeps, 1);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].prompt, u"上書きしますか");
    EXPECT_EQ(window.messages[0].title, u"上書きの確認");
    const int no_first = GetParam().is_listed_file ? app::mb::default_button2 : 0;
    EXPECT_EQ(window.messages[0].buttons, app::mb::yes_no | app::mb::question | no_first);
    if (GetParam().is_listed_file) {
        EXPECT_EQ(read_all(listed), std::string(listed_bytes.begin(), listed_bytes.end()));
    } else {
        EXPECT_EQ(read_all(target), utf8(window.listing) + "\r\n");
        EXPECT_NE(read_all(target), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Save, ReplaceQuestion, testing::ValuesIn(targets),
                         [](const testing::TestParamInfo<Target>& info) {
                             return info.param.name;
                         });

}  // namespace
