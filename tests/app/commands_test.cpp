// The commands on a scripted window: what each one does, and how they keep
// their order while the disk makes them wait.
#include "app/commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "listing/format.h"
#include "listing/page.h"
#include "system/file.h"
#include "tests/app/gate.h"
#include "tests/app/scripted_window.h"
#include "tests/listing/system_errors.h"
#include "tests/listing/temp_dir.h"

namespace {

using namespace std::chrono_literals;

std::vector<unsigned char> counting(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(i);
    }
    return bytes;
}

std::u16string ascii(std::string_view text) {
    return {text.begin(), text.end()};
}

std::u16string name_line(const std::string& path) {
    return ascii(listing::file_name_line(path));
}

std::u16string page(const std::string& path, std::int64_t pos) {
    return ascii(listing::read_page(path, pos).text);
}

std::string read_all(const std::string& path) {
    std::ifstream in(native_path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CommandsTest : public testing::Test {
  public:
    TempDir dir;
    std::string big = dir.write("big.bin", counting(600));
    std::string missing = dir.path("missing.bin");
    ScriptedWindow window;
    Gate gate;

    // Commands whose page reads (or saves) wait at the gate, and whose clicks
    // wait for them only briefly.
    std::unique_ptr<app::Commands> held_commands(bool hold_reads, bool hold_saves) {
        app::Engine engine;
        if (hold_reads) {
            engine.read_page = [this](const std::string& path, std::int64_t pos) {
                gate.pass();
                return listing::read_page(path, pos);
            };
        }
        if (hold_saves) {
            engine.save_file = [this](const std::string& path, const save::ProduceBytes& produce) {
                gate.pass();
                return save::save_file(path, produce);
            };
        }
        return std::make_unique<app::Commands>(window, window, window, std::move(engine), 10ms);
    }
    // Runs the window's events until the commands have nothing more to do.
    void run_until_idle(const app::Commands& commands) {
        while (commands.busy()) {
            ASSERT_TRUE(window.run_event());
        }
    }
    std::unique_ptr<app::Commands> commands() {
        return std::make_unique<app::Commands>(window, window, window, app::Engine{}, 1h);
    }
};

TEST_F(CommandsTest, ClicksWhileTheDiskWaitsRunInTheirTurn) {
    auto held = held_commands(true, false);
    window.field = utf16(big);
    held->cmd_disp_Click();
    ASSERT_TRUE(gate.reached(1));
    // The click has returned; the page comes later.
    EXPECT_EQ(window.listing, name_line(big));
    EXPECT_EQ(held->file_pos, 1);
    EXPECT_EQ(window.busy_changes, std::vector<bool>{true});
    EXPECT_TRUE(held->busy());
    held->cmd_next_Click();
    held->cmd_next_Click();
    held->cmd_next_Click();  // nothing left by then: a beep
    EXPECT_EQ(window.listing, name_line(big));

    gate.open();
    run_until_idle(*held);
    EXPECT_EQ(window.listing, name_line(big) + page(big, 1) + page(big, 257) + page(big, 513));
    EXPECT_EQ(held->file_pos, 601);
    EXPECT_EQ(window.caption, utf16(big) + u"  600 / 600 Bytes - PLIM");
    EXPECT_EQ(window.beeps, 1);
    EXPECT_TRUE(window.caret_at_end);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.busy_changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(held->busy());
}

TEST_F(CommandsTest, AFailureThatComesLateIsReportedThen) {
    auto held = held_commands(true, false);
    window.field = utf16(missing);
    held->cmd_disp_Click();
    ASSERT_TRUE(gate.reached(1));
    EXPECT_TRUE(window.messages.empty());
    gate.open();
    ASSERT_TRUE(window.run_event());
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].prompt, u"ファイルを読み込めませんでした。\n" + utf16(missing) +
                                             u"\n" +
                                             utf16(sys::error_text(system_errors::no_such_file)));
    EXPECT_EQ(window.listing, name_line(missing));
}

