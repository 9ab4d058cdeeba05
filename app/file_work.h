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

    // Whether the program may end while the work runs (a page read), or the
    // work must end first (a save that has begun: cut off, it could leave a
    // file half written).
    enum class Ending { abandon, wait };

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
             const std::function<void(Deadline)>& meanwhile = {}, Ending ending = Ending::abandon) {
        auto result = std::make_shared<std::optional<Result>>();
        return run_erased([work = std::move(work), result]() noexcept { result->emplace(work()); },
                          [done = std::move(done), result] { done(std::move(**result)); },
                          meanwhile, ending);
    }

    // Whether work that the program's end waits for is still running.
    bool waited_for() const;

    // The window has gone: delivers nothing more through `post`. Waits for
    // the work that the program's end waits for, on the window's thread, and
    // runs the `done` of each such piece that was not delivered yet here,
    // before it returns; abandons the rest.
    void finish();

  private:
    struct Shared;
    struct Job;
    bool run_erased(std::function<void()> work, std::function<void()> done,
                    const std::function<void(Deadline)>& meanwhile, Ending ending);

    std::shared_ptr<Shared> shared_;
    std::chrono::milliseconds grace_;
};

}  // namespace app
