#include "listing/read.h"

#include <unistd.h>

#include <cerrno>

namespace listing {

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

}  // namespace listing
