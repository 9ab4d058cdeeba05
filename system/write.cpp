#include "system/write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace sys {

WriteResult write_all(int fd, const void* data, std::size_t size,
                      std::optional<std::chrono::milliseconds> stall) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written > 0) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd room{fd, POLLOUT, 0};
            const int ready = ::poll(&room, 1, stall ? static_cast<int>(stall->count()) : -1);
            if (ready == 0) {
                return {0, true};
            }
            if (ready < 0 && errno != EINTR) {
                return {errno, false};
            }
            continue;  // room, or an error that the next write reports
        }
        return {written < 0 ? errno : EIO, false};
    }
    return {};
}

}  // namespace sys
