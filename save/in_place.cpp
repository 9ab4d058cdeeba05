#include "save/in_place.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "save/beside.h"
#include "save/old_copies.h"
#include "system/write.h"

namespace save {
namespace {

using sys::Descriptor;

// The type of the file system that holds `fd`, or 0 when it cannot be told.
long file_system_type(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 ? static_cast<long>(fs.f_type) : 0;
}

// Makes the folder `path` and its parents, for the user alone; 0 when it
// is there, or the system's error number.
int make_folders(const std::string& path) {
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
        if (end == std::string::npos) {
            return 0;
        }
    }
}

// Copies all of `from` into `to`; 0, or the system's error number.
int copy_all(int from, int to) {
    std::vector<char> buffer(256 * 1024);
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got < 0 ? errno : 0;
        }
        if (const auto written = sys::write_all(to, buffer.data(), static_cast<std::size_t>(got));
            !written.ok()) {
            return written.error;
        }
        offset += got;
    }
}

// Makes a copy of the content of `target` (open for reading as `from`),
// flushed to the disk, beside the file (hidden) or, where its folder takes
// no new file, in the user's cache folder. The copy gets its name only once
// it is whole. Returns 0, or the system's error number of the last try.
int keep_copy(const std::string& target, int from, std::optional<NewFile>& copy) {
    const std::string name = target.substr(target.rfind('/') + 1);
    const std::string cache = cache_folder();
    int error = ENOENT;  // no home to keep it in
    for (const std::string& where : {target, cache.empty() ? cache : cache + '/' + name}) {
        if (where.empty() || (where != target && (error = make_folders(cache)) != 0)) {
            continue;
        }
        NewFile& file = copy.emplace();
        if ((error = file.create(where, S_IRUSR | S_IWUSR)) == 0 &&
            (error = copy_all(from, file.fd())) == 0) {
            // Which file it is a copy of, for a later save of that file to
            // find it (save/old_copies.h), where the file system takes it.
            (void)::fsetxattr(file.fd(), copy_of_attribute, target.data(), target.size(), 0);
            error = ::fsync(file.fd()) == 0 ? 0 : errno;
        }
        if (error == 0) {
            error = file.give_hidden_name(where, copy_mark);
        }
        if (error == 0 && (error = flush_folder(file.name())) == 0) {
            return 0;
        }
        copy.reset();
    }
    return error;
}

}  // namespace

Result rewrite_in_place(const std::string& target, const struct stat& old,
                        const ProduceBytes& produce, Failure::Kind refusal, int error) {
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
        return Failure{refusal, error};
    }

    std::string content;
    if (!produce([&](std::string_view bytes) {
            content.append(bytes);
            return true;
        })) {
        return Failure{Failure::Kind::produce, 0};
    }
    const auto content_size = static_cast<off_t>(content.size());

    // The old content stays recoverable until the new one is on the disk.
    std::optional<NewFile> copy;
    {
        Descriptor from(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat read {};
        if (!from.valid() || ::fstat(from.get(), &read) != 0) {
            return Failure{Failure::Kind::no_copy, errno};
        }
        if (read.st_ino != now.st_ino || read.st_dev != now.st_dev) {
            return Failure{Failure::Kind::changed_meanwhile, 0};
        }
        if (const int error = keep_copy(target, from.get(), copy)) {
            return Failure{Failure::Kind::no_copy, error};
        }
    }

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

    // From here a failure leaves the file part new: the copy is kept.
    Result failure = write_all(fd.get(), content, stall_timeout);
    if (!failure && (::ftruncate(fd.get(), content_size) != 0 || ::fdatasync(fd.get()) != 0)) {
        failure = system_failure(errno);
    }
    if (!failure) {
        failure = close_now(fd);
    }
    if (failure) {
        failure->kept_copy = copy->keep();
    }
    return failure;  // none: the copy goes with `copy`
}

}  // namespace save
