// What the user feels in the Win32 window under Wine: each case goes through
// the real buttons, with the messages handled and the window painted before
// the clock stops. A window per size; the sizes take turns, a sample each,
// so that the machine's other work weighs on all alike. Beside them, the
// system's EDIT and RichEdit controls holding the same texts take one more
// page each, as a view on those controls would.
//
//   memory     the growth of the working set per listed file byte
//   next       one press of 次 with N pages shown (built by presses of 次;
//              on one page, Display, not timed, goes before each press)
//   display    one press of 表示 after N pages
//   then idle  the window's work once idle after it (the old listing's
//              memory given back)
//   EDIT, RichEdit  one page appended at the end of N pages and the caret
//              brought there, painted
//
//   scripts/wine-run build-windows/win32/window_win32_bench.exe [PAGES ...]
//   (default: 1 1000 10000; under xvfb-run without a display)
#include <windows.h>
// After windows.h, which they need.
#include <psapi.h>
#include <richedit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "listing/page.h"
#include "system/wtf8.h"
#include "win32/form1.h"
#include "win32/services.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class Quiet : public win32::Services {
  public:
    void beep() override {}
};

// Handles what waits, then paints every window that needs it.
void settle(HWND window) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

struct Times {
    double median = 0;
    double mean = 0;
    double max = 0;
};

Times summary(std::vector<double> samples) {
    Times t;
    std::sort(samples.begin(), samples.end());
    t.median = samples[samples.size() / 2];
    for (double s : samples) {
        t.mean += s / static_cast<double>(samples.size());
    }
    t.max = samples.back();
    return t;
}

void report(const char* what, long long pages, const Times& t) {
    std::printf("%-10s %6lld pages   median %8.3f ms   mean %8.3f ms   max %8.3f ms\n", what, pages,
                t.median, t.mean, t.max);
    std::fflush(stdout);
}

std::size_t resident_bytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.WorkingSetSize;
}

// The listed file: 256 pages of varied bytes, removed at the end.
constexpr std::int64_t file_pages = 256;

struct ListedFile {
    std::filesystem::path path;
    ListedFile() {
        path = std::filesystem::temp_directory_path() /
               (L"plim-win32-bench-" + std::to_wstring(GetCurrentProcessId()) + L".bin");
        std::string bytes(file_pages * 256, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(i * 131 + 7);
        }
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~ListedFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

// The window listing the file, shown.
struct Window {
    Quiet services;
    win32::Form1 form;
    long long pages = 0;

    explicit Window(const std::u16string& path) : form(services, options()) {
        form.show();
        SetWindowTextW(form.Text1.hwnd, std::wstring(path.begin(), path.end()).c_str());
        settle(form.hwnd());
    }
    static win32::Form1Options options() {
        win32::Form1Options o;
        o.quit_when_closed = false;
        return o;
    }
    void click(const win32::Control& button) {
        SendMessageW(button.hwnd, BM_CLICK, 0, 0);
        settle(form.hwnd());
    }
    void display() {
        click(form.cmd_disp);
        pages = 1;
    }
    void next() {
        // The file starts over at its end, so that the listing grows on.
        if (form.commands.file_pos > file_pages * 256) {
            form.commands.file_pos = 1;
        }
        click(form.cmd_next);
        ++pages;
    }
};

// A system control showing `text`, in the listing's place and font.
struct SystemControl {
    HWND frame;
    HWND control;
    SystemControl(const wchar_t* kind, const std::u16string& text, HFONT font) {
        frame = CreateWindowExW(0, L"STATIC", L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 694,
                                496, nullptr, nullptr, nullptr, nullptr);
        control = CreateWindowExW(0, kind, L"",
                                  WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE |
                                      ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN,
                                  0, 0, 678, 406, frame, nullptr, nullptr, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
        SendMessageW(control, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
        SetWindowTextW(control, reinterpret_cast<const wchar_t*>(text.c_str()));
        settle(frame);
    }
    ~SystemControl() { DestroyWindow(frame); }
    void append(const std::u16string& page) {
        SendMessageW(control, EM_SETSEL, -1, -1);
        SendMessageW(control, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(page.c_str()));
        SendMessageW(control, EM_SETSEL, -1, -1);
        SendMessageW(control, EM_SCROLLCARET, 0, 0);
        settle(frame);
    }
};

// Brings `window` to the front and paints what waits, not timed.
void to_front(HWND window) {
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    settle(window);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::wcstoll(argv[i], nullptr, 10));
    }
    if (sizes.empty()) {
        sizes = {1, 1000, 10000};
    }
    std::sort(sizes.begin(), sizes.end());
    LoadLibraryW(L"Msftedit.dll");
    const ListedFile file;
    const std::u16string path = file.path.u16string();
    constexpr int presses = 40;
    constexpr int displays = 10;

    // A window per size, its listing built by presses of 次. The cases then
    // take turns, a sample each, so that the machine's other work weighs on
    // every size alike.
    std::printf("Plim's Win32 window, %d samples a case, the sizes in turn\n", presses);
    std::vector<std::unique_ptr<Window>> windows;
    for (const long long size : sizes) {
        const std::size_t before = resident_bytes();
        auto window = std::make_unique<Window>(path);
        window->display();
        while (window->pages < size) {
            window->next();
        }
        if (size > 1) {
            std::printf("%-10s %6lld pages   %8.1f B per listed file byte\n", "memory", size,
                        static_cast<double>(resident_bytes() - before) /
                            static_cast<double>((size - 1) * 256));
        }
        windows.push_back(std::move(window));
    }

    std::vector<std::vector<double>> next(sizes.size());
    for (int round = 0; round < presses; ++round) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            Window& window = *windows[i];
            to_front(window.form.hwnd());
            if (sizes[i] == 1) {
                window.display();  // back to one page, not timed
            }
            const auto start = Clock::now();
            window.next();
            next[i].push_back(ms_since(start));
        }
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        report("next", sizes[i], summary(next[i]));
    }

