// plim-dump.exe: what it writes is what the window's Save writes after
// listing the file to its end, in the ANSI code page (932 here), and its
// errors name the program and the system's reason.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "listing/format.h"
#include "listing/page.h"
#include "listing/text_column.h"
#include "save/save_file.h"
#include "tests/app/scripted_window.h"
#include "tests/win32/folder.h"

namespace {

using namespace windows_test;
using namespace std::chrono_literals;

// Whether plim-dump.exe speaks Japanese here: the user's UI language is
// Japanese (as under scripts/wine-run), or else English.
bool japanese() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

// A message as plim-dump.exe words it in this user's language.
std::string said(const std::string& english, const std::string& in_japanese) {
    return japanese() ? in_japanese : english;
}

// `text` in the ANSI code page, "?" for what it lacks.
std::string ansi(std::u16string_view text) {
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, bytes.data(), size, nullptr,
                        nullptr);
    return bytes;
}

std::string ansi(const std::string& utf8) {
    return ansi(sys::from_wtf8(utf8));
}

// What Plim's window on Windows saves after Display and Next to the end of
// `file`, into `saved`: the view's text and CR LF in the ANSI code page,
// through the save routine. The commands wait for their file work briefly
// and go on through the window's events.
std::string saved_by_the_window(const fs::path& file, const fs::path& saved) {
    ScriptedWindow window;
    app::Commands commands(window, window, window, app::Engine{}, 10ms);
    const auto click = [&](void (app::Commands::*command)()) {
        (commands.*command)();
        while (commands.busy()) {
            if (!window.run_event()) {
                ADD_FAILURE() << "a command did not end";
                return;
            }
        }
    };
    window.field = file.u16string();
    click(&app::Commands::cmd_disp_Click);
    for (int beeps = window.beeps; window.beeps == beeps && window.messages.empty();) {
        click(&app::Commands::cmd_next_Click);
    }
    EXPECT_TRUE(window.messages.empty()) << utf8(window.messages.front().prompt);
    const auto failure = save::save_file(bytes_of(saved), [&](const save::WriteBytes& write) {
        return write(ansi(window.listing + u"\r\n"));
    });
    EXPECT_FALSE(failure) << failure->error;
    return read_all(saved);
}

struct DumpRun {
    DWORD status = 0xFFFFFFFF;
    std::string out;
    std::string err;
};

// An argument quoted for the command line as the C runtime splits it.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

// plim-dump.exe, beside this program in the build.
fs::path dump_program() {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return (fs::path(self).parent_path() / fs::path(PLIM_DUMP_RELATIVE)).lexically_normal();
}

