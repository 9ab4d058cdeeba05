// The Win32 window's tests: each test's own window on scripted services,
// shown and active on the (virtual) display, and the ways a person reaches
// it: keys through SendInput, clicks on the real buttons, files in a folder
// of the test's own.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "system/wtf8.h"
#include "tests/app/scripted_answers.h"
#include "win32/form1.h"
#include "win32/services.h"

// Services that answer from a script and remember what was asked of them.
class ScriptedServices : public win32::Services, public ScriptedAnswers {
  public:
    void beep() override { ++beeps; }
    int message_box(HWND, std::u16string_view prompt, int buttons,
                    std::u16string_view title) override {
        return answer_message(prompt, buttons, title);
    }
    std::optional<std::u16string> file_dialog(HWND,
                                              const app::FileDialogRequest& request) override {
        return answer_dialog(request);
    }
};

// Texts in the tests' messages.
inline std::string utf8(std::u16string_view text) {
    return sys::to_wtf8(text);
}

inline std::u16string text_of(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return {text.begin(), text.end()};
}

inline std::wstring wide(std::u16string_view text) {
    return {text.begin(), text.end()};
}

// Handles the messages that wait, as the program's message loop does, with
// the window's keyboard handling first.
inline void pump(win32::Form1* form) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (form == nullptr || !form->translate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

// Handles messages until `done` holds; false when it did not within 10 s.
inline bool pump_until(win32::Form1* form, const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        pump(form);
    }
    return true;
}

// Keys as the keyboard gives them: a key going down (its repeats are more
// downs) or up.
struct Key {
    WORD key;
    bool up = false;
};
inline void send_keys(std::initializer_list<Key> keys) {
    std::vector<INPUT> inputs;
    for (const Key& k : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = k.key;
        input.ki.dwFlags = k.up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}
// Presses and releases `key`, with the modifiers held down around it.
inline void press(WORD key, std::initializer_list<WORD> modifiers = {}) {
    std::vector<INPUT> inputs;
    const auto add = [&](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    for (WORD m : modifiers) {
        add(m, false);
    }
    add(key, false);
    add(key, true);
    for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) {
        add(*m, true);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}
// Types `text` as an input method does: each character as it is.
inline void type_text(std::u16string_view text) {
    std::vector<INPUT> inputs;
    for (char16_t c : text) {
        for (const bool up : {false, true}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = c;
            input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
            inputs.push_back(input);
        }
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// A folder of the test's own, removed with what it holds.
class TestFolder {
  public:
    TestFolder() {
        path_ = std::filesystem::temp_directory_path() /
                (L"plim-window-テスト-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetTickCount64()));
        std::filesystem::create_directories(path_);
    }
    ~TestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // The path of `name` in the folder, as the file-name field shows it.
    std::u16string operator/(std::u16string_view name) const {
        return (path_ / std::u16string(name)).u16string();
    }
    std::u16string path() const { return path_.u16string(); }

  private:
    std::filesystem::path path_;
};

inline void write_file(const std::u16string& path, const std::string& content) {
    std::ofstream(std::filesystem::path(path), std::ios::binary) << content;
}

inline std::string read_file(const std::u16string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline bool exists(const std::u16string& path) {
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// `count` bytes of 0, 1, 2, ... 255, 0, ...
inline std::string counting_bytes(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>(i);
    }
    return bytes;
}

// Each test's own window, shown and active, on scripted services; every
// click waits for its file work, however long it takes, unless a test sets
// a grace period of its own.
class Win32Window : public ::testing::Test {
  protected:
    ScriptedServices services;
    std::unique_ptr<win32::Form1> form;

    void SetUp() override { open_window(); }
    void TearDown() override {
        form.reset();
        ::pump(nullptr);
    }

    void open_window(win32::Form1Options options = waiting_options()) {
        options.quit_when_closed = false;
        form = std::make_unique<win32::Form1>(services, std::move(options));
        form->show();
        SetForegroundWindow(form->hwnd());
        ASSERT_TRUE(pump_until([&] { return GetForegroundWindow() == form->hwnd(); }));
        ASSERT_TRUE(pump_until([&] { return GetFocus() == form->Text1.hwnd; }));
    }

    static win32::Form1Options waiting_options() {
        win32::Form1Options options;
        options.grace = std::chrono::hours(1);
        return options;
    }

    void pump() { ::pump(form.get()); }
    bool pump_until(const std::function<bool()>& done) { return ::pump_until(form.get(), done); }

    // A click on a button, as the mouse gives it.
    void click(const win32::Control& button) {
        SendMessageW(button.hwnd, BM_CLICK, 0, 0);
        pump();
    }
    // A menu item chosen.
    void choose(int id) {
        SendMessageW(form->hwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
        pump();
    }
    void set_field(std::u16string_view text) {
        SetWindowTextW(form->Text1.hwnd, wide(text).c_str());
    }
    std::u16string field() const { return text_of(form->Text1.hwnd); }
    std::u16string caption() const { return text_of(form->hwnd()); }
    const std::u16string& listing() const { return form->listing().text(); }
};
