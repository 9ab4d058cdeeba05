// The window's own queue of tasks for its thread: Platform::post() puts a
// task in it from any thread and wakes the window with one posted message;
// the window runs what waits when that message comes. Once the window is
// gone the queue takes nothing more and drops what waited, so that no task
// runs after the window, and none is lost in a message that nobody reads.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace win32 {

class PostQueue {
  public:
    // The message that wakes `window`: WM_APP and above, its own.
    void attach(HWND window, UINT message);
    // From any thread: runs `task` on the window's thread once it reads its
    // messages. Dropped when the window is gone.
    void post(std::function<void()> task);
    // On the window's thread, for its message: runs every task that waits,
    // in the order they came.
    void run_waiting();
    // On the window's thread, as it is destroyed: drops what waits, and
    // whatever comes later.
    void close();

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    HWND window_ = nullptr;
    UINT message_ = 0;
    bool woken_ = false;  // the message is posted and not yet read
    bool closed_ = false;
};

}  // namespace win32