// Runs plim-dump.exe with `arguments`. Standard input is NUL, or a pipe
// that gets `input` a piece at a time; standard output goes into a file of
// `folder` (or to `out` when given) and standard error into another. It gets
// those three handles and no other, and no console window.
DumpRun run_dump(const Folder& folder, const std::vector<std::wstring>& arguments,
                 HANDLE out = nullptr, const std::string* input = nullptr) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto file = [&](const fs::path& path, DWORD access, DWORD disposition) {
        return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE pipe_out = INVALID_HANDLE_VALUE;
    HANDLE pipe_in = INVALID_HANDLE_VALUE;
    if (input != nullptr) {
        // Only the reading end goes to the program, which sees the end of
        // its input once the writing end is closed.
        EXPECT_TRUE(CreatePipe(&pipe_out, &pipe_in, &inherited, 0));
        SetHandleInformation(pipe_in, HANDLE_FLAG_INHERIT, 0);
    }
    Handle in_file(input != nullptr ? pipe_out : file(L"NUL", GENERIC_READ, OPEN_EXISTING));
    Handle pipe_writer(pipe_in);
    const Handle out_file(out == nullptr ? file(folder / u"out", GENERIC_WRITE, CREATE_ALWAYS)
                                         : INVALID_HANDLE_VALUE);
    const Handle err_file(file(folder / u"err", GENERIC_WRITE, CREATE_ALWAYS));
    HANDLE handles[] = {in_file.get(), out == nullptr ? out_file.get() : out, err_file.get()};

    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> list_memory(size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
    EXPECT_TRUE(InitializeProcThreadAttributeList(list, 1, 0, &size));
    EXPECT_TRUE(UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                          sizeof handles, nullptr, nullptr));
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = handles[0];
    startup.StartupInfo.hStdOutput = handles[1];
    startup.StartupInfo.hStdError = handles[2];
    startup.lpAttributeList = list;

    const fs::path program = dump_program();
    std::wstring command_line = quoted(program.wstring());
    for (const std::wstring& argument : arguments) {
        command_line += L" " + quoted(argument);
    }
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr,
                                        TRUE, CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                                        nullptr, nullptr, &startup.StartupInfo, &process);
    DeleteProcThreadAttributeList(list);
    if (!started) {
        ADD_FAILURE() << "cannot start " << program.string() << ": " << GetLastError();
        return {};
    }
    const Handle process_handle(process.hProcess);
    const Handle thread_handle(process.hThread);
    in_file.close();  // the program's now, alone
    if (input != nullptr) {
        // Pieces of an odd size, so that reads end anywhere in a page; a
        // program that stops reading early ends the writing.
        constexpr std::size_t piece = 1000;
        for (std::size_t done = 0; done < input->size(); done += piece) {
            const auto size = static_cast<DWORD>(std::min(piece, input->size() - done));
            DWORD written = 0;
            if (!WriteFile(pipe_writer.get(), input->data() + done, size, &written, nullptr)) {
                break;
            }
        }
        pipe_writer.close();
    }
    DumpRun run;
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "plim-dump.exe did not end within a minute";
        TerminateProcess(process.hProcess, 255);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    GetExitCodeProcess(process.hProcess, &run.status);
    run.out = out == nullptr ? read_all(folder.path() / L"out") : "";
    run.err = read_all(folder.path() / L"err");
    return run;
}

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 37 + 11);
    }
    return bytes;
}

// Byte for byte what Save writes, for names in and beyond code page 932 and
// files of no page, one page and several.
TEST(DumpOnWindows, WritesWhatTheWindowSaves) {
    for (const char16_t* name : {u"一覧表示.bin", u"한국어 ﾃｽﾄ.bin"}) {
        for (const std::size_t size : {0, 20, 600}) {
            SCOPED_TRACE(utf8(name) + " " + std::to_string(size));
            Folder folder;
            const fs::path file = folder / name;
            write_file(file, pattern(size));
            const DumpRun run = run_dump(folder, {file.wstring()});
            EXPECT_EQ(run.status, 0u) << run.err;
            EXPECT_EQ(run.err, "");
            const std::string saved = saved_by_the_window(file, folder / u"saved.PLM");
            EXPECT_EQ(run.out.size(), saved.size());
            EXPECT_TRUE(run.out == saved);
            EXPECT_EQ(run.out.substr(0, 10 + ansi(bytes_of(file)).size() + 4),
                      listing::file_name_line(ansi(bytes_of(file))));
        }
    }
}

// A file of more than one block of the program's reads (1 MiB): the pages
// that the page routine gives, one after the other.
TEST(DumpOnWindows, ListsLargeFilesPageAfterPage) {
    Folder folder;
    const fs::path file = folder / u"大きい.bin";
    const std::int64_t size = 2 * (1 << 20) + 300;
    write_file(file, pattern(static_cast<std::size_t>(size)));
    std::string expected = listing::file_name_line(ansi(bytes_of(file)));
    for (std::int64_t pos = 1; pos <= size; pos += 256) {
        const listing::PageResult page = listing::read_page(bytes_of(file), pos);
        ASSERT_TRUE(page.is_page()) << page.error;
        expected += page.text;
    }
    expected += "\r\n";
    const DumpRun run = run_dump(folder, {file.wstring()});
    EXPECT_EQ(run.status, 0u) << run.err;
    EXPECT_EQ(run.out.size(), expected.size());
    EXPECT_TRUE(run.out == expected);
}

