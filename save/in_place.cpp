#include "save/in_place.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace save {
namespace {

using listing::Descriptor;

// The type of the file system that holds `fd`, or 0 when it cannot be told.
long file_system_type(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 ? static_cast<long>(fs.f_type) : 0;
}

}  // namespace

Result rewrite_in_place(const std::string& target, const struct stat& old,
                        const ProduceBytes& produce, int no_new_file_error) {
    // Non-blocking in case the name has become a pipe's meanwhile.
    Descriptor fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        return system_failure(errno);
    }
    struct stat now {};
    if (::fstat(fd.get(), &now) != 0) {
        return system_failure(errno);
    }
    if (!S_ISREG(now.st_mode) || now.st_ino != old.st_ino || now.st_dev != old.st_dev) {
        return Failure{Failure::Kind::changed_meanwhile, 0};
    }
    const long type = file_system_type(fd.get());
    if (std::ranges::find(in_place_file_systems, type) == in_place_file_systems.end()) {
        return Failure{Failure::Kind::in_place_refused, no_new_file_error};
    }

    std::string content;
    if (!produce([&](std::string_view bytes) {
            content.append(bytes);
            return true;
        })) {
        return Failure{Failure::Kind::produce, 0};
    }
    const auto content_size = static_cast<off_t>(content.size());

    // Reserve the space for the whole content before anything is written.
    const auto undo_reservation = [&] {
        struct stat after {};
        if (::fstat(fd.get(), &after) == 0 && after.st_size != now.st_size) {
            // Back to the old length, which a failed reservation may have grown.
            (void)!::ftruncate(fd.get(), now.st_size);
        }
    };
    if (content_size > 0) {
        if (const int error = ::posix_fallocate(fd.get(), 0, content_size)) {
            undo_reservation();
            return system_failure(error);
        }
    }
    // Blocks that XFS shares with another file (a reflink copy) need a copy
    // of their own before they can be overwritten.
    const off_t shared = std::min<off_t>(now.st_size, content_size);
    if (type == XFS_SUPER_MAGIC && shared > 0 &&
        ::fallocate(fd.get(), FALLOC_FL_UNSHARE_RANGE, 0, shared) != 0 && errno != EOPNOTSUPP) {
        const int error = errno;
        undo_reservation();
        return system_failure(error);
    }

    if (const auto failure = write_all(fd.get(), content, stall_timeout)) {
        return failure;
    }
    if (::ftruncate(fd.get(), content_size) != 0 || ::fdatasync(fd.get()) != 0) {
        return system_failure(errno);
    }
    return close_now(fd);
}

}  // namespace save
