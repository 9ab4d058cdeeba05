#include "save/beside.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>

namespace save {
namespace {

using sys::Descriptor;

constexpr std::size_t random_letters = 6;
constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Where the name of `target`'s folder ends: 0 when it names none.
std::size_t folder_end(const std::string& target) {
    return target.rfind('/') + 1;
}

}  // namespace

std::string hidden_name(const std::string& target, std::string_view mark) {
    const std::size_t end = folder_end(target);
    // The target's own name, cut where the rest would make it too long.
    const std::string name =
        target.substr(end).substr(0, NAME_MAX - 1 - mark.size() - random_letters);
    // getrandom() keeps no state of ours, so that saves may run on any
    // thread; it does not fail for so few bytes once the system has started.
    unsigned char random[random_letters] = {};
    (void)!::getrandom(random, sizeof random, 0);
    std::string hidden = target.substr(0, end) + '.' + name + std::string(mark);
    for (const unsigned char byte : random) {
        hidden += letters[byte % (sizeof letters - 1)];
    }
    return hidden;
}

namespace {

// Whether `name` (a folder's entry) is one that hidden_name() makes.
bool is_hidden_name(std::string_view name) {
    const std::size_t tail = beside_mark.size() + random_letters;
    return name.size() > tail && name.front() == '.' &&
           name.substr(name.size() - tail, beside_mark.size()) == beside_mark &&
           name.substr(name.size() - random_letters).find_first_not_of(letters) ==
               std::string_view::npos;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Renames the file `from` to `to`, where no file must be. Returns 0, or the
// system's error number (EEXIST where `to` is taken).
int rename_to_free_name(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // The file system renames only over a name (NFS, CIFS, FUSE without
    // it): a second name, which link() gives only where none is, and then
    // the first one removed. Should that fail, the first is a leftover that
    // the next save removes.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
        return errno;
    }
    // No hard links either: the name is looked at just before the rename.
    struct stat taken {};
    if (::lstat(to.c_str(), &taken) == 0) {
        return EEXIST;
    }
    if (errno != ENOENT) {
        return errno;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

NewFile::~NewFile() {
    if (!name_.empty()) {
        ::unlink(name_.c_str());
    }
}

int NewFile::create(const std::string& target, mode_t mode, Unnamed unnamed) {
    if (unnamed == Unnamed::where_possible) {
        const std::size_t end = folder_end(target);
        const std::string folder = end == 0 ? "." : target.substr(0, end);
        fd_.reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (fd_.valid()) {
            // Locked, so that the name it gets on its way into place is owned.
            ::flock(fd_.get(), LOCK_EX);
            return 0;
        }
        // No unnamed file here (or not in this folder): a named one, which
        // fails too where the folder takes no new file, for its reason.
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = hidden_name(target);
        Descriptor fd(
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode));
        if (!fd.valid()) {
            if (errno == EEXIST) {
                continue;
            }
            return errno;
        }
        // Another save's remove_leftovers() may have taken the file between
        // its creation and its lock: then that save removes it, and this one
        // makes another.
        struct stat own {
        }, named{};
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &own) != 0 ||
            ::lstat(name.c_str(), &named) != 0 || !same_file(own, named)) {
            continue;
        }
        fd_ = std::move(fd);
        name_ = name;
        return 0;
    }
    return EEXIST;
}

int NewFile::give_name(const std::string& name) {
    if (!name_.empty()) {
        if (const int error = rename_to_free_name(name_, name)) {
            return error;
        }
    } else {
        // An unnamed file: linked through /proc, or, without it, by the
        // descriptor itself (which needs a privilege).
        const std::string path = "/proc/self/fd/" + std::to_string(fd_.get());
        if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            const int error = errno;
            if (error == EEXIST ||
                ::linkat(fd_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) != 0) {
                return error;
            }
        }
    }
    name_ = name;
    return 0;
}

int NewFile::give_hidden_name(const std::string& target, std::string_view mark) {
    for (int attempt = 0;; ++attempt) {
        const int error = give_name(hidden_name(target, mark));
        if (error != EEXIST || attempt == 100) {
            return error;
        }
    }
}

int NewFile::put_in_place(const std::string& target, Replace replace) {
    if (replace == Replace::never) {
        if (const int error = give_name(target)) {
            return error;
        }
        name_.clear();
        return 0;
    }
    // As no call links a file over another, an unnamed file gets a hidden
    // name first, to be renamed over the target.
    if (name_.empty()) {
        if (const int error = give_hidden_name(target, beside_mark)) {
            return error;
        }
    }
    if (::rename(name_.c_str(), target.c_str()) != 0) {
        return errno;
    }
    name_.clear();
    return 0;
}

int flush_folder(const std::string& path) {
    const std::size_t end = folder_end(path);
    const std::string folder = end == 0 ? "." : path.substr(0, end);
    const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        // A folder that may be written but not read (permissions -wx) cannot
        // be opened to be flushed: its file system flushes it in its time.
        return 0;
    }
    while (::fsync(fd.get()) != 0) {
        if (errno == EINVAL || errno == EOPNOTSUPP) {
            return 0;  // a file system that flushes no folder
        }
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

void remove_leftovers(const std::string& folder) {
    const auto close_dir = [](DIR* d) { ::closedir(d); };
    const std::unique_ptr<DIR, decltype(close_dir)> dir(
        ::opendir(folder.empty() ? "." : folder.c_str()), close_dir);
    if (!dir) {
        return;
    }
    const int dir_fd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!is_hidden_name(entry->d_name)) {
            continue;
        }
        if (take_unowned(dir_fd, entry->d_name).valid()) {
            ::unlinkat(dir_fd, entry->d_name, 0);
        }
    }
}

Descriptor take_unowned(int dir_fd, const char* name) {
    // A save that runs holds the exclusive lock on its file: a file that
    // takes a lock is no running save's. The lock asked for is a shared
    // one, which a file open for reading takes everywhere: NFS, which makes
    // file locks of flock(), takes an exclusive one only on a file open for
    // writing, and a leftover may be read-only.
    Descriptor fd(
        ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat own {
    }, named{};
    if (fd.valid() && ::fstat(fd.get(), &own) == 0 && S_ISREG(own.st_mode) &&
        ::flock(fd.get(), LOCK_SH | LOCK_NB) == 0 &&
        ::fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(own, named)) {
        return fd;
    }
    return Descriptor();
}

}  // namespace save