// The name's characters in code page 932: 一覧表示 is 88 EA 97 97 95 5C 8E A6,
// with a 0x5C ("\") as the second byte of 表; a character that the code
// page lacks is "?".
TEST(DumpOnWindows, TheFileNameLineIsInTheAnsiCodePage) {
    ASSERT_EQ(GetACP(), 932u) << "the tests run in code page 932 (scripts/wine-run)";
    Folder folder;
    const fs::path file = folder / u"一覧表示 한.bin";
    write_file(file, "x");
    const DumpRun run = run_dump(folder, {file.wstring()});
    ASSERT_EQ(run.status, 0u) << run.err;
    const std::string name = "\x88\xEA\x97\x97\x95\x5C\x8E\xA6 ?.bin\r\n\r\n";
    EXPECT_EQ(run.out.substr(0, 10), "File name=");
    EXPECT_NE(run.out.find(name), std::string::npos) << run.out.substr(0, 100);
}

// The messages in the ANSI code page, as standard error is a file here.
TEST(DumpOnWindows, AFileThatCannotBeListedIsNamedWithTheSystemsReason) {
    Folder folder;
    struct Case {
        fs::path path;
        DWORD error;
    };
    for (const Case& c : {Case{folder / u"ありません.bin", ERROR_FILE_NOT_FOUND},
                          Case{folder / u"ない" / u"x.bin", ERROR_PATH_NOT_FOUND},
                          Case{folder.path(), ERROR_ACCESS_DENIED}}) {
        SCOPED_TRACE(bytes_of(c.path));
        const DumpRun run = run_dump(folder, {c.path.wstring()});
        EXPECT_EQ(run.status, 1u);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  ansi("plim-dump: " + bytes_of(c.path) + ": " + system_words(c.error) + "\n"));
    }
}

TEST(DumpOnWindows, AnOutputThatTakesNoWritesIsReported) {
    Folder folder;
    const fs::path file = folder / u"listed.bin";
    write_file(file, pattern(100));
    write_file(folder / u"read-only out", "");
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const Handle out(CreateFileW((folder / u"read-only out").c_str(), GENERIC_READ, share_all,
                                 &inherited, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(out.valid());
    const DumpRun run = run_dump(folder, {file.wstring()}, out.get());
    EXPECT_EQ(run.status, 1u);
    EXPECT_EQ(run.err, ansi(said("plim-dump: cannot write to standard output: ",
                                 "plim-dump: 標準出力に書き込めません: ") +
                            system_words(ERROR_ACCESS_DENIED) + "\n"));
}

// The pages of `bytes`, the first of which lies at `offset`.
std::string pages(std::uint64_t offset, std::string_view bytes) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 256) {
        const std::size_t count = std::min<std::size_t>(256, bytes.size() - at);
        listing::append_page(text, offset + at,
                             reinterpret_cast<const unsigned char*>(bytes.data()) + at, count);
    }
    return text;
}

// "-" is standard input, here a pipe, listed under the name "-"; -s skips
// by reading it.
TEST(DumpOnWindows, ListsStandardInputFromAPipe) {
    Folder folder;
    const std::string bytes = pattern(70000);
    const DumpRun all = run_dump(folder, {L"-"}, nullptr, &bytes);
    EXPECT_EQ(all.status, 0u) << all.err;
    EXPECT_TRUE(all.out == listing::file_name_line("-") + pages(0, bytes) + "\r\n");
    const DumpRun part = run_dump(folder, {L"-s", L"1000", L"-n", L"300", L"-"}, nullptr, &bytes);
    EXPECT_EQ(part.status, 0u) << part.err;
    EXPECT_TRUE(part.out ==
                listing::file_name_line("-") + pages(1000, bytes.substr(1000, 300)) + "\r\n");
}

