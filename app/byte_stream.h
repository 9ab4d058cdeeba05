// The bytes of a saved file on their way from the window's thread, which
// makes them from the view's text, to the worker's, which writes them.
//
// While the disk keeps up, only a few blocks are ever held. When it does not
// (a stalled share), the window waits for room only until its deadline and
// then keeps every block that remains, so that it can go back to its events
// while the worker goes on writing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace app {

class ByteStream {
  public:
    using Deadline = std::chrono::steady_clock::time_point;

    explicit ByteStream(std::size_t room = 4) : room_(room) {}

    // The window's side. Adds the next block, waiting for room until
    // `deadline`. Returns false once the writer has stopped: nothing more is
    // wanted.
    bool put(std::string_view block, Deadline deadline);
    // No more blocks: `complete` says whether they were all made.
    void close(bool complete);

    // The worker's side. Says that no more blocks are wanted (the file could
    // not be made, say): put() stops waiting and returns false.
    void stop();
    // Hands every block to `write` as it comes, until the
    // stream is closed and empty or `write` returns false. Returns whether
    // every block was made (false when the maker gave up, or `write` failed).
    bool drain(const std::function<bool(std::string_view bytes)>& write);

  private:
    const std::size_t room_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> blocks_;
    bool closed_ = false;
    bool complete_ = false;
    bool stopped_ = false;  // the writer takes no more
};

}  // namespace app
