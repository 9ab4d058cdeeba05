#include "win32/post_queue.h"

#include <utility>

namespace win32 {

void PostQueue::attach(HWND window, UINT message) {
    std::lock_guard lock(mutex_);
    window_ = window;
    message_ = message;
}

void PostQueue::post(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    if (closed_) {
        lock.unlock();
        return;  // `task` goes with this call
    }
    tasks_.push_back(std::move(task));
    // One message at a time wakes the window for all that waits. When it
    // cannot be posted (a full message queue), the next post tries again.
    if (!woken_ && window_ != nullptr) {
        woken_ = PostMessageW(window_, message_, 0, 0) != FALSE;
    }
}

void PostQueue::run_waiting() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(mutex_);
        woken_ = false;
        tasks.swap(tasks_);
    }
    for (auto& task : tasks) {
        task();
    }
}

void PostQueue::close() {
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(mutex_);
    closed_ = true;
    window_ = nullptr;
    dropped.swap(tasks_);
    // The tasks are destroyed after the lock is given back (declared first).
}

}  // namespace win32
