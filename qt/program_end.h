// The ways the program ends besides 終了 and the window's close box, for the
// window's commands: a request to end (SIGTERM, SIGHUP, SIGINT: a logout, a
// closed terminal, Ctrl+C) ends it as 終了 does, and when the display goes
// away (the X server or the Wayland compositor ends, and Qt ends the
// program), a save that has begun is finished first.
#pragma once

#include <QSocketNotifier>
#include <memory>
#include <thread>

namespace app {
class Commands;
}

namespace plim {

class ProgramEnd {
  public:
    // From here until this goes, the program ends through `commands`. One at
    // a time, on the window's thread.
    explicit ProgramEnd(app::Commands& commands);
    // The signals as they were.
    ~ProgramEnd();
    ProgramEnd(const ProgramEnd&) = delete;
    ProgramEnd& operator=(const ProgramEnd&) = delete;

    // Once the event loop has ended: takes the window off the screen, then
    // waits for a save that has begun to end (app::Commands::finish_saves()).
    void finish();

  private:
    app::Commands& commands_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace plim
