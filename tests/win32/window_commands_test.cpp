// The commands through the Win32 window: which button, menu item and key
// runs which command, the texts that reach the listing view, the caption and
// the saved file (in the ANSI code page), Windows' words and codes in the
// message boxes, a drop, the command line, a read that blocks, and the real
// common dialogs. What each command does is in tests/app/commands_test.cpp.
#include <windows.h>
// After windows.h, which they need.
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>

#include "listing/format.h"
#include "listing/page.h"
#include "system/file.h"
#include "tests/app/gate.h"
#include "tests/win32/window_fixture.h"
#include "win32/command_line.h"

namespace {

std::u16string from_ascii(std::string_view text) {
    return {text.begin(), text.end()};
}

// What the listing view shows after the Display command and `pages - 1`
// presses of 次, as the engine reads the file.
std::u16string expected_listing(const std::u16string& path, int pages) {
    std::u16string text = u"File name=" + path + u"\r\n\r\n";
    std::int64_t pos = 1;
    for (int i = 0; i < pages; ++i) {
        const listing::PageResult page = listing::read_page(sys::to_wtf8(path), pos);
        text += from_ascii(page.text);
        pos = page.file_pos;
    }
    return text;
}

// Code page 932 for the characters of these tests' names; a character that
// the code page lacks is "?".
std::string cp932(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        switch (c) {
            case u'テ':
                out += "\x83\x65";
                break;
            case u'ス':
                out += "\x83\x58";
                break;
            case u'ト':
                out += "\x83\x67";
                break;
            case u'日':
                out += "\x93\xFA";
                break;
            case u'本':
                out += "\x96\x7B";
                break;
            case u'物':
                out += "\x95\xA8";
                break;
            default:
                out += c < 0x80 ? static_cast<char>(c) : '?';
        }
    }
    return out;
}

using CommandsTest = Win32Window;

// What a binding does: press a control (the window lists a 600-byte file
// "big.bin" before), and what comes of it.
class Bindings;
struct Binding {
    const char* name;
    std::function<void(Bindings&)> press;
    // The listing after the press.
    std::function<std::u16string(const Bindings&)> listing;
    int dialog;  // -1 none, else 0 open and 1 save
    bool closed;
};

void PrintTo(const Binding& b, std::ostream* out) {
    *out << b.name;
}

class Bindings : public Win32Window, public ::testing::WithParamInterface<Binding> {
  public:
    TestFolder folder;
    std::u16string big = folder / u"big.bin";
    std::u16string hello = folder / u"こんにちは.bin";
    std::u16string other = folder / u"other.bin";

    // For the rows.
    using Win32Window::choose;
    using Win32Window::click;
    using Win32Window::form;
    using Win32Window::services;
    using Win32Window::set_field;
};

// Each button and menu item runs its command: the Open ones show the open
// dialog and list the file chosen, 表示 lists the path in the field, 次 adds
// its next page, 保存 shows the save dialog, and the Exit ones and the
// window's own close end the program at once.
TEST_P(Bindings, RunTheirCommands) {
    write_file(big, counting_bytes(600));
    write_file(hello, counting_bytes(20));
    write_file(other, counting_bytes(600).substr(7) + counting_bytes(7));
    form->display_file(big);
    GetParam().press(*this);
    EXPECT_EQ(form->hwnd() == nullptr, GetParam().closed);
    if (form->hwnd() != nullptr && GetParam().listing) {
        EXPECT_EQ(listing(), GetParam().listing(*this));
    }
    ASSERT_EQ(services.dialogs.size(), GetParam().dialog < 0 ? 0u : 1u);
    if (GetParam().dialog >= 0) {
        EXPECT_EQ(services.dialogs[0].save, GetParam().dialog == 1);
    }
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(services.beeps, 0);
}