// -s seeks in a file (from 4 GiB on here, past what 32 bits hold) and -n
// stops, the offsets being the file's own.
TEST(DumpOnWindows, ListsARangeOfAFile) {
    Folder folder;
    const fs::path file = folder / u"範囲.bin";
    const std::string bytes = pattern(5000);
    write_file(file, bytes);
    const DumpRun run = run_dump(folder, {L"-s", L"0x100", L"-n", L"600", file.wstring()});
    EXPECT_EQ(run.status, 0u) << run.err;
    EXPECT_TRUE(run.out == listing::file_name_line(ansi(bytes_of(file))) +
                               pages(256, bytes.substr(256, 600)) + "\r\n");

    const fs::path large = folder / u"large.bin";
    const std::int64_t start = (std::int64_t{1} << 32) + 100;
    {
        const Handle sparse(open_file(large, GENERIC_WRITE, 0, CREATE_ALWAYS));
        LARGE_INTEGER at{};
        at.QuadPart = start;
        DWORD written = 0;
        ASSERT_TRUE(SetFilePointerEx(sparse.get(), at, nullptr, FILE_BEGIN));
        ASSERT_TRUE(WriteFile(sparse.get(), bytes.data(), 300, &written, nullptr));
    }
    const DumpRun beyond = run_dump(folder, {L"-s", std::to_wstring(start), large.wstring()});
    EXPECT_EQ(beyond.status, 0u) << beyond.err;
    EXPECT_TRUE(beyond.out == listing::file_name_line(ansi(bytes_of(large))) +
                                  pages(static_cast<std::uint64_t>(start), bytes.substr(0, 300)) +
                                  "\r\n");
    // Past the end there is nothing to list.
    const DumpRun past = run_dump(folder, {L"-s", L"1G", file.wstring()});
    EXPECT_EQ(past.status, 0u) << past.err;
    EXPECT_EQ(past.out, listing::file_name_line(ansi(bytes_of(file))) + "\r\n");
}

