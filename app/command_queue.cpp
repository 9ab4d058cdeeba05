#include "app/command_queue.h"

#include <exception>
#include <utility>

namespace app {

CommandQueue::CommandQueue(std::function<void(const char* what)> report_unexpected,
                           std::function<void(bool busy)> set_busy)
    : report_unexpected_(std::move(report_unexpected)), set_busy_(std::move(set_busy)) {}

void CommandQueue::start(Command command) {
    if (closed_) {
        return;
    }
    waiting_.push_back(std::move(command));
    if (!running_) {
        run_waiting();
    }
}

void CommandQueue::run_waiting() {
    // A command that ends inside its own click ends in this loop; one that
    // waits for the disk ends later, from the event that delivers its work,
    // and the loop starts again there.
    in_run_waiting_ = true;
    while (!running_ && !waiting_.empty()) {
        Command command = std::move(waiting_.front());
        waiting_.pop_front();
        running_ = true;
        quiet_ = command.quiet;
        step([&] { command.run([this] { end_command(); }); });
    }
    in_run_waiting_ = false;
    if (!running_ && busy_shown_) {
        busy_shown_ = false;
        set_busy_(false);
    }
}

void CommandQueue::end_command() {
    running_ = false;
    quiet_ = false;
    if (!in_run_waiting_) {
        run_waiting();
    }
}

void CommandQueue::step(const std::function<void()>& body) {
    // Nothing may escape into the event loop: what fails unexpectedly is
    // shown (unless the command ends without a word) and ends the command.
    try {
        body();
        return;
    } catch (const std::exception& error) {
        if (!quiet_) {
            failure_shown();
            report_unexpected_(error.what());
        }
    } catch (...) {
        if (!quiet_) {
            failure_shown();
            report_unexpected_(nullptr);
        }
    }
    end_command();
}

void CommandQueue::failure_shown() {
    waiting_.clear();
}

void CommandQueue::close() {
    closed_ = true;
    waiting_.clear();
}

void CommandQueue::waiting_for_disk() {
    if (!busy_shown_) {
        busy_shown_ = true;
        set_busy_(true);
    }
}

}  // namespace app
