// A window for the commands without a toolkit: controls that are strings,
// services that answer from a script (scripted_answers.h), UTF-8 paths, and
// an event queue that the test runs itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/window.h"
#include "system/file.h"
#include "system/wtf8.h"
#include "tests/app/scripted_answers.h"

// UTF-16 to UTF-8 and back, for the ASCII and Japanese texts of the tests.
inline std::string utf8(std::u16string_view text) {
    return sys::to_wtf8(text);
}

inline std::u16string utf16(std::string_view text) {
    return sys::from_wtf8(text);
}

class ScriptedWindow : public app::Controls,
                       public app::Services,
                       public app::Platform,
                       public ScriptedAnswers {
  public:
    // The controls.
    std::u16string field, listing, caption = u"Plim";
    bool caret_at_end = false;
    bool ended = false;
    std::vector<bool> busy_changes;

    // Whether the listing has no room for more (appending runs out of memory).
    bool listing_full = false;

    std::u16string field_text() const override { return field; }
    void set_field_text(std::u16string_view text) override { field = text; }
    void set_listing(std::u16string_view text) override {
        listing = text;
        caret_at_end = false;
    }
    void append_listing(std::u16string_view text) override {
        if (listing_full) {
            throw std::bad_alloc();
        }
        listing += text;
        caret_at_end = false;
    }
    bool listing_empty() const override { return listing.empty(); }
    bool write_listing(const app::TextPiece& piece) const override { return piece(listing); }
    void caret_to_end() override { caret_at_end = true; }
    void set_caption(std::u16string_view text) override { caption = text; }
    void end_program() override { ended = true; }
    void set_busy(bool busy) override { busy_changes.push_back(busy); }

    void beep() override { ++beeps; }
    int message_box(std::u16string_view prompt, int buttons, std::u16string_view title) override {
        return answer_message(prompt, buttons, title);
    }
    std::optional<std::u16string> file_dialog(const app::FileDialogRequest& request) override {
        return answer_dialog(request);
    }

    std::string path_bytes(std::u16string_view text) const override { return utf8(text); }
    std::u16string path_text(std::string_view bytes) const override { return utf16(bytes); }
    std::u16string system_reason(int error) const override { return utf16(sys::error_text(error)); }
    std::u16string system_text(std::string_view text) const override { return utf16(text); }
    std::optional<std::u16string> write_narrow(
        const std::function<bool(const app::TextPiece& piece)>& text,
        const app::WriteBytes& write) const override {
        text([&](std::u16string_view piece) { return write(utf8(piece)); });
        return std::nullopt;
    }

    // What was reported once the window had closed.
    mutable std::vector<std::u16string> reports_without_window;
    void report_without_window(std::u16string_view message) const override {
        reports_without_window.emplace_back(message);
    }

    // The event queue: what the commands posted, run when the test says.
    void post(std::function<void()> task) const override {
        std::lock_guard lock(events_mutex_);
        events_.push_back(std::move(task));
        event_posted_.notify_all();
    }
    // Waits up to `timeout` for an event and runs it; false when none came.
    bool run_event(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(events_mutex_);
        if (!event_posted_.wait_for(lock, timeout, [this] { return !events_.empty(); })) {
            return false;
        }
        auto task = std::move(events_.front());
        events_.pop_front();
        lock.unlock();
        task();
        return true;
    }

  private:
    mutable std::mutex events_mutex_;
    mutable std::condition_variable event_posted_;
    mutable std::deque<std::function<void()>> events_;
};
