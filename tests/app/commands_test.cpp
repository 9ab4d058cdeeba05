// The commands on a scripted window: what each one does, and how they keep
// their order while the disk makes them wait.
#include "app/commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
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

// `size` bytes counting up from `start`, 255 followed by 0.
std::vector<unsigned char> counting(std::size_t size, std::size_t start = 0) {
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(start + i);
    }
    return bytes;
}

// The 20-byte example file: "Hello, world!" and seven more bytes.
std::vector<unsigned char> hello_bytes() {
    const std::string_view text(
        "Hello, world!\r\n\0\x7f"
        "A~\xff",
        20);
    return {text.begin(), text.end()};
}

std::u16string ascii(std::string_view text) {
    return {text.begin(), text.end()};
}

// The file-name line for `path`, as the field shows it.
std::u16string name_line(const std::string& path) {
    return utf16(listing::file_name_line(path));
}

std::u16string page(const std::string& path, std::int64_t pos) {
    return ascii(listing::read_page(path, pos).text);
}

// The caption after a page: the path, what has been listed and the length.
std::u16string summary(const std::string& path, int listed, int length) {
    return utf16(path) + u"  " + ascii(std::to_string(listed)) + u" / " +
           ascii(std::to_string(length)) + u" Bytes - PLIM";
}

