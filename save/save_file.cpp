#include "save/save_file.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <random>

#include "listing/descriptor.h"
#include "listing/write.h"

namespace save {
namespace {

using listing::Descriptor;

using Result = std::optional<Failure>;

Failure system_failure(int error) {
    return {Failure::Kind::system, error};
}

// Closes `fd` now: some file systems report a failed write only here.
Result close_now(Descriptor& fd) {
    if (const int error = fd.close()) {
        return system_failure(error);
    }
    return std::nullopt;
}

// A new file beside the one to write, removed unless it was renamed into
// place.
struct TempFile {
    std::string name;
    Descriptor fd;
    bool renamed = false;
    ~TempFile() {
        if (!name.empty() && !renamed) {
            ::unlink(name.c_str());
        }
    }
};

// Writes all of `bytes` to `fd`. A descriptor opened non-blocking (a pipe
// or a device) is waited for, but no longer than `stall` at a time.
Result write_all(int fd, std::string_view bytes, std::chrono::milliseconds stall) {
    const auto written = listing::write_all(fd, bytes.data(), bytes.size(), stall);
    if (written.stalled) {
        return Failure{Failure::Kind::stalled, 0};
    }
    if (written.error != 0) {
        return system_failure(written.error);
    }
    return std::nullopt;
}

// Runs `produce` into `fd`; the write's failure comes before the producer's.
// With `flush_early`, the disk starts writing each block while the next one
// is made, so that the final flush has little left to wait for.
Result write_content(int fd, const ProduceBytes& produce, std::chrono::milliseconds stall,
                     bool flush_early = false) {
    Result failure;
    off_t written = 0;
    const bool produced = produce([&](std::string_view bytes) {
        failure = write_all(fd, bytes, stall);
        if (!failure && flush_early) {
            ::sync_file_range(fd, written, static_cast<off_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
        }
        written += static_cast<off_t>(bytes.size());
        return !failure;
    });
    if (failure) {
        return failure;
    }
    return produced ? Result() : Failure{Failure::Kind::produce, 0};
}

// Creates a new, empty file in the folder of `target`, under a name of its
// own. Returns the system's error number when it cannot.
int create_beside(const std::string& target, mode_t mode, TempFile& temp) {
    const std::size_t folder_end = target.rfind('/') + 1;  // 0 when there is no folder
    // The target's own name, cut where a suffix would make it too long.
    const std::string prefix =
        target.substr(0, folder_end) + target.substr(folder_end).substr(0, NAME_MAX - 16);
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letter(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + '.';
        for (int i = 0; i < 8; ++i) {
            name += letters[letter(random)];
        }
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0) {
            temp.name = name;
            temp.fd.reset(fd);
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

// Writes the content into `temp`, flushes it to the disk and renames it to
// `target`.
Result finish_beside(TempFile& temp, const std::string& target, const ProduceBytes& produce) {
    if (const auto failure = write_content(temp.fd.get(), produce, stall_timeout, true)) {
        return failure;
    }
    if (::fdatasync(temp.fd.get()) != 0) {
        return system_failure(errno);
    }
    if (const auto failure = close_now(temp.fd)) {
        return failure;
    }
    if (::rename(temp.name.c_str(), target.c_str()) != 0) {
        return system_failure(errno);
    }
    temp.renamed = true;
    return std::nullopt;
}

// Whether the file system of `fd` overwrites a file's reserved blocks where
// they are, so that a write into them cannot fail for lack of space. File
// systems that copy on write, compress or keep the data elsewhere make no
// such promise.
bool overwrites_in_place(int fd, bool& is_xfs) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) {
        return false;
    }
    is_xfs = fs.f_type == XFS_SUPER_MAGIC;
    return fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == TMPFS_MAGIC || is_xfs;
}

// Rewrites the regular file `target`, which `old` describes, in place: all of
// the content is produced and its space reserved before the file changes.
Result rewrite_in_place(const std::string& target, const struct stat& old,
                        const ProduceBytes& produce, int no_temp_error) {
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
    bool is_xfs = false;
    if (!overwrites_in_place(fd.get(), is_xfs)) {
        return Failure{Failure::Kind::in_place_refused, no_temp_error};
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
    // Blocks shared with another file (a reflink copy) need a copy of their
    // own before they can be overwritten.
    const off_t shared = std::min<off_t>(now.st_size, content_size);
    if (is_xfs && shared > 0 && ::fallocate(fd.get(), FALLOC_FL_UNSHARE_RANGE, 0, shared) != 0 &&
        errno != EOPNOTSUPP) {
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

// Replaces the regular file `target`, which `old` describes.
Result replace_file(const std::string& target, const struct stat& old,
                    const ProduceBytes& produce) {
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        return system_failure(errno);
    }
    TempFile temp;
    if (const int error = create_beside(target, S_IRUSR | S_IWUSR, temp)) {
        if (error == EACCES || error == EPERM) {
            return rewrite_in_place(target, old, produce, error);
        }
        return system_failure(error);
    }
    // Keep the owner and the permissions. Where the owner cannot be kept (not
    // allowed), the file becomes the saving user's.
    (void)!::fchown(temp.fd.get(), old.st_uid, old.st_gid);
    if (::fchmod(temp.fd.get(), old.st_mode & 07777) != 0) {
        return system_failure(errno);
    }
    return finish_beside(temp, target, produce);
}

// A new file at `target`.
Result create_file(const std::string& target, const ProduceBytes& produce) {
    TempFile temp;
    // Permissions as for any new file: what the umask leaves of 0666.
    if (const int error = create_beside(
            target, S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH, temp)) {
        return system_failure(error);
    }
    return finish_beside(temp, target, produce);
}

// Writes to the device or pipe at `path` as it is.
Result write_to_device(const std::string& path, const struct stat& info,
                       const ProduceBytes& produce, std::chrono::milliseconds stall) {
    // Non-blocking, so that a pipe whose reader does not read cannot hold the
    // window: every wait is bounded.
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        const int error = errno;
        if (error == ENXIO && S_ISFIFO(info.st_mode)) {
            return Failure{Failure::Kind::no_reader, error};
        }
        return system_failure(error);
    }
    struct stat now {};
    if (::fstat(fd.get(), &now) != 0) {
        return system_failure(errno);
    }
    if (S_ISREG(now.st_mode) || S_ISDIR(now.st_mode)) {
        return Failure{Failure::Kind::changed_meanwhile, 0};
    }
    if (const auto failure = write_content(fd.get(), produce, stall)) {
        return failure;
    }
    return close_now(fd);
}

// The file that a symbolic link at `path` points to, through any further
// links; `path` itself when it is no link. Sets `error` when there is none.
std::optional<std::string> final_target(const std::string& path, int& error) {
    std::string name = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(name.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                return name;
            }
            error = errno;
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) {
            return name;
        }
        if (links == 40) {
            error = ELOOP;
            return std::nullopt;
        }
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(name.c_str(), buffer, sizeof buffer);
        if (length < 0 || length == static_cast<ssize_t>(sizeof buffer)) {
            error = length < 0 ? errno : ENAMETOOLONG;
            return std::nullopt;
        }
        const std::string link(buffer, static_cast<std::size_t>(length));
        name = link.starts_with('/') ? link : name.substr(0, name.rfind('/') + 1) + link;
    }
}

}  // namespace

std::optional<Failure> save_file(const std::string& path, const ProduceBytes& produce,
                                 std::chrono::milliseconds stall) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        return system_failure(EINVAL);
    }
    struct stat info {};
    int error = 0;
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            return system_failure(errno);  // a loop of links, a folder that cannot be read, ...
        }
        const auto target = final_target(path, error);
        return target ? create_file(*target, produce) : system_failure(error);
    }
    if (S_ISDIR(info.st_mode)) {
        return system_failure(EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        return write_to_device(path, info, produce, stall);
    }
    const auto target = final_target(path, error);
    return target ? replace_file(*target, info, produce) : system_failure(error);
}

bool name_taken(const std::string& path) {
    struct stat entry {};
    return ::lstat(path.c_str(), &entry) == 0;
}

void ignore_write_signals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace save