// -r reads a listing back into the bytes it lists, as they are on standard
// output; -o writes a file through the save routine instead, under a
// Japanese name too, replacing one that is there.
TEST(DumpOnWindows, ReadsAListingBackAndWritesAFile) {
    Folder folder;
    const fs::path file = folder / u"元.bin";
    const std::string bytes = pattern(1000) + "\r\n\n\x1a end";
    write_file(file, bytes);
    const fs::path listing_file = folder / u"一覧.PLM";
    const DumpRun listed = run_dump(folder, {L"-o", listing_file.wstring(), file.wstring()});
    EXPECT_EQ(listed.status, 0u) << listed.err;
    EXPECT_EQ(listed.out, "");
    const DumpRun plain = run_dump(folder, {file.wstring()});
    EXPECT_TRUE(read_all(listing_file) == plain.out);

    const DumpRun back = run_dump(folder, {L"-r", listing_file.wstring()});
    EXPECT_EQ(back.status, 0u) << back.err;
    EXPECT_TRUE(back.out == bytes);

    const fs::path copy = folder / u"写し.bin";
    write_file(copy, "old content");
    const DumpRun written =
        run_dump(folder, {L"-r", L"-o", copy.wstring(), listing_file.wstring()});
    EXPECT_EQ(written.status, 0u) << written.err;
    EXPECT_TRUE(read_all(copy) == bytes);

    const fs::path nowhere = folder / u"ない" / u"x.bin";
    const DumpRun failed = run_dump(folder, {L"-o", nowhere.wstring(), file.wstring()});
    EXPECT_EQ(failed.status, 1u);
    const std::string reason = system_words(ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(failed.err,
              ansi(said("plim-dump: cannot write " + bytes_of(nowhere) +
                            ": cannot make a new file beside it (" + reason + ")\n",
                        "plim-dump: " + bytes_of(nowhere) +
                            " に書き込めません: 保存先のフォルダーに書き込み用の新しいファイルを作"
                            "れませんでした（" +
                            reason + "）\n")));
}

// The file read is the file written: refused, as on Linux.
TEST(DumpOnWindows, RefusesToListItsOwnOutput) {
    Folder folder;
    const fs::path file = folder / u"same.bin";
    write_file(file, pattern(100));
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const Handle out(CreateFileW(file.c_str(), FILE_APPEND_DATA, share_all, &inherited,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(out.valid());
    const DumpRun run = run_dump(folder, {file.wstring()}, out.get());
    EXPECT_EQ(run.status, 1u);
    EXPECT_EQ(run.err, ansi("plim-dump: " + bytes_of(file) +
                            said(": the input file is also the output file\n",
                                 ": 入力のファイルが出力のファイルでもあります\n")));
    EXPECT_EQ(read_all(file).size(), 100u);
}

// The character column in other encodings, converted by Windows' own code
// pages, in the ANSI code page (932 here) as the rest: the characters that
// it has, a "." for each byte of one that it lacks; the cells line up as on
// Linux (tests/listing/text_cells_test.cpp). An encoding that the program
// does not know is a wrong command line.
TEST(DumpOnWindows, TextInOtherEncodingsInTheAnsiCodePage) {
    Folder folder;
    const fs::path file = folder / u"text.txt";
    const struct {
        const wchar_t* option;
        std::string bytes;
        std::string column;  // in UTF-8, as the test writes it
        std::size_t cells;   // that it takes
    } cases[] = {
        {L"--text=shift_jis", "A\x93\xfa\x96\x7b\x8c\xea\xb1!", "A日本語ｱ!", 9},
        // 丂 (JIS X 0212), which code page 932 lacks.
        {L"--text=euc-jp", "\xc6\xfc\xcb\xdc\x8e\xb1\x8f\xb0\xa1", "日本ｱ ...", 9},
        // é, which it lacks too.
        {L"--text=utf-8", "\xe6\x97\xa5\xc3\xa9!", "日 ..!", 6},
    };
    for (const auto& c : cases) {
        write_file(file, c.bytes);
        const DumpRun run = run_dump(folder, {c.option, file.wstring()});
        EXPECT_EQ(run.status, 0u) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string want = ansi(c.column) + std::string(16 - c.cells, ' ') + " | \r\n";
        EXPECT_NE(run.out.find(" | " + want), std::string::npos) << run.out;
        EXPECT_TRUE(run.out.starts_with(listing::file_name_line(ansi(bytes_of(file)))));
    }
    const DumpRun unknown = run_dump(folder, {L"--text=latin1", file.wstring()});
    EXPECT_EQ(unknown.status, 2u);
    EXPECT_EQ(unknown.out, "");
    // In the user's language, which quotes it in its own way: the name given
    // stands in it either way.
    EXPECT_NE(unknown.err.find("latin1"), std::string::npos) << unknown.err;
}

// What plim-dump.exe writes block by block, holding back a page for the
// characters that run past it, is what the column writes in one piece, on
// one thread and on several (PLIM_THREADS).
TEST(DumpOnWindows, TextTheSameAcrossBlocksAsInOnePiece) {
    Folder folder;
    const fs::path file = folder / u"text.txt";
    std::string mixed;
    for (std::size_t i = 0; mixed.size() < 200000; ++i) {
        mixed += i % 7 == 0 ? "ab " : i % 3 == 0 ? "\x82\xa0" : "\x93\xfa";  // あ, 日
    }
    // Lead bytes that pair up from the second byte on: a thread that starts
    // a block afresh starts it wrong.
    std::string leads(200000, '\x81');
    leads[0] = ' ';
    for (const std::string& bytes : {mixed, leads}) {
        write_file(file, bytes);
        std::string error;
        const auto column = listing::TextColumn::open(listing::TextEncoding::shift_jis, error);
        ASSERT_TRUE(column) << error;
        std::vector<char> pages((bytes.size() + 255) / 256 * listing::TextColumn::max_page_size);
        const char* end = column->put_pages(
            pages.data(), 0, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0);
        const std::string want =
            listing::file_name_line(ansi(bytes_of(file))) +
            std::string(pages.data(), static_cast<std::size_t>(end - pages.data())) + "\r\n";
        for (const wchar_t* threads : {L"1", L"3"}) {
            SetEnvironmentVariableW(L"PLIM_THREADS", threads);
            const DumpRun run = run_dump(folder, {L"--text=shift_jis", file.wstring()});
            SetEnvironmentVariableW(L"PLIM_THREADS", nullptr);
            ASSERT_EQ(run.status, 0u) << run.err;
            ASSERT_EQ(run.out.size(), want.size());
            EXPECT_TRUE(run.out == want);
        }
    }
}

TEST(DumpOnWindows, OptionsAsOnLinux) {
    Folder folder;
    for (const wchar_t* option : {L"--version", L"-V"}) {
        const DumpRun version = run_dump(folder, {option});
        EXPECT_EQ(version.status, 0u);
        EXPECT_EQ(version.out, "plim-dump " PLIM_VERSION "\n");
    }
    const DumpRun help = run_dump(folder, {L"--help"});
    EXPECT_EQ(help.status, 0u);
    EXPECT_TRUE(help.out.starts_with(ansi(said("Usage: plim-dump [OPTION]... FILE\n",
                                               "使い方: plim-dump [オプション]... ファイル\n"))))
        << help.out;
    EXPECT_EQ(help.out.find('\r'), std::string::npos) << "standard output is binary";
    EXPECT_EQ(run_dump(folder, {L"-h"}).out, help.out);
    // No FILE: standard input (NUL here, not a console) is listed.
    const DumpRun no_file = run_dump(folder, {});
    EXPECT_EQ(no_file.status, 0u) << no_file.err;
    EXPECT_EQ(no_file.out, "File name=-\r\n\r\n\r\n");
    for (const auto& misuse : std::vector<std::vector<std::wstring>>{
             {L"a", L"b"}, {L"--no-such-option", L"a"}, {L"-x", L"a"}, {L"-v", L"a"}}) {
        const DumpRun run = run_dump(folder, misuse);
        EXPECT_EQ(run.status, 2u);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(ansi(said("Try 'plim-dump --help' for more.",
                                         "詳しくは「plim-dump --help」を実行してください。"))),
                  std::string::npos)
            << run.err;
    }
}

// plim-dump.exe speaks the user's UI language where it has a catalog for it
// (Japanese under scripts/wine-run), and English otherwise (WINE_LANG set
// to en_US.UTF-8: dump_tests_windows_english); the system's reasons are the
// system's, and option names, the examples' commands and the listing's
// literals stay as they are. Its words go to a file in the ANSI code page.
TEST(DumpOnWindows, MessagesInTheUsersLanguage) {
    Folder folder;
    const fs::path file = folder / u"some.bin";
    write_file(file, "a");
    const struct {
        std::vector<std::wstring> args;
        std::string english;
        std::string japanese;
    } cases[] = {
        {{L"--bogus"},
         "plim-dump: unknown option '--bogus'\nUsage: plim-dump [OPTION]... FILE\nTry 'plim-dump "
         "--help' for more.\n",
         "plim-dump: 不明なオプションです: --bogus\n使い方: plim-dump [オプション]... ファイル\n"
         "詳しくは「plim-dump --help」を実行してください。\n"},
        {{L"-n", L"-1", file.wstring()},
         "plim-dump: invalid -n/--length '-1': a negative number\nUsage: plim-dump [OPTION]... "
         "FILE\nTry 'plim-dump --help' for more.\n",
         "plim-dump: -n/--length の値「-1」が正しくありません: 負の数です\n使い方: plim-dump "
         "[オプション]... ファイル\n詳しくは「plim-dump --help」を実行してください。\n"},
        {{L"-r", file.wstring()},
         "plim-dump: " + bytes_of(file) +
             ": line 1: expected \"File name=\" and the path of the listed file\n",
         "plim-dump: " + bytes_of(file) +
             ": 1 行目: 「File name=」と一覧にしたファイルのパスがあるはずです\n"},
    };
    for (const auto& c : cases) {
        const DumpRun run = run_dump(folder, c.args);
        EXPECT_NE(run.status, 0u);
        EXPECT_EQ(run.err, ansi(said(c.english, c.japanese)));
    }
    const fs::path missing = folder / u"missing.bin";
    EXPECT_EQ(
        run_dump(folder, {missing.wstring()}).err,
        ansi("plim-dump: " + bytes_of(missing) + ": " + system_words(ERROR_FILE_NOT_FOUND) + "\n"));
    const DumpRun help = run_dump(folder, {L"--help"});
    for (const char* text :
         {"  -s, --skip=", "  -n, --length=", "      --text=", "  -r, --reverse  ",
          "  -o, --output=", "  -h, --help  ", "  -V, --version  ",
          "\n  plim-dump photo.jpg > photo.jpg.PLM    ",
          "\n  plim-dump -s 0x100 -n 600 photo.jpg    ", "\n  tar -c folder | plim-dump -    ",
          "\n  plim-dump -r -o photo.jpg photo.jpg.PLM   "}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
    EXPECT_TRUE(help.out.starts_with(ansi(said("Usage: plim-dump [OPTION]... FILE\n  or:  ",
                                               "使い方: plim-dump [オプション]... ファイル\n"
                                               "または: "))))
        << help.out;
}

}  // namespace