std::string read_all(const std::string& path) {
    std::ifstream in(native_path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CommandsTest : public testing::Test {
  public:
    TempDir dir;
    std::string big = dir.write("big.bin", counting(600));
    std::string hello = dir.write("hello.bin", hello_bytes());
    std::string other = dir.write("ほか.bin", counting(600, 7));
    std::string empty = dir.write("empty.bin", {});
    std::string missing = dir.path("missing.bin");
    ScriptedWindow window;
    Gate gate;

    // Types `path` into the field and presses 表示.
    void display(app::Commands& commands, const std::string& path) {
        window.field = utf16(path);
        commands.cmd_disp_Click();
    }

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
            engine.save_file = [this](const std::string& path, const save::ProduceBytes& produce,
                                      save::Replace replace, save::Saved& saved) {
                gate.pass();
                return save::save_file(path, produce, save::stall_timeout, replace, &saved);
            };
        }
        return std::make_unique<app::Commands>(window, window, window, std::move(engine), 10ms);
    }
    // Commands whose save of a short listing to `target` has begun and waits
    // at the gate.
    std::unique_ptr<app::Commands> saving_to(const std::string& target) {
        auto held = held_commands(false, true);
        window.field = utf16(big);
        window.listing = u"File name=x\r\n\r\n";
        window.dialog_answers.push_back(utf16(target));
        held->mnu_file_save_Click();
        EXPECT_TRUE(gate.reached(1));
        return held;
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

// Ten clicks on 次 while the read waits, and the file is gone when it is
// read: one message; the clicks queued behind the failure are dropped, and a
// click after the message runs as any.
TEST_F(CommandsTest, AShownFailureDropsTheClicksQueuedBehindIt) {
    const std::string going = dir.write("going.bin", counting(600));
    auto held = held_commands(true, false);
    window.field = utf16(going);
    held->cmd_disp_Click();
    ASSERT_TRUE(gate.reached(1));
    for (int i = 0; i < 10; ++i) {
        held->cmd_next_Click();
    }
    std::filesystem::remove(native_path(going));
    gate.open();
    run_until_idle(*held);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_TRUE(window.messages[0].prompt.starts_with(u"ファイルを読み込めませんでした。"));
    EXPECT_EQ(window.listing, name_line(going));
    EXPECT_EQ(window.beeps, 0);
    EXPECT_EQ(window.busy_changes, (std::vector<bool>{true, false}));

    window.field = utf16(big);
    held->cmd_next_Click();  // given after the message: runs, from file_pos 1
    run_until_idle(*held);
    EXPECT_EQ(window.listing, name_line(going) + page(big, 1));
    held->cmd_next_Click();
    held->cmd_next_Click();
    held->cmd_next_Click();  // nothing left: a beep, as ever
    run_until_idle(*held);
    EXPECT_EQ(held->file_pos, 601);
    EXPECT_EQ(window.beeps, 1);
    EXPECT_EQ(window.messages.size(), 1u);
}

// The first of the queued clicks lists its page, the file goes, and the next
// one fails: the clicks behind that one are dropped too, those that ran
// before it stay done.
TEST_F(CommandsTest, AFailureInTheMiddleOfTheQueueDropsOnlyWhatFollows) {
    const std::string going = dir.write("going.bin", counting(2000));
    app::Engine engine;
    int reads = 0;
    engine.read_page = [&](const std::string& path, std::int64_t pos) {
        if (++reads == 1) {
            gate.pass();
        }
        auto page = listing::read_page(path, pos);
        if (reads == 2) {
            std::filesystem::remove(native_path(going));
        }
        return page;
    };
    app::Commands held(window, window, window, std::move(engine), 10ms);
    window.field = utf16(going);
    held.cmd_disp_Click();
    ASSERT_TRUE(gate.reached(1));
    for (int i = 0; i < 5; ++i) {
        held.cmd_next_Click();
    }
    gate.open();
    run_until_idle(held);
    EXPECT_EQ(reads, 3);  // the first page, the second, and the one that failed
    EXPECT_EQ(held.file_pos, 513);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_TRUE(window.messages[0].prompt.starts_with(u"ファイルを読み込めませんでした。"));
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
    const std::string target = dir.path("saved.PLM");
    auto held = saving_to(target);
    window.listing += u"typed meanwhile";  // after the bytes were made
    held->cmd_next_Click();                // waits for the save
    EXPECT_EQ(held->file_pos, 0);
    gate.open();
    run_until_idle(*held);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(read_all(target), "File name=x\r\n\r\n\r\n");
    EXPECT_EQ(held->file_pos, 257);
}

// A file that another program makes under the chosen name after Save found
// it free, while the listing is written: the question comes then, and only
// Yes replaces that file.
TEST_F(CommandsTest, AFileMadeMeanwhileGetsTheQuestion) {
    for (const int answer : {app::mb::no, app::mb::yes}) {
        SCOPED_TRACE(answer == app::mb::yes ? "Yes" : "No");
        const std::string target = dir.path("saved.PLM");
        std::error_code ignored;
        std::filesystem::remove(native_path(target), ignored);
        std::vector<save::Replace> saves;
        app::Engine engine;
        engine.save_file = [&](const std::string& path, const save::ProduceBytes& produce,
                               save::Replace replace, save::Saved& saved) {
            saves.push_back(replace);
            const save::ProduceBytes made_meanwhile = [&](const save::WriteBytes& write) {
                if (saves.size() == 1) {
                    dir.write("saved.PLM", {'t', 'h', 'e', 'i', 'r', 's'});
                }
                return produce(write);
            };
            return save::save_file(path, made_meanwhile, save::stall_timeout, replace, &saved);
        };
        ScriptedWindow w;
        app::Commands commands(w, w, w, std::move(engine), 1h);
        w.field = utf16(big);
        commands.cmd_disp_Click();
        w.dialog_answers.push_back(utf16(target));
        w.message_answers.push_back(answer);
        commands.mnu_file_save_Click();
        EXPECT_FALSE(commands.busy());

        EXPECT_EQ(w.beeps, 1);
        ASSERT_EQ(w.messages.size(), 1u);
        EXPECT_EQ(w.messages[0].prompt, u"上書きしますか");
        EXPECT_EQ(w.messages[0].title, u"上書きの確認");
        EXPECT_EQ(read_all(target), answer == app::mb::yes ? utf8(w.listing) + "\r\n" : "theirs");
        EXPECT_EQ(saves, answer == app::mb::yes ? (std::vector<save::Replace>{
                                                      save::Replace::never, save::Replace::allowed})
                                                : std::vector<save::Replace>{save::Replace::never});
    }
}

// Exit while a save waits for the disk: the window goes at once, and the
// program's end waits for the save, which writes the whole file.
TEST_F(CommandsTest, ExitDuringASaveEndsTheWindowAtOnceAndTheSaveBeforeTheProgram) {
    const std::string target = dir.path("saved.PLM");
    auto held = saving_to(target);
    EXPECT_TRUE(held->saving());
    held->cmd_next_Click();  // waits for the save, and is dropped with the window
    window.dialog_answers.push_back(utf16(dir.path("second.PLM")));
    held->mnu_file_save_Click();
    held->Command3_Click();
    EXPECT_TRUE(window.ended);
    held->mnu_file_open_Click();  // after the window: nothing
    std::thread opener([this] {
        std::this_thread::sleep_for(100ms);
        gate.open();
    });
    held->finish_saves();  // as the program's end does
    opener.join();
    EXPECT_FALSE(held->saving());
    EXPECT_EQ(read_all(target), "File name=x\r\n\r\n\r\n");
    EXPECT_EQ(held->file_pos, 0);
    EXPECT_EQ(window.dialogs.size(), 1u);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(window.reports_without_window.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path("second.PLM")));
}

// A save that fails after the window has closed shows no box, but says why
// where the program can still tell the user.
TEST_F(CommandsTest, ASaveThatFailsAfterTheWindowClosedIsReportedWithoutABox) {
    const std::string target = dir.path("no/such/folder.PLM");
    auto held = saving_to(target);
    held->mnu_file_exit_Click();
    gate.open();
    held.reset();  // the window's end finishes the save
    EXPECT_TRUE(window.messages.empty());
    ASSERT_EQ(window.reports_without_window.size(), 1u);
    EXPECT_EQ(window.reports_without_window[0],
              u"保存できませんでした。\n" + utf16(target) +
                  u"\n保存先のフォルダーに書き込み用の新しいファイルを作れませんでした（" +
                  utf16(sys::error_text(system_errors::no_such_folder)) + u"）");
}

// With no save under way the program's end waits for nothing: a read that
// the disk holds up is left to itself.
TEST_F(CommandsTest, WithNoSaveUnderWayTheEndWaitsForNothing) {
    auto held = held_commands(true, false);
    window.field = utf16(big);
    held->cmd_disp_Click();
    ASSERT_TRUE(gate.reached(1));
    EXPECT_FALSE(held->saving());
    held->Command3_Click();
    const auto start = std::chrono::steady_clock::now();
    held->finish_saves();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    held.reset();
    gate.open();
    EXPECT_TRUE(window.reports_without_window.empty());
}

// The state the commands leave: the field, the listing, file_pos, the
// caption and the beeps, with no message.
struct State {
    std::u16string field;
    std::u16string listing;
    std::int64_t file_pos;
    std::u16string caption;
    int beeps;
    bool operator==(const State&) const = default;
};

void PrintTo(const State& s, std::ostream* out) {
    *out << "field \"" << utf8(s.field) << "\", file_pos " << s.file_pos << ", caption \""
         << utf8(s.caption) << "\", " << s.beeps << " beeps, listing of " << s.listing.size()
         << " characters: \"" << utf8(s.listing) << "\"";
}

// Open, Display and Next, each a row: what is done, and the state after it.
struct StateCase {
    const char* name;
    std::function<void(CommandsTest&, app::Commands&)> steps;
    std::function<State(const CommandsTest&)> expected;
};

void PrintTo(const StateCase& c, std::ostream* out) {
    *out << c.name;
}

class States : public CommandsTest, public testing::WithParamInterface<StateCase> {};

TEST_P(States, AreAsTheCommandsLeaveThem) {
    auto commands = this->commands();
    GetParam().steps(*this, *commands);
    const State state{window.field, window.listing, commands->file_pos, window.caption,
                      window.beeps};
    EXPECT_EQ(state, GetParam().expected(*this));
    EXPECT_TRUE(window.messages.empty());
}

const StateCase state_cases[] = {
    {"OpenAFileThatIsConfirmed",
     [](CommandsTest& t, app::Commands& c) {
         t.window.dialog_answers.push_back(utf16(t.hello));
         c.mnu_file_open_Click();
     },
     [](const CommandsTest& t) -> State {
         return {utf16(t.hello), name_line(t.hello) + page(t.hello, 1), 21,
                 summary(t.hello, 20, 20), 0};
     }},
    {"OpenWhoseDialogIsCancelled",
     [](CommandsTest& t, app::Commands& c) {
         t.display(c, t.big);
         t.window.dialog_answers.push_back(std::nullopt);
         c.Command2_Click();
     },
     [](const CommandsTest& t) -> State {
         return {utf16(t.big), name_line(t.big) + page(t.big, 1), 257, summary(t.big, 256, 600), 0};
     }},
    {"OpenWhoseDialogFailsFromTheMenu",
     [](CommandsTest& t, app::Commands& c) {
         t.display(c, t.big);
         t.window.dialog_fails = true;
         c.mnu_file_open_Click();
     },
     [](const CommandsTest& t) -> State {
         return {utf16(t.big), name_line(t.big) + page(t.big, 1), 257, summary(t.big, 256, 600), 0};
     }},
    {"OpenWhoseDialogFailsFromTheButton",
     [](CommandsTest& t, app::Commands& c) {
         t.display(c, t.big);
         t.window.dialog_fails = true;
         c.Command2_Click();
     },
     [](const CommandsTest& t) -> State {
         return {utf16(t.big), name_line(t.big) + page(t.big, 1), 257, summary(t.big, 256, 600), 0};
     }},
    {"OpenOfAMissingFileEndsWithoutAWord",
     [](CommandsTest& t, app::Commands& c) {
         t.display(c, t.big);
         t.window.dialog_answers.push_back(utf16(t.missing));
         c.Command2_Click();
     },
     [](const CommandsTest& t) -> State {
         return {utf16(t.missing), name_line(t.missing), 1, summary(t.big, 256, 600), 0};
     }},
    {"OpenOfAnEmptyFileBeeps",
     [](CommandsTest& t, app::Commands& c) {
         t.window.dialog_answers.push_back(utf16(t.empty));
         c.mnu_file_open_Click();
     },
     [](const CommandsTest& t) -> State {
         return {utf16(t.empty), name_line(t.empty), 1, u"Plim", 1};
     }},
    {"DisplayOfATypedPath", [](CommandsTest& t, app::Commands& c) { t.display(c, t.big); },
     [](const CommandsTest& t) -> State {
         return {utf16(t.big), name_line(t.big) + page(t.big, 1), 257, summary(t.big, 256, 600), 0};
     }},
    {"DisplayOfAnEmptyFieldBeepsAndKeepsTheListing",
     [](CommandsTest& t, app::Commands& c) {
         t.display(c, t.big);
         c.cmd_next_Click();
         t.window.field.clear();
         c.cmd_disp_Click();
     },
     [](const CommandsTest& t) -> State {
         return {u"", name_line(t.big) + page(t.big, 1) + page(t.big, 257), 1,
                 summary(t.big, 512, 600), 1};
     }},
    {"DisplayAgainDuringAListingStartsOver",
     [](CommandsTest& t, app::Commands& c) {
         t.display(c, t.big);
         c.cmd_next_Click();
         c.cmd_disp_Click();
     },
     [](const CommandsTest& t) -> State {
         return {utf16(t.big), name_line(t.big) + page(t.big, 1), 257, summary(t.big, 256, 600), 0};
     }},
    {"NextWhileAPageRemains",
     [](CommandsTest& t, app::Commands& c) {
         t.display(c, t.big);
         c.cmd_next_Click();
     },
     [](const CommandsTest& t) -> State {
         return {utf16(t.big), name_line(t.big) + page(t.big, 1) + page(t.big, 257), 513,
                 summary(t.big, 512, 600), 0};
     }},
    {"NextWhenNothingRemainsBeeps",
     [](CommandsTest& t, app::Commands& c) {
         t.display(c, t.hello);
         c.cmd_next_Click();
     },
     [](const CommandsTest& t) -> State {
         return {utf16(t.hello), name_line(t.hello) + page(t.hello, 1), 21,
                 summary(t.hello, 20, 20), 1};
     }},
    {"NextToTheEndAndPast",
     [](CommandsTest& t, app::Commands& c) {
         t.display(c, t.big);
         for (int i = 0; i < 3; ++i) {
             c.cmd_next_Click();
         }
     },
     [](const CommandsTest& t) -> State {
         return {utf16(t.big),
                 name_line(t.big) + page(t.big, 1) + page(t.big, 257) + page(t.big, 513), 601,
                 summary(t.big, 600, 600), 1};
     }},
    {"NextAfterAnotherPathIsTypedListsThatFile",
     [](CommandsTest& t, app::Commands& c) {
         t.display(c, t.big);
         t.window.field = utf16(t.other);
         c.cmd_next_Click();
     },
     [](const CommandsTest& t) -> State {
         return {utf16(t.other), name_line(t.big) + page(t.big, 1) + page(t.other, 257), 513,
                 summary(t.other, 512, 600), 0};
     }},
    {"NextBeforeAnyDisplay",
     [](CommandsTest& t, app::Commands& c) {
         t.window.field = utf16(t.hello);
         c.cmd_next_Click();
     },
     [](const CommandsTest& t) -> State {
         return {utf16(t.hello), page(t.hello, 1), 21, summary(t.hello, 20, 20), 0};
     }},
};

INSTANTIATE_TEST_SUITE_P(Commands, States, testing::ValuesIn(state_cases),
                         [](const testing::TestParamInfo<StateCase>& info) {
                             return info.param.name;
                         });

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
         EXPECT_EQ(t.window.caption, u"Plim");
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
         EXPECT_TRUE(t.window.caret_at_end);
     }},
    // The page buffer holds the page last built, with its line ends, from
    // "Text3" before the first one; a refusal or a failure leaves it.
    {"ThePageBufferHoldsThePageLastBuilt",
     [](CommandsTest& t, app::Commands& c) {
         EXPECT_EQ(c.Text3, u"Text3");
         t.display(c, t.big);
         EXPECT_EQ(c.Text3, page(t.big, 1));
         c.cmd_next_Click();
         EXPECT_EQ(c.Text3, page(t.big, 257));
         t.window.field = utf16(t.missing);
         c.cmd_next_Click();
         t.window.field.clear();
         c.cmd_next_Click();
     },
     [](CommandsTest& t, app::Commands& c) {
         EXPECT_EQ(c.Text3, page(t.big, 257));
         EXPECT_NE(c.Text3.find(u"\r\n\r\n"), std::u16string::npos);
         EXPECT_EQ(t.window.messages.size(), 1u);
         EXPECT_EQ(t.window.beeps, 1);
     }},
    {"ADisplayOfAMissingFileSaysSo",
     [](CommandsTest& t, app::Commands& c) { t.display(c, t.missing); },
     [](CommandsTest& t, app::Commands& c) {
         ASSERT_EQ(t.window.messages.size(), 1u);
         EXPECT_EQ(t.window.messages[0].prompt,
                   u"ファイルを読み込めませんでした。\n" + utf16(t.missing) + u"\n" +
                       utf16(sys::error_text(system_errors::no_such_file)));
         EXPECT_EQ(t.window.messages[0].buttons, app::mb::ok_only | app::mb::exclamation);
         EXPECT_EQ(t.window.messages[0].title, u"Plim");
         EXPECT_EQ(t.window.listing, name_line(t.missing));
         EXPECT_EQ(c.file_pos, 1);
         EXPECT_EQ(t.window.caption, u"Plim");
         EXPECT_EQ(t.window.beeps, 0);
     }},
    {"ADisplayOfAFolderSaysSo",
     [](CommandsTest& t, app::Commands& c) { t.display(c, t.dir.path()); },
     [](CommandsTest& t, app::Commands&) {
         ASSERT_EQ(t.window.messages.size(), 1u);
         EXPECT_TRUE(t.window.messages[0].prompt.ends_with(
             utf16(sys::error_text(sys::errors::is_directory))));
     }},
    {"NextAfterTheFileWentAwaySaysSoAndChangesNothing",
     [](CommandsTest& t, app::Commands& c) {
         // The bytes of big.bin: its pages are big.bin's.
         const std::string gone = t.dir.write("gone.bin", counting(600));
         t.display(c, gone);
         std::filesystem::remove(native_path(gone));
         c.cmd_next_Click();
     },
     [](CommandsTest& t, app::Commands& c) {
         const std::string gone = t.dir.path("gone.bin");
         ASSERT_EQ(t.window.messages.size(), 1u);
         EXPECT_TRUE(t.window.messages[0].prompt.starts_with(u"ファイルを読み込めませんでした。\n" +
                                                             utf16(gone) + u"\n"));
         EXPECT_EQ(t.window.listing, name_line(gone) + page(t.big, 1));
         EXPECT_EQ(c.file_pos, 257);
         EXPECT_EQ(t.window.caption, summary(gone, 256, 600));
     }},
    // A page that finds no memory in the view leaves no gap: the window
    // stays as it was, says so, and the next press lists that page.
    {"APageThatFindsNoMemoryChangesNothingAndSaysSo",
     [](CommandsTest& t, app::Commands& c) {
         t.display(c, t.big);
         t.window.caret_at_end = false;  // the user has moved the caret
         t.window.listing_full = true;
         c.cmd_next_Click();
     },
     [](CommandsTest& t, app::Commands& c) {
         ASSERT_EQ(t.window.messages.size(), 1u);
         EXPECT_EQ(t.window.messages[0].prompt,
                   u"ページを表示できませんでした。\n" + utf16(t.big) + u"\nメモリが足りません。");
         EXPECT_EQ(t.window.messages[0].buttons, app::mb::ok_only | app::mb::exclamation);
         EXPECT_EQ(t.window.listing, name_line(t.big) + page(t.big, 1));
         EXPECT_EQ(c.file_pos, 257);
         EXPECT_EQ(t.window.caption, summary(t.big, 256, 600));
         EXPECT_EQ(c.Text3, page(t.big, 1));
         EXPECT_FALSE(t.window.caret_at_end);
         t.window.listing_full = false;
         c.cmd_next_Click();
         EXPECT_EQ(t.window.listing, name_line(t.big) + page(t.big, 1) + page(t.big, 257));
         EXPECT_EQ(c.file_pos, 513);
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
    // A NUL would end the path early and list another file.
    {"ANulInTheFieldIsRefusedWithAMessage",
     [](CommandsTest& t, app::Commands& c) {
         t.window.field = utf16(t.hello) + u'\0' + u"x";
         c.cmd_disp_Click();
     },
     [](CommandsTest& t, app::Commands& c) {
         ASSERT_EQ(t.window.messages.size(), 1u);
         EXPECT_TRUE(
             t.window.messages[0].prompt.starts_with(u"ファイルを読み込めませんでした。\n"));
         EXPECT_TRUE(
             t.window.messages[0].prompt.ends_with(u"ファイル名に NUL 文字が含まれています。"));
         EXPECT_EQ(t.window.listing, u"File name=" + t.window.field + u"\r\n\r\n");
         EXPECT_EQ(c.file_pos, 1);
         EXPECT_EQ(t.window.caption, u"Plim");
         EXPECT_EQ(t.window.beeps, 0);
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
         EXPECT_EQ(t.window.dialogs[0].file_name, u"");
         EXPECT_EQ(c.file_pos, 0);
         EXPECT_TRUE(t.window.field.empty());
         EXPECT_EQ(t.window.beeps, 0);
     }},
    // Each dialog, open or save, offers the name chosen last.
    {"EachDialogOffersTheNameChosenLast",
     [](CommandsTest& t, app::Commands& c) {
         t.window.dialog_answers = {utf16(t.hello), std::nullopt, utf16(t.big)};
         c.Command2_Click();
         c.mnu_file_open_Click();
         c.mnu_file_save_Click();
         c.mnu_file_save_Click();
     },
     [](CommandsTest& t, app::Commands&) {
         ASSERT_EQ(t.window.dialogs.size(), 4u);
         EXPECT_EQ(t.window.dialogs[1].file_name, utf16(t.hello));
         EXPECT_TRUE(t.window.dialogs[2].save);
         EXPECT_EQ(t.window.dialogs[2].title, u"ファイルを選択");
         EXPECT_EQ(t.window.dialogs[2].default_extension, u"PLM");
         EXPECT_EQ(t.window.dialogs[2].file_name, utf16(t.hello));
         EXPECT_EQ(t.window.dialogs[3].file_name, utf16(t.big));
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
    {"SaveWithAnEmptyFieldBeepsAndAsksNothing",
     [](CommandsTest& t, app::Commands& c) {
         t.window.listing = u"typed";
         c.mnu_file_save_Click();
     },
     [](CommandsTest& t, app::Commands&) {
         EXPECT_EQ(t.window.beeps, 1);
         EXPECT_TRUE(t.window.dialogs.empty());
         EXPECT_TRUE(t.window.messages.empty());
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
         EXPECT_EQ(t.window.messages[0].buttons,
                   app::mb::yes_no | app::mb::question | app::mb::default_button2);
         EXPECT_EQ(t.window.messages[0].title, u"上書きの確認");
         EXPECT_EQ(read_all(t.big).size(), 600u);
     }},
    {"SaveOverAFileAsksAndYesReplacesIt",
     [](CommandsTest& t, app::Commands& c) {
         t.display(c, t.big);
         const std::string target = t.dir.write("old.PLM", counting(3));
         t.window.dialog_answers.push_back(utf16(target));
         t.window.message_answers.push_back(app::mb::yes);
         c.mnu_file_save_Click();
     },
     [](CommandsTest& t, app::Commands& c) {
         EXPECT_EQ(t.window.beeps, 1);
         ASSERT_EQ(t.window.messages.size(), 1u);
         EXPECT_EQ(t.window.messages[0].prompt, u"上書きしますか");
         EXPECT_EQ(read_all(t.dir.path("old.PLM")), utf8(t.window.listing) + "\r\n");
         // The window's state is as it was.
         EXPECT_EQ(t.window.field, utf16(t.big));
         EXPECT_EQ(t.window.caption, summary(t.big, 256, 600));
         EXPECT_EQ(c.file_pos, 257);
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
#if !defined(_WIN32)  // only the POSIX save rewrites in place, with a copy
    {"ASaveNamesACopyOfTheOldContentThatMayBeTheOnlyOne",
     [](CommandsTest& t, app::Commands& c) {
         const std::string target = t.dir.path("saved.PLM");
         std::ofstream(target) << "part new";
         std::ofstream(t.dir.path(".saved.PLM.plim-old-Ab3dE9")) << "old content";
         t.window.field = utf16(t.big);
         c.cmd_disp_Click();
         t.window.dialog_answers.push_back(utf16(target));
         t.window.message_answers.push_back(app::mb::yes);
         c.mnu_file_save_Click();
     },
     [](CommandsTest& t, app::Commands&) {
         ASSERT_EQ(t.window.messages.size(), 2u);
         EXPECT_EQ(t.window.messages[1].prompt,
                   u"保存しました。\n" + utf16(t.dir.path("saved.PLM")) +
                       u"\n以前に途中で終わった保存が元の内容の控えを残しています。元の内容は"
                       u"そこにしか残っていないかもしれないため、消さずに残してあります:\n" +
                       utf16(t.dir.path(".saved.PLM.plim-old-Ab3dE9")));
         EXPECT_EQ(t.window.messages[1].buttons, app::mb::information);
         EXPECT_EQ(read_all(t.dir.path("saved.PLM")), utf8(t.window.listing) + "\r\n");
     }},
#endif
    {"ExitEndsTheProgram", [](CommandsTest&, app::Commands& c) { c.mnu_file_exit_Click(); },
     [](CommandsTest& t, app::Commands&) { EXPECT_TRUE(t.window.ended); }},
};

INSTANTIATE_TEST_SUITE_P(Commands, Outcomes, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
