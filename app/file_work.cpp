#include "app/file_work.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace app {

// One piece of work, guarded by the shared mutex.
struct FileWork::Job {
    bool finished = false;
    bool late = false;           // the window stopped waiting for it
    bool delivered = false;      // `done` has run (on the window's thread)
    std::function<void()> done;  // delivered through `post` when late
};

// What the window's thread and the workers share. A worker holds it too, so
// that a worker held up in the system outlives the window harmlessly.
struct FileWork::Shared {
    std::function<void(std::function<void()>)> post;
    mutable std::mutex mutex;
    std::condition_variable finished;
    bool closed = false;  // the window is gone: deliver nothing more
    // The work that the program's end waits for, until it is delivered.
    std::vector<std::shared_ptr<Job>> waited_for;

    void forget(const std::shared_ptr<Job>& job) { std::erase(waited_for, job); }
};

FileWork::FileWork(std::function<void(std::function<void()>)> post, std::chrono::milliseconds grace)
    : shared_(std::make_shared<Shared>()), grace_(grace) {
    shared_->post = std::move(post);
}

FileWork::~FileWork() {
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
    // A worker still in the system finds `closed` once it is back, and ends;
    // the program need not wait for it.
}

bool FileWork::run_erased(std::function<void()> work, std::function<void()> done,
                          const std::function<void(Deadline)>& meanwhile, Ending ending) {
    const Deadline deadline = std::chrono::steady_clock::now() + grace_;
    auto job = std::make_shared<Job>();
    if (ending == Ending::wait) {
        std::lock_guard lock(shared_->mutex);
        shared_->waited_for.push_back(job);
    }
    // A thread of its own for each piece of work: it starts from the window
    // thread's state as it is now (its mount namespace, say), and one that
    // the system holds up holds nothing else up.
    std::thread([shared = shared_, job, work = std::move(work)] {
        work();
        std::lock_guard lock(shared->mutex);
        job->finished = true;
        shared->finished.notify_all();
        if (job->late && !shared->closed) {
            shared->post([shared, job] {
                // On the window's thread, which alone closes the window and
                // finishes the work.
                std::unique_lock lock(shared->mutex);
                if (shared->closed || job->delivered) {
                    return;
                }
                job->delivered = true;
                shared->forget(job);
                lock.unlock();
                job->done();
            });
        }
    }).detach();

    if (meanwhile) {
        meanwhile(deadline);
    }
    std::unique_lock lock(shared_->mutex);
    if (shared_->finished.wait_until(lock, deadline, [&job] { return job->finished; })) {
        job->delivered = true;
        shared_->forget(job);
        lock.unlock();
        done();
        return true;
    }
    job->late = true;
    job->done = std::move(done);
    return false;
}

bool FileWork::waited_for() const {
    std::lock_guard lock(shared_->mutex);
    return !shared_->waited_for.empty();
}

void FileWork::finish() {
    std::vector<std::shared_ptr<Job>> jobs;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->closed = true;
        shared_->finished.wait(lock, [this] {
            return std::ranges::all_of(shared_->waited_for,
                                       [](const auto& job) { return job->finished; });
        });
        jobs.swap(shared_->waited_for);
        for (const auto& job : jobs) {
            job->delivered = true;
        }
    }
    for (const auto& job : jobs) {
        job->done();
    }
}

}  // namespace app
