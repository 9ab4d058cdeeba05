#include "app/byte_stream.h"

namespace app {

bool ByteStream::put(std::string_view block, Deadline deadline) {
    std::unique_lock lock(mutex_);
    // Past the deadline the block is kept whatever the stream holds.
    changed_.wait_until(lock, deadline, [this] { return stopped_ || blocks_.size() < room_; });
    if (stopped_) {
        return false;
    }
    blocks_.emplace_back(block);
    changed_.notify_all();
    return true;
}

void ByteStream::close(bool complete) {
    std::lock_guard lock(mutex_);
    closed_ = true;
    complete_ = complete;
    changed_.notify_all();
}

void ByteStream::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    blocks_.clear();
    changed_.notify_all();
}

bool ByteStream::drain(const std::function<bool(std::string_view bytes)>& write) {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return closed_ || !blocks_.empty(); });
        if (blocks_.empty()) {
            return complete_;
        }
        const std::string block = std::move(blocks_.front());
        blocks_.pop_front();
        changed_.notify_all();
        lock.unlock();
        const bool written = write(block);
        lock.lock();
        if (!written) {
            lock.unlock();
            stop();
            return false;
        }
    }
}

}  // namespace app
