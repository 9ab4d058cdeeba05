#include "system/read.h"

#include <unistd.h>

#include <cerrno>

#include "system/skip_by_reading.h"

namespace sys {

ssize_t read_up_to(int fd, unsigned char* buffer, std::size_t size,
                   std::optional<std::int64_t> offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            offset ? ::pread(fd, buffer + done, size - done,
                             static_cast<off_t>(*offset + static_cast<std::int64_t>(done)))
                   : ::read(fd, buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

std::int64_t skip_up_to(int fd, std::uint64_t count, bool seekable, unsigned char* scratch,
                        std::size_t scratch_size) {
    if (seekable) {
        // No further than the end: a position past the largest file that the
        // file system allows is refused, though it would read nothing too.
        const off_t here = ::lseek(fd, 0, SEEK_CUR);
        const off_t end = here < 0 ? -1 : ::lseek(fd, 0, SEEK_END);
        if (end < 0) {
            return -1;
        }
        if (end > here && static_cast<std::uint64_t>(end - here) > count &&
            ::lseek(fd, here + static_cast<off_t>(count), SEEK_SET) < 0) {
            return -1;
        }
        return static_cast<std::int64_t>(count);
    }
    return skip_by_reading(count, scratch, scratch_size,
                           [fd](unsigned char* buffer, std::size_t size) -> std::int64_t {
                               return read_up_to(fd, buffer, size);
                           });
}

}  // namespace sys