    // Display, then the listing is put back (not timed) once the old one
    // has been given back, which the window does when idle: timed apart.
    std::vector<std::vector<double>> display(sizes.size()), idle(sizes.size());
    for (int round = 0; round < displays; ++round) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            Window& window = *windows[i];
            to_front(window.form.hwnd());
            const std::u16string text = window.form.listing().text();
            const std::int64_t pos = window.form.commands.file_pos;
            const long long pages = window.pages;
            auto start = Clock::now();
            window.display();
            display[i].push_back(ms_since(start));
            Sleep(150);
            start = Clock::now();
            settle(window.form.hwnd());
            idle[i].push_back(ms_since(start));
            window.form.listing().set_text(text);
            window.form.listing().set_caret(text.size());
            window.form.commands.file_pos = pos;
            window.pages = pages;
            Sleep(150);
            settle(window.form.hwnd());
        }
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        report("display", sizes[i], summary(display[i]));
        report("then idle", sizes[i], summary(idle[i]));
    }

    // The system's controls holding the same texts take one more page each.
    HFONT font =
        reinterpret_cast<HFONT>(SendMessageW(windows[0]->form.Text2.hwnd, WM_GETFONT, 0, 0));
    for (const auto& [name, kind] :
         {std::pair{"EDIT", L"EDIT"}, std::pair{"RichEdit", MSFTEDIT_CLASS}}) {
        std::vector<std::unique_ptr<SystemControl>> controls;
        std::vector<long long> shown;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (kind != std::wstring(L"EDIT") && sizes[i] > 3000) {
                continue;  // Wine's RichEdit takes minutes to take such a text
            }
            controls.push_back(
                std::make_unique<SystemControl>(kind, windows[i]->form.listing().text(), font));
            shown.push_back(sizes[i]);
        }
        const std::u16string& text = windows[0]->form.listing().text();
        const std::u16string page =
            text.substr(text.size() - std::min<std::size_t>(text.size(), 1480));
        std::vector<std::vector<double>> appends(controls.size());
        for (int round = 0; round < 10; ++round) {
            for (std::size_t i = 0; i < controls.size(); ++i) {
                to_front(controls[i]->frame);
                const auto start = Clock::now();
                controls[i]->append(page);
                appends[i].push_back(ms_since(start));
            }
        }
        for (std::size_t i = 0; i < controls.size(); ++i) {
            report(name, shown[i], summary(appends[i]));
        }
    }
    return 0;
}
