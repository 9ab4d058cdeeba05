#include "save/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "save/attributes.h"
#include "save/beside.h"
#include "save/content.h"
#include "save/in_place.h"
#include "save/old_copies.h"
#include "system/descriptor.h"

namespace save {
namespace {

using sys::Descriptor;

Failure name_taken_failure() {
    return {Failure::Kind::name_taken, EEXIST};
}

// Flushes `file`, written, to the disk and puts it in place of `target`
// (only where the name is free, with `Replace::never`), then flushes the
// folder, without which a crash could still bring back what had the name;
// then removes what killed saves left in the folder.
Result put_in_place(NewFile& file, const std::string& target, Replace replace) {
    if (::fsync(file.fd()) != 0) {
        return system_failure(errno);
    }
    if (const int error = file.put_in_place(target, replace)) {
        if (error == EEXIST && replace == Replace::never) {
            return name_taken_failure();
        }
        return Failure{Failure::Kind::put_in_place, error};
    }
    // The file is in place, but a save that cannot be sure to outlast a
    // crash says so.
    const int flushed = flush_folder(target);
    remove_leftovers(target.substr(0, target.rfind('/') + 1));
    return flushed == 0 ? Result() : system_failure(flushed);
}

// Replaces the regular file `target`, which `old` describes.
Result replace_file(const std::string& target, const struct stat& old,
                    const ProduceBytes& produce) {
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        return system_failure(errno);
    }
    // A file with other names (hard links) is rewritten where it is, so
    // that every name gets the new content.
    if (old.st_nlink > 1) {
        return rewrite_in_place(target, old, produce, Failure::Kind::links_refused, 0);
    }
    NewFile file;
    if (const int error = file.create(target, S_IRUSR | S_IWUSR)) {
        if (error == EACCES || error == EPERM) {
            return rewrite_in_place(target, old, produce, Failure::Kind::in_place_refused, error);
        }
        return Failure{Failure::Kind::new_file, error};
    }
    if (const auto failure = write_content(file.fd(), produce, stall_timeout, true)) {
        return failure;
    }
    // Keep the owner, the attributes and the permissions, once the content
    // is written (writing drops some of them). Where the owner cannot be
    // kept (not allowed), the file becomes the saving user's.
    (void)!::fchown(file.fd(), old.st_uid, old.st_gid);
    if (const int error = copy_attributes(target, file.fd())) {
        return Failure{Failure::Kind::attributes, error};
    }
    if (::fchmod(file.fd(), old.st_mode & 07777) != 0) {
        return Failure{Failure::Kind::attributes, errno};
    }
    return put_in_place(file, target, Replace::allowed);
}

// A new file at `target`.
Result create_file(const std::string& target, const ProduceBytes& produce, Replace replace) {
    NewFile file;
    // Permissions as for any new file: what the umask leaves of 0666.
    if (const int error =
            file.create(target, S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) {
        return Failure{Failure::Kind::new_file, error};
    }
    if (const auto failure = write_content(file.fd(), produce, stall_timeout, true)) {
        return failure;
    }
    return put_in_place(file, target, replace);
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

// The current folder, ending in '/'; "/" when it cannot be told.
std::string current_folder() {
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    return folder && std::string_view(folder.get()) != "/" ? std::string(folder.get()) + '/' : "/";
}

// The file that the name `path`, which names an existing file, stands for:
// through symbolic links, the file that they end at.
std::optional<std::string> existing_target(const std::string& path, int& error) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) {
        error = errno;
        return std::nullopt;
    }
    return std::string(real.get());
}

// The file to create for the name `path`, at which no file exists: `path`
// itself, or the missing file that a symbolic link there points to, through
// any further links. realpath() cannot tell it, as it fails for a link to a
// missing file, so the links are followed here by hand. Sets `error` when
// there is none.
std::optional<std::string> missing_target(const std::string& path, int& error) {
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

// Saves to the regular file `target` (`replace` when it exists, which `old`
// describes, create otherwise, over what has the name meanwhile only as
// `replace` allows), and then settles the copies of its old content that
// killed rewrites left.
Result save_regular(const std::string& target, const struct stat* old, const ProduceBytes& produce,
                    Replace replace, Saved* saved) {
    OldCopies copies(target.starts_with('/') ? target : current_folder() + target);
    const ProduceBytes watched = copies.watch(produce);
    Result failure =
        old ? replace_file(target, *old, watched) : create_file(target, watched, replace);
    if (!failure) {
        std::vector<std::string> kept = copies.settle();
        if (saved) {
            saved->old_copies = std::move(kept);
        }
    }
    return failure;
}

}  // namespace

std::optional<Failure> save_file(const std::string& path, const ProduceBytes& produce,
                                 std::chrono::milliseconds stall, Replace replace, Saved* saved) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        return system_failure(EINVAL);
    }
    if (replace == Replace::never) {
        // Nothing to follow or replace: a new file at the name itself.
        struct stat entry {};
        if (::lstat(path.c_str(), &entry) == 0) {
            return name_taken_failure();
        }
        return errno == ENOENT ? save_regular(path, nullptr, produce, replace, saved)
                               : system_failure(errno);
    }
    struct stat info {};
    int error = 0;
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            return system_failure(errno);  // a loop of links, a folder that cannot be read, ...
        }
        const auto target = missing_target(path, error);
        return target ? save_regular(*target, nullptr, produce, replace, saved)
                      : system_failure(error);
    }
    if (S_ISDIR(info.st_mode)) {
        return system_failure(EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        return write_to_device(path, info, produce, stall);
    }
    const auto target = existing_target(path, error);
    return target ? save_regular(*target, &info, produce, replace, saved) : system_failure(error);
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