const Binding bindings[] = {
    {"mnu_file_open",
     [](Bindings& t) {
         t.services.dialog_answers = {t.hello};
         t.choose(win32::Form1::id_mnu_file_open);
     },
     [](const Bindings& t) { return expected_listing(t.hello, 1); }, 0, false},
    {"Command2",
     [](Bindings& t) {
         t.services.dialog_answers = {t.hello};
         t.click(t.form->Command2);
     },
     [](const Bindings& t) { return expected_listing(t.hello, 1); }, 0, false},
    {"cmd_disp",
     [](Bindings& t) {
         t.set_field(t.other);
         t.click(t.form->cmd_disp);
     },
     [](const Bindings& t) { return expected_listing(t.other, 1); }, -1, false},
    {"cmd_next",
     [](Bindings& t) {
         t.set_field(t.other);
         t.click(t.form->cmd_next);
     },
     [](const Bindings& t) {
         return expected_listing(t.big, 1) +
                from_ascii(listing::read_page(sys::to_wtf8(t.other), 257).text);
     },
     -1, false},
    {"mnu_file_save",
     [](Bindings& t) {
         t.services.dialog_answers = {std::nullopt};
         t.choose(win32::Form1::id_mnu_file_save);
     },
     [](const Bindings& t) { return expected_listing(t.big, 1); }, 1, false},
    {"mnu_file_exit", [](Bindings& t) { t.choose(win32::Form1::id_mnu_file_exit); }, nullptr, -1,
     true},
    {"Command3",
     [](Bindings& t) {
         t.form->listing().set_text(u"unsaved");
         t.click(t.form->Command3);
     },
     nullptr, -1, true},
    {"closing the window", [](Bindings& t) { SendMessageW(t.form->hwnd(), WM_CLOSE, 0, 0); },
     nullptr, -1, true},
};

