#include "system/descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace sys {

void Descriptor::reset(int fd) noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

int Descriptor::close() noexcept {
    if (fd_ < 0) {
        return 0;
    }
    if (::close(release()) != 0 && errno != EINTR) {
        return errno;
    }
    return 0;
}

}  // namespace sys
