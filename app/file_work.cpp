#include "app/file_work.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace app {

// What the window's thread and the workers share. A worker holds it too, so
// that a worker held up in the system outlives the window harmlessly.
struct FileWork::Shared {
    std::function<void(std::function<void()>)> post;
    std::mutex mutex;
    std::condition_variable finished;
    bool closed = false;  // the window is gone: deliver nothing more
};

namespace {

// One piece of work, guarded by the shared mutex.
struct Job {
    bool finished = false;
    bool late = false;           // the window stopped waiting for it
    std::function<void()> done;  // delivered through `post` when late
};

}  // namespace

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
                          const std::function<void(Deadline)>& meanwhile) {
    const Deadline deadline = std::chrono::steady_clock::now() + grace_;
    auto job = std::make_shared<Job>();
    // A thread of its own for each piece of work: it starts from the window
    // thread's state as it is now (its mount namespace, say), and one that
    // the system holds up holds nothing else up.
    std::thread([shared = shared_, job, work = std::move(work)] {
        work();
        std::lock_guard lock(shared->mutex);
        job->finished = true;
        shared->finished.notify_all();
        if (job->late && !shared->closed) {
            shared->post([shared, done = std::move(job->done)] {
                // On the window's thread, which alone closes the window.
                if (!shared->closed) {
                    done();
                }
            });
        }
    }).detach();

    if (meanwhile) {
        meanwhile(deadline);
    }
    std::unique_lock lock(shared_->mutex);
    if (shared_->finished.wait_until(lock, deadline, [&job] { return job->finished; })) {
        lock.unlock();
        done();
        return true;
    }
    job->late = true;
    job->done = std::move(done);
    return false;
}

}  // namespace app