INSTANTIATE_TEST_SUITE_P(Controls, Bindings, ::testing::ValuesIn(bindings),
                         [](const ::testing::TestParamInfo<Binding>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A text that goes into the field, through the listing view and out into
// the saved file.
struct RoundTrip {
    const char* name;
    std::u16string file;                 // a name in the test's folder, or the field's text
    std::optional<std::string> content;  // the file's bytes; none: no such file
    int nexts;                           // presses of 次 after 表示
    std::u16string typed;                // typed at the end of the listing
    std::u16string caption;              // after the path; empty: "Plim" stays
};

void PrintTo(const RoundTrip& r, std::ostream* out) {
    *out << r.name;
}

class RoundTrips : public Win32Window, public ::testing::WithParamInterface<RoundTrip> {};

// What the field holds comes back from the listing view and the caption as
// the commands wrote it, page after page, with what the user typed; Save
// writes it in code page 932, with "?" for what the code page lacks.
TEST_P(RoundTrips, TextsComeBackFromTheViewAndTheSavedFile) {
    const RoundTrip& trip = GetParam();
    TestFolder folder;
    const std::u16string path = trip.content ? folder / trip.file : trip.file;
    if (trip.content) {
        write_file(path, *trip.content);
    }
    set_field(path);
    click(form->cmd_disp);
    for (int i = 0; i < trip.nexts; ++i) {
        click(form->cmd_next);
    }
    if (!trip.typed.empty()) {
        SetFocus(form->Text2.hwnd);
        type_text(trip.typed);
        ASSERT_TRUE(pump_until([&] { return listing().ends_with(trip.typed); }));
    }
    const std::u16string expected =
        (trip.content ? expected_listing(path, trip.nexts + 1) : expected_listing(path, 0)) +
        trip.typed;
    EXPECT_EQ(field(), path);
    EXPECT_EQ(listing(), expected);
    EXPECT_EQ(caption(), trip.caption.empty() ? u"Plim" : path + trip.caption);
    if (trip.content) {
        EXPECT_EQ(form->listing().caret(), listing().size());
    }
    if (form->listing().line_count() > form->listing().visible_lines()) {
        EXPECT_EQ(form->listing().top_line() + form->listing().visible_lines(),
                  form->listing().line_count());
    }
    EXPECT_EQ(services.messages.size(), trip.content ? 0u : 1u);

    const std::u16string target = folder / u"保存テスト.txt";
    services.dialog_answers = {target};
    choose(win32::Form1::id_mnu_file_save);
    EXPECT_EQ(read_file(target), cp932(expected) + "\r\n");
    EXPECT_EQ(services.messages.size(), trip.content ? 0u : 1u);
}

const RoundTrip round_trips[] = {
    {"AJapaneseNameListedToTheEnd", u"テスト.bin", counting_bytes(600), 3, u"",
     u"  600 / 600 Bytes - PLIM"},
    // ü is not in code page 932.
    {"ANameOutsideTheCodePageAndTypedText", u"テスト-ü.bin", counting_bytes(256) + "tail", 1,
     u"日本", u"  260 / 260 Bytes - PLIM"},
    // A path typed with a lone CR and LF in it names no file, but stands in
    // the listing as it is, and so in the saved file.
    {"LoneLineEndsInAPathThatNamesNoFile", u"C:\\a\rb\nc", std::nullopt, 0, u"", u""},
};

INSTANTIATE_TEST_SUITE_P(Texts, RoundTrips, ::testing::ValuesIn(round_trips),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) {
                             return info.param.name;
                         });

// The message boxes are Windows' own: a failure is reported with
// FormatMessageW's words and the OK button with the exclamation icon, the
// question before replacing a file has Yes and No with the question icon,
// and its answers are the buttons' IDYES and IDNO.
TEST_F(CommandsTest, MessagesSpeakWindowsWordsAndCodes) {
    TestFolder folder;
    const std::u16string missing = folder / u"ない.bin";
    set_field(missing);
    click(form->cmd_disp);
    ASSERT_EQ(services.messages.size(), 1u);
    const std::u16string reason = sys::from_wtf8(sys::error_text(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(services.messages[0].prompt,
              u"ファイルを読み込めませんでした。\n" + missing + u"\n" + reason);
    EXPECT_EQ(services.messages[0].buttons, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(services.messages[0].title, u"Plim");

    const std::u16string path = folder / u"テスト.bin";
    write_file(path, counting_bytes(300));
    set_field(path);
    click(form->cmd_disp);
    const std::u16string target = folder / u"保存テスト.txt";
    write_file(target, "old");
    services.messages.clear();
    services.dialog_answers = {target, target};
    services.message_answers = {IDNO, IDYES};
    choose(win32::Form1::id_mnu_file_save);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].buttons, 36);
    EXPECT_EQ(services.messages[0].buttons, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(read_file(target), "old");
    choose(win32::Form1::id_mnu_file_save);
    EXPECT_EQ(read_file(target), cp932(expected_listing(path, 1)) + "\r\n");
}

TEST_F(CommandsTest, AccessKeysPressTheButtonsAndAHeldAltNListsAPagePerRepeat) {
    TestFolder folder;
    const std::u16string path = folder / u"keys.bin";
    write_file(path, counting_bytes(4096));
    set_field(path);
    // Enter and Esc start nothing: Tab after them shows they were handled.
    press(VK_RETURN);
    press(VK_ESCAPE);
    press(VK_TAB);
    ASSERT_TRUE(pump_until([&] { return GetFocus() == form->Text2.hwnd; }));
    EXPECT_EQ(listing(), u"");
    EXPECT_EQ(form->commands.file_pos, 0);

    press('D', {VK_MENU});
    ASSERT_TRUE(pump_until([&] { return form->commands.file_pos == 257; }));
    EXPECT_EQ(listing(), expected_listing(path, 1));
    // The key held down: the first press and two repeats.
    send_keys({{VK_MENU}, {'N'}, {'N'}, {'N'}, {'N', true}, {VK_MENU, true}});
    ASSERT_TRUE(pump_until([&] { return form->commands.file_pos == 257 + 3 * 256; }))
        << form->commands.file_pos;
    EXPECT_EQ(listing(), expected_listing(path, 4));

    press('B', {VK_MENU});
    ASSERT_TRUE(pump_until([&] { return services.dialogs.size() == 1; }));
    // Alt+F opens the menu, O chooses 開く.
    press('F', {VK_MENU});
    press('O');
    ASSERT_TRUE(pump_until([&] { return services.dialogs.size() == 2; }));
    press('F', {VK_MENU});
    press('S');
    ASSERT_TRUE(pump_until([&] { return services.dialogs.size() == 3; }));
    EXPECT_TRUE(services.dialogs[2].save);
    EXPECT_EQ(listing(), expected_listing(path, 4));

    press('X', {VK_MENU});
    EXPECT_TRUE(pump_until([&] { return form->hwnd() == nullptr; }));
    EXPECT_TRUE(services.messages.empty());
}

// Whatever ends the program while a save waits for the disk (the close box,
// 終了, the session's end), the window's commands stop, nothing is shown, and
// the save is finished before the program ends.
TEST_F(CommandsTest, EndingDuringASaveFinishesTheSaveFirst) {
    for (const char* way : {"close box", "exit", "end of session"}) {
        SCOPED_TRACE(way);
        Gate gate;
        win32::Form1Options options;  // the usual 50 ms grace period
        options.engine.save_file = [&gate](const std::string& path,
                                           const save::ProduceBytes& produce, save::Replace replace,
                                           save::Saved& saved) {
            gate.pass();
            return save::save_file(path, produce, save::stall_timeout, replace, &saved);
        };
        form.reset();
        open_window(std::move(options));
        TestFolder folder;
        const std::u16string target = folder / u"保存.PLM";
        set_field(u"x");
        form->listing().set_text(u"File name=x\r\n\r\n");
        services.dialog_answers = {target};
        choose(win32::Form1::id_mnu_file_save);
        ASSERT_TRUE(gate.reached(1));
        EXPECT_TRUE(form->commands.saving());
        std::thread opener([&gate] {
            Sleep(200);
            gate.open();
        });
        if (std::string_view(way) == "close box") {
            SendMessageW(form->hwnd(), WM_CLOSE, 0, 0);
        } else if (std::string_view(way) == "exit") {
            click(form->Command3);
        } else {
            EXPECT_EQ(SendMessageW(form->hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
            // The session ends once this returns: the save has ended by then.
            SendMessageW(form->hwnd(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
            EXPECT_FALSE(form->commands.saving());
            EXPECT_EQ(read_file(target), "File name=x\r\n\r\n\r\n");
        }
        EXPECT_EQ(form->hwnd(), nullptr);
        form->commands.finish_saves();  // as wWinMain does after its loop
        opener.join();
        EXPECT_EQ(read_file(target), "File name=x\r\n\r\n\r\n");
        EXPECT_TRUE(services.messages.empty());
    }
}

// A drop of files, as the shell hands it to the window.
HGLOBAL dropped_files(const std::vector<std::u16string>& paths) {
    std::u16string names;
    for (const auto& path : paths) {
        names += path + u'\0';
    }
    names += u'\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(char16_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::copy(names.begin(), names.end(),
              reinterpret_cast<char16_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES)));
    GlobalUnlock(memory);
    return memory;
}

TEST_F(CommandsTest, TheFirstFileDroppedOnTheWindowIsListed) {
    TestFolder folder;
    const std::u16string first = folder / u"一つ目.bin";
    const std::u16string second = folder / u"二つ目.bin";
    write_file(first, counting_bytes(20));
    write_file(second, counting_bytes(30));
    set_field(u"typed");
    PostMessageW(form->hwnd(), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(dropped_files({first, second})), 0);
    ASSERT_TRUE(pump_until([&] { return form->commands.file_pos == 21; }));
    EXPECT_EQ(field(), first);
    EXPECT_EQ(listing(), expected_listing(first, 1));
}

TEST(CommandLine, OneFileOptionsAndMisuse) {
    using win32::read_command_line;
    EXPECT_FALSE(read_command_line({}).file);
    EXPECT_FALSE(read_command_line({}).message);
    EXPECT_EQ(read_command_line({u"C:\\ファイル.bin"}).file, u"C:\\ファイル.bin");
    EXPECT_EQ(read_command_line({u"--", u"-name"}).file, u"-name");
    EXPECT_EQ(read_command_line({u"-"}).file, u"-");
    for (const auto& help : {u"--help", u"-h", u"/?"}) {
        const auto line = read_command_line({help});
        EXPECT_EQ(line.exit_status, 0);
        ASSERT_TRUE(line.message);
        EXPECT_TRUE(line.message->starts_with(u"使い方: plim.exe"));
        EXPECT_FALSE(line.file);
    }
    EXPECT_EQ(read_command_line({u"--version"}).message, u"Plim " PLIM_VERSION);
    for (const auto& misuse :
         std::vector<std::vector<std::u16string>>{{u"a", u"b"}, {u"--frobnicate"}, {u"-x", u"a"}}) {
        const auto line = read_command_line(misuse);
        EXPECT_EQ(line.exit_status, 2);
        EXPECT_TRUE(line.message);
        EXPECT_FALSE(line.file);
    }
}

TEST_F(CommandsTest, TheCommandLinesFileIsListedOnceTheWindowReadsItsMessages) {
    TestFolder folder;
    const std::u16string path = folder / u"引数.bin";
    write_file(path, counting_bytes(40));
    form->post_display_file(path);
    EXPECT_EQ(listing(), u"");  // not before the window is up
    ASSERT_TRUE(pump_until([&] { return form->commands.file_pos == 41; }));
    EXPECT_EQ(field(), path);
    EXPECT_EQ(listing(), expected_listing(path, 1));
}

TEST(Program, PlimExeListsTheFileItIsGiven) {
    TestFolder folder;
    const std::u16string path = folder / u"プログラム.bin";
    write_file(path, counting_bytes(50));
    std::wstring command = L"\"" PLIM_EXE L"\" \"" + wide(path) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    // Its window, once the caption shows the listed file.
    struct Search {
        DWORD process;
        HWND window = nullptr;
    } search{process.dwProcessId};
    const std::u16string wanted = path + u"  50 / 50 Bytes - PLIM";
    const bool found = pump_until(nullptr, [&] {
        EnumWindows(
            [](HWND window, LPARAM data) {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t kind[32] = {};
                GetClassNameW(window, kind, 32);
                if (owner == s->process && std::wstring(kind) == L"PlimForm1") {
                    s->window = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.window != nullptr && text_of(search.window) == wanted;
    });
    EXPECT_TRUE(found) << utf8(search.window ? text_of(search.window) : u"(no window)");
    if (search.window != nullptr) {
        PostMessageW(search.window, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    EXPECT_EQ(status, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

TEST_F(CommandsTest, AReadThatBlocksLeavesTheWindowAnsweringWithTheBusyCursor) {
    Gate gate;
    win32::Form1Options options;  // the usual 50 ms grace period
    options.engine.read_page = [&gate](const std::string& path, std::int64_t file_pos) {
        gate.pass();
        return listing::read_page(path, file_pos);
    };
    form.reset();
    open_window(std::move(options));
    TestFolder folder;
    const std::u16string path = folder / u"遅い.bin";
    write_file(path, counting_bytes(1000));
    set_field(path);

    // The pointer over the listing view.
    RECT view{};
    GetWindowRect(form->Text2.hwnd, &view);
    SetCursorPos((view.left + view.right) / 2, (view.top + view.bottom) / 2);
    click(form->cmd_disp);
    ASSERT_TRUE(gate.reached(1));
    EXPECT_TRUE(form->commands.busy());
    click(form->cmd_next);  // waits its turn
    EXPECT_EQ(form->commands.file_pos, 1);
    EXPECT_TRUE(pump_until([&] { return form->busy_cursor(); }));
    HCURSOR busy = LoadCursorW(nullptr, IDC_APPSTARTING);
    EXPECT_TRUE(pump_until([&] { return GetCursor() == busy; }));

    gate.open();
    ASSERT_TRUE(pump_until([&] { return !form->commands.busy(); }));
    EXPECT_EQ(listing(), expected_listing(path, 2));
    EXPECT_FALSE(form->busy_cursor());
    EXPECT_TRUE(pump_until([&] { return GetCursor() != busy; }));
}

// Drives the common dialog that opens on this thread from another thread, as
// a person would: finds it by its title, types `name` and presses OK.
class DialogDriver {
  public:
    explicit DialogDriver(std::u16string name)
        : thread_([this, name = std::move(name)] { drive(name); }) {}
    ~DialogDriver() { thread_.join(); }
    bool done() const { return done_; }

  private:
    void drive(const std::u16string& name) {
        HWND dialog = nullptr;
        for (int i = 0; i < 1000 && dialog == nullptr; ++i) {
            dialog = FindWindowW(L"#32770", L"ファイルを選択");
            if (dialog == nullptr) {
                Sleep(10);
            }
        }
        if (dialog == nullptr) {
            return;
        }
        // The file name box: a combo box (cmb13) with its edit field, or an
        // edit field (edt1).
        HWND edit = GetDlgItem(dialog, 0x47C);
        if (edit != nullptr) {
            if (HWND inner = FindWindowExW(edit, nullptr, L"Edit", nullptr)) {
                edit = inner;
            }
        } else {
            edit = GetDlgItem(dialog, 0x480);
        }
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide(name).c_str()));
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        done_ = true;
    }

    std::atomic<bool> done_ = false;
    std::thread thread_;
};

TEST(RealDialogs, OpenAndSaveGoThroughTheCommonDialogs) {
    win32::Services system;
    win32::Form1Options options;
    options.quit_when_closed = false;
    win32::Form1 form(system, std::move(options));
    form.show();
    TestFolder folder;
    const std::u16string path = folder / u"本物.bin";
    write_file(path, counting_bytes(100));
    {
        DialogDriver driver(path);
        SendMessageW(form.hwnd(), WM_COMMAND, MAKEWPARAM(win32::Form1::id_mnu_file_open, 0), 0);
        ASSERT_TRUE(pump_until(&form, [&] { return driver.done(); }));
    }
    ASSERT_TRUE(pump_until(&form, [&] { return form.commands.file_pos == 101; }));
    EXPECT_EQ(text_of(form.Text1.hwnd), path);
    EXPECT_EQ(form.listing().text(), expected_listing(path, 1));

    // A name typed without an extension gets the default one; a new file
    // gets no question.
    {
        DialogDriver driver(folder / u"保存");
        SendMessageW(form.hwnd(), WM_COMMAND, MAKEWPARAM(win32::Form1::id_mnu_file_save, 0), 0);
        ASSERT_TRUE(pump_until(&form, [&] { return driver.done(); }));
    }
    const std::u16string saved = folder / u"保存.PLM";
    ASSERT_TRUE(pump_until(&form, [&] { return exists(saved); }));
    EXPECT_EQ(read_file(saved), cp932(expected_listing(path, 1)) + "\r\n");

    // The open dialog lets a name through that names no file; the Open
    // command then ends without a word.
    const std::u16string missing = folder / u"ない.bin";
    {
        DialogDriver driver(missing);
        SendMessageW(form.hwnd(), WM_COMMAND, MAKEWPARAM(win32::Form1::id_mnu_file_open, 0), 0);
        ASSERT_TRUE(pump_until(&form, [&] { return driver.done(); }));
    }
    ASSERT_TRUE(pump_until(&form, [&] { return text_of(form.Text1.hwnd) == missing; }));
    EXPECT_EQ(form.listing().text(), u"File name=" + missing + u"\r\n\r\n");
}

}  // namespace