TEST_F(CommandsTest, OpenEndsWithoutAWordEvenWhenItsPageFailsLate) {
    auto held = held_commands(true, false);
    window.dialog_answers.push_back(utf16(missing));
    held->Command2_Click();
    ASSERT_TRUE(gate.reached(1));
    gate.open();
    ASSERT_TRUE(window.run_event());
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.field, utf16(missing));
    EXPECT_EQ(window.listing, name_line(missing));
    EXPECT_EQ(held->file_pos, 1);
    EXPECT_EQ(window.beeps, 0);
}

TEST_F(CommandsTest, ExitDoesNotWaitAndNothingComesAfterIt) {
    auto held = held_commands(true, false);
    window.field = utf16(big);
    held->cmd_disp_Click();
    ASSERT_TRUE(gate.reached(1));
    held->cmd_next_Click();
    held->Command3_Click();
    EXPECT_TRUE(window.ended);
    held.reset();  // the window goes while its read still waits
    gate.open();
    window.run_event(200ms);
    EXPECT_EQ(window.listing, name_line(big));
    EXPECT_EQ(window.caption, u"Plim");
}

TEST_F(CommandsTest, ASaveThatWaitsWritesTheViewAsItWasAndEndsLater) {
    auto held = held_commands(false, true);
    const std::string target = dir.path("saved.PLM");
    window.field = utf16(big);
    window.listing = u"File name=x\r\n\r\n";
    window.dialog_answers.push_back(utf16(target));
    held->mnu_file_save_Click();
    ASSERT_TRUE(gate.reached(1));
    window.listing += u"typed meanwhile";  // after the bytes were made
    held->cmd_next_Click();                // waits for the save
    EXPECT_EQ(held->file_pos, 0);
    gate.open();
    run_until_idle(*held);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(read_all(target), "File name=x\r\n\r\n\r\n");
    EXPECT_EQ(held->file_pos, 257);
}

