// File work (a page read, a save) off the window's thread, so that a disk
// that does not answer (a stalled network share, a disk waking up) cannot
// freeze the window.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class FileWork {
  public:
    // How long the window's thread waits for the work before it goes back to
    // its events: an ordinary disk answers well within it, so that the
    // command ends inside its own click, as if no thread were involved.
    static constexpr std::chrono::milliseconds default_grace{50};

    // `post` runs a task on the window's thread, from any thread.
    explicit FileWork(std::function<void(std::function<void()>)> post,
                      std::chrono::milliseconds grace = default_grace);
    // Abandons work that is still running: its end is never delivered.
    ~FileWork();
    FileWork(const FileWork&) = delete;
    FileWork& operator=(const FileWork&) = delete;

    // The moment until which the window's thread waits for the work.
    using Deadline = std::chrono::steady_clock::time_point;

    // Runs `work` on the worker thread, then `done` with its result on the
    // window's thread: before run() returns when the work ends within the
    // grace period, later (through `post`) when it does not. `meanwhile`,
    // when given, runs on the window's thread while the work runs, before the
    // wait: it may feed the work, and should give up waiting on it by the
    // deadline. One piece of work at a time: the caller waits for `done`
    // before it runs the next. `work` must not throw: it runs where nobody
    // could catch it. Returns whether `done` has already run.
    template <class Result>
    bool run(std::function<Result()> work, std::function<void(Result)> done,
             const std::function<void(Deadline)>& meanwhile = {}) {
        auto result = std::make_shared<std::optional<Result>>();
        return run_erased([work = std::move(work), result]() noexcept { result->emplace(work()); },
                          [done = std::move(done), result] { done(std::move(**result)); },
                          meanwhile);
    }

  private:
    struct Shared;
    bool run_erased(std::function<void()> work, std::function<void()> done,
                    const std::function<void(Deadline)>& meanwhile);

    std::shared_ptr<Shared> shared_;
    std::chrono::milliseconds grace_;
};

}  // namespace app
