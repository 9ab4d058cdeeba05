// plim.exe driven as a person would, through the keyboard alone: a path
// typed into the field, 表示, 次 a few times, ファイル → 保存 over an existing
// file in the real save dialog, はい in the question. The saved file is the
// listing in code page 932, byte for byte, a Japanese file name included.
// And 参照 with a path typed into the real open dialog, 次 by its key at once,
// and Enter, Enter in the save dialog and the question over the listed file,
// which keeps it.
#include <windows.h>

#include <gtest/gtest.h>

#include "listing/page.h"
#include "tests/win32/window_fixture.h"

namespace {

// The top-level window of `process` of the class `kind` (or with the title
// `title`), once there is one.
HWND wait_for_window(DWORD process, const wchar_t* kind, const wchar_t* title) {
    struct Search {
        DWORD process;
        const wchar_t* kind;
        const wchar_t* title;
        HWND found = nullptr;
    } search{process, kind, title};
    pump_until(nullptr, [&] {
        EnumWindows(
            [](HWND window, LPARAM data) {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t kind[64] = {}, title[128] = {};
                GetClassNameW(window, kind, 64);
                GetWindowTextW(window, title, 128);
                if (owner == s->process && IsWindowVisible(window) &&
                    (s->kind == nullptr || std::wstring(kind) == s->kind) &&
                    (s->title == nullptr || std::wstring(title) == s->title)) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    });
    return search.found;
}

// Keys for the window in front.
void to_front(HWND window) {
    SetForegroundWindow(window);
    pump_until(nullptr, [&] { return GetForegroundWindow() == window; });
}

// plim.exe started as a person starts it, its window in front; closed from
// its close box at the end, and waited for.
class RunningPlim {
  public:
    RunningPlim() {
        std::wstring command = L"\"" PLIM_EXE L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &process_);
        EXPECT_TRUE(started_);
        if (started_) {
            form_ = wait_for_window(process_.dwProcessId, L"PlimForm1", nullptr);
        }
        if (form_ != nullptr) {
            to_front(form_);
        }
    }
    ~RunningPlim() {
        if (!started_) {
            return;
        }
        if (form_ != nullptr) {
            PostMessageW(form_, WM_CLOSE, 0, 0);
        }
        const bool ended = WaitForSingleObject(process_.hProcess, 20000) == WAIT_OBJECT_0;
        EXPECT_TRUE(ended);
        if (!ended) {
            TerminateProcess(process_.hProcess, 1);
        }
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    RunningPlim(const RunningPlim&) = delete;
    RunningPlim& operator=(const RunningPlim&) = delete;

    // Its window, once shown; null when none came.
    HWND form() const { return form_; }
    DWORD id() const { return process_.dwProcessId; }

  private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
    HWND form_ = nullptr;
};

TEST(AsAPersonWould, TypeAPathDisplayNextAndSaveOverAFileWithYes) {
    TestFolder folder;
    const std::u16string path = folder / u"テスト データ.bin";
    std::string bytes = counting_bytes(256) + "日本語のファイル名と、ASCII の文字。";
    bytes += counting_bytes(700);
    write_file(path, bytes);  // four pages
    const std::u16string target = folder / u"保存先.txt";
    write_file(target, "an older listing");

    const RunningPlim plim;
    const HWND form = plim.form();
    ASSERT_NE(form, nullptr);

    // The focus starts in the file-name field.
    type_text(path);
    press('D', {VK_MENU});
    for (int i = 0; i < 3; ++i) {
        press('N', {VK_MENU});
    }
    const std::string size = std::to_string(bytes.size());
    const std::u16string all_listed =
        path + u"  " + sys::from_wtf8(size + " / " + size) + u" Bytes - PLIM";
    EXPECT_TRUE(pump_until(nullptr, [&] { return text_of(form) == all_listed; }))
        << utf8(text_of(form));

    press('F', {VK_MENU});
    press('S');
    HWND dialog = wait_for_window(plim.id(), L"#32770", L"ファイルを選択");
    ASSERT_NE(dialog, nullptr);
    to_front(dialog);
    type_text(target);
    press(VK_RETURN);
    HWND question = wait_for_window(plim.id(), L"#32770", L"上書きの確認");
    ASSERT_NE(question, nullptr);
    to_front(question);
    press('Y');  // はい(Y)

    std::string expected = "File name=";
    for (char16_t c : path) {
        // The path's characters in code page 932.
        char out[4] = {};
        BOOL lacking = FALSE;
        const wchar_t w = c;
        const int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &w, 1, out, 4, "?", &lacking);
        expected.append(out, static_cast<std::size_t>(n));
    }
    expected += "\r\n\r\n";
    std::int64_t pos = 1;
    for (int page = 0; page < 4; ++page) {
        const listing::PageResult read = listing::read_page(sys::to_wtf8(path), pos);
        expected += read.text;
        pos = read.file_pos;
    }
    expected += "\r\n";
    EXPECT_TRUE(pump_until(nullptr, [&] { return read_file(target) == expected; }));
    EXPECT_EQ(read_file(target), expected);
}

// 参照, a path typed into the real open dialog, Enter: the file is listed,
// and the first Alt+N lists its next page. Then ファイル → 保存, Enter in the
// save dialog, which offers the listed file's own name, and Enter in the
// question: the listed file is kept as it was.
TEST(AsAPersonWould, OpenPageOnThenEnterEnterInSaveKeepsTheListedFile) {
    TestFolder folder;
    const std::u16string path = folder / u"victim.bin";
    const std::string bytes = counting_bytes(700);
    write_file(path, bytes);

    const RunningPlim plim;
    const HWND form = plim.form();
    ASSERT_NE(form, nullptr);
    const auto caption_shows = [&](std::size_t listed) {
        const std::u16string expected =
            path + u"  " +
            sys::from_wtf8(std::to_string(listed) + " / " + std::to_string(bytes.size())) +
            u" Bytes - PLIM";
        return pump_until(nullptr, [&] { return text_of(form) == expected; });
    };

    press('B', {VK_MENU});
    HWND open = wait_for_window(plim.id(), L"#32770", L"ファイルを選択");
    ASSERT_NE(open, nullptr);
    to_front(open);
    type_text(path);
    press(VK_RETURN);
    EXPECT_TRUE(caption_shows(256)) << utf8(text_of(form));
    pump_until(nullptr, [&] { return GetForegroundWindow() == form; });
    press('N', {VK_MENU});  // the first key after the dialog
    EXPECT_TRUE(caption_shows(512)) << utf8(text_of(form));

    press('F', {VK_MENU});
    press('S');
    HWND save = wait_for_window(plim.id(), L"#32770", L"ファイルを選択");
    ASSERT_NE(save, nullptr);
    to_front(save);
    press(VK_RETURN);
    HWND question = wait_for_window(plim.id(), L"#32770", L"上書きの確認");
    ASSERT_NE(question, nullptr);
    to_front(question);
    press(VK_RETURN);
    EXPECT_TRUE(pump_until(nullptr, [&] { return !IsWindow(question); }));
    // The commands run one at a time: once 次 has listed the last page, the
    // save has ended, and that page came from the file as it was.
    to_front(form);
    press('N', {VK_MENU});
    EXPECT_TRUE(caption_shows(bytes.size())) << utf8(text_of(form));
    EXPECT_TRUE(read_file(path) == bytes) << "the listed file was replaced";
}

}  // namespace