// What each command does on a disk that answers at once.
struct Case {
    const char* name;
    std::function<void(CommandsTest&, app::Commands&)> steps;
    std::function<void(CommandsTest&, app::Commands&)> check;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class Outcomes : public CommandsTest, public testing::WithParamInterface<Case> {};

TEST_P(Outcomes, AreAsTheCommandsSay) {
    auto commands = this->commands();
    GetParam().steps(*this, *commands);
    GetParam().check(*this, *commands);
}

const Case cases[] = {
    {"DisplayOfAnEmptyFieldBeeps",
     [](CommandsTest& t, app::Commands& c) {
         t.window.listing = u"kept";
         c.cmd_disp_Click();
     },
     [](CommandsTest& t, app::Commands& c) {
         EXPECT_EQ(t.window.beeps, 1);
         EXPECT_EQ(c.file_pos, 1);
         EXPECT_EQ(t.window.listing, u"kept");
     }},
    {"DisplayThenNextToTheEnd",
     [](CommandsTest& t, app::Commands& c) {
         t.window.field = utf16(t.big);
         c.cmd_disp_Click();
         for (int i = 0; i < 3; ++i) {
             c.cmd_next_Click();
         }
     },
     [](CommandsTest& t, app::Commands& c) {
         EXPECT_EQ(t.window.listing,
                   name_line(t.big) + page(t.big, 1) + page(t.big, 257) + page(t.big, 513));
         EXPECT_EQ(c.Text3, page(t.big, 513));
         EXPECT_EQ(c.file_pos, 601);
         EXPECT_EQ(t.window.beeps, 1);
     }},
    {"ADroppedFileIsListedFromItsStart",
     [](CommandsTest& t, app::Commands& c) {
         t.window.field = u"typed";
         c.display_file(utf16(t.big));
     },
     [](CommandsTest& t, app::Commands& c) {
         EXPECT_EQ(t.window.field, utf16(t.big));
         EXPECT_EQ(t.window.listing, name_line(t.big) + page(t.big, 1));
         EXPECT_EQ(c.file_pos, 257);
     }},
    {"ANulInTheFieldIsRefusedWithAMessage",
     [](CommandsTest& t, app::Commands& c) {
         t.window.field = utf16(t.big) + u'\0';
         c.cmd_disp_Click();
     },
     [](CommandsTest& t, app::Commands&) {
         ASSERT_EQ(t.window.messages.size(), 1u);
         EXPECT_TRUE(
             t.window.messages[0].prompt.ends_with(u"ファイル名に NUL 文字が含まれています。"));
     }},
    {"OpenCancelledChangesNothing",
     [](CommandsTest& t, app::Commands& c) {
         t.window.dialog_answers.push_back(std::nullopt);
         c.mnu_file_open_Click();
     },
     [](CommandsTest& t, app::Commands& c) {
         ASSERT_EQ(t.window.dialogs.size(), 1u);
         EXPECT_FALSE(t.window.dialogs[0].save);
         EXPECT_EQ(t.window.dialogs[0].title, u"ファイルを選択");
         EXPECT_EQ(t.window.dialogs[0].default_extension, u"PLM");
         EXPECT_EQ(c.file_pos, 0);
         EXPECT_TRUE(t.window.field.empty());
         EXPECT_EQ(t.window.beeps, 0);
     }},
    {"SaveWithAnEmptyListingBeepsAndAsksNothing",
     [](CommandsTest& t, app::Commands& c) {
         t.window.field = u"x";
         c.mnu_file_save_Click();
     },
     [](CommandsTest& t, app::Commands&) {
         EXPECT_EQ(t.window.beeps, 1);
         EXPECT_TRUE(t.window.dialogs.empty());
     }},
    {"SaveOverAFileAsksAndNoLeavesIt",
     [](CommandsTest& t, app::Commands& c) {
         t.window.field = utf16(t.big);
         c.cmd_disp_Click();
         t.window.dialog_answers.push_back(utf16(t.big));
         t.window.message_answers.push_back(app::mb::no);
         c.mnu_file_save_Click();
     },
     [](CommandsTest& t, app::Commands&) {
         EXPECT_EQ(t.window.beeps, 1);
         ASSERT_EQ(t.window.messages.size(), 1u);
         EXPECT_EQ(t.window.messages[0].prompt, u"上書きしますか");
         EXPECT_EQ(t.window.messages[0].buttons, app::mb::yes_no | app::mb::question);
         EXPECT_EQ(t.window.messages[0].title, u"上書きの確認");
         EXPECT_EQ(read_all(t.big).size(), 600u);
     }},
    {"SaveUnderANewNameWritesTheViewAndALineEnd",
     [](CommandsTest& t, app::Commands& c) {
         t.window.field = utf16(t.big);
         c.cmd_disp_Click();
         t.window.dialog_answers.push_back(utf16(t.dir.path("new.PLM")));
         c.mnu_file_save_Click();
     },
     [](CommandsTest& t, app::Commands&) {
         EXPECT_EQ(t.window.beeps, 0);
         EXPECT_TRUE(t.window.messages.empty());
         EXPECT_EQ(read_all(t.dir.path("new.PLM")), utf8(t.window.listing) + "\r\n");
     }},
    {"ASaveThatFailsSaysWhy",
     [](CommandsTest& t, app::Commands& c) {
         t.window.field = utf16(t.big);
         c.cmd_disp_Click();
         t.window.dialog_answers.push_back(utf16(t.dir.path("no/such/folder.PLM")));
         c.mnu_file_save_Click();
     },
     [](CommandsTest& t, app::Commands&) {
         ASSERT_EQ(t.window.messages.size(), 1u);
         EXPECT_EQ(t.window.messages[0].prompt,
                   u"保存できませんでした。\n" + utf16(t.dir.path("no/such/folder.PLM")) +
                       u"\n保存先のフォルダーに書き込み用の新しい"
                       u"ファイルを作れませんでした（" +
                       utf16(sys::error_text(system_errors::no_such_folder)) + u"）");
         EXPECT_EQ(t.window.messages[0].buttons, app::mb::exclamation);
     }},
    {"ExitEndsTheProgram", [](CommandsTest&, app::Commands& c) { c.mnu_file_exit_Click(); },
     [](CommandsTest& t, app::Commands&) { EXPECT_TRUE(t.window.ended); }},
};

INSTANTIATE_TEST_SUITE_P(Commands, Outcomes, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
