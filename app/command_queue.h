// The window's commands one at a time, in the order they were given. A
// command that waits for its file work ends later, from the event that
// delivers that work; the commands given meanwhile wait their turn, and the
// window is told that it is busy once a command has waited a while. Once a
// command's failure has been shown, the commands that wait their turn behind
// it (given while it, or one before it, waited) are dropped: the user has
// seen why they would not do what was meant. Ten clicks on 次 while a file
// that goes away is read give one message, not nine.
#pragma once

#include <deque>
#include <functional>

namespace app {

class CommandQueue {
  public:
    // Ends the command that runs; called once, now or later.
    using Finish = std::function<void()>;
    struct Command {
        std::function<void(const Finish& finish)> run;
        bool quiet = false;  // whatever fails ends it without a word
    };

    // `report_unexpected` shows what a command threw (`what` may be null);
    // `set_busy` tells the window whether a command waits for the disk.
    CommandQueue(std::function<void(const char* what)> report_unexpected,
                 std::function<void(bool busy)> set_busy);

    // Runs `command` now, or after those before it.
    void start(Command command);
    // Runs a step of the command under way; what it throws ends the command,
    // shown unless the command is quiet.
    void step(const std::function<void()>& body);
    // The command under way waits for its file work beyond the grace period.
    void waiting_for_disk();
    // The command under way is about to show why it failed: the commands
    // waiting their turn behind it are dropped.
    void failure_shown();
    // The window has gone: the commands that wait are dropped, and none
    // starts from now on.
    void close();

    // Whether a command is under way or waiting its turn.
    bool busy() const { return running_ || !waiting_.empty(); }

  private:
    void run_waiting();
    void end_command();

    std::function<void(const char* what)> report_unexpected_;
    std::function<void(bool busy)> set_busy_;
    bool running_ = false;  // a command is under way
    bool in_run_waiting_ = false;
    bool quiet_ = false;       // the command under way ends without a word
    bool busy_shown_ = false;  // the window was told that a command waits
    bool closed_ = false;
    std::deque<Command> waiting_;
};

}  // namespace app
