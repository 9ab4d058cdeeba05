#include "save/old_copies.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "save/beside.h"

namespace save {
namespace {

using sys::Descriptor;

constexpr std::size_t block = 256 * 1024;

// Reads up to `size` bytes of `fd` at `offset` into `into`; how many it read,
// fewer only at the end of the file, or -1 when it failed.
ssize_t read_at(int fd, char* into, std::size_t size, off_t offset) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t part = ::pread(fd, into + got, size - got, offset + static_cast<off_t>(got));
        if (part < 0 && errno == EINTR) {
            continue;
        }
        if (part < 0) {
            return -1;
        }
        if (part == 0) {
            break;
        }
        got += static_cast<std::size_t>(part);
    }
    return static_cast<ssize_t>(got);
}

// Whether the files open as `a` and `b` hold the same bytes; false when one
// of them cannot be read.
bool same_content(int a, int b) {
    struct stat sa {
    }, sb{};
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0 || sa.st_size != sb.st_size) {
        return false;
    }
    std::vector<char> from_a(block), from_b(block);
    for (off_t at = 0; at < sa.st_size; at += static_cast<off_t>(block)) {
        const ssize_t got = read_at(a, from_a.data(), block, at);
        if (got < 0 || read_at(b, from_b.data(), block, at) != got ||
            std::memcmp(from_a.data(), from_b.data(), static_cast<std::size_t>(got)) != 0) {
            return false;
        }
    }
    return true;
}

// Whether `bytes` are what the file open as `fd` holds at `offset`.
bool holds_at(int fd, off_t offset, std::string_view bytes, std::vector<char>& buffer) {
    buffer.resize(bytes.size());
    return read_at(fd, buffer.data(), bytes.size(), offset) == static_cast<ssize_t>(bytes.size()) &&
           std::memcmp(buffer.data(), bytes.data(), bytes.size()) == 0;
}

// Whether the copy open as `fd` says that it holds the old content of a file
// other than `target`. A copy that says nothing (its file system takes no
// such attribute) may be `target`'s.
bool copy_of_another(int fd, const std::string& target) {
    std::vector<char> value(target.size() + 1);
    const ssize_t size = ::fgetxattr(fd, copy_of_attribute, value.data(), value.size());
    if (size < 0) {
        return errno == ERANGE;  // longer than `target`: another file's path
    }
    return std::string_view(value.data(), static_cast<std::size_t>(size)) != target;
}

}  // namespace

std::string cache_folder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
        return std::string(cache) + "/plim";
    }
    std::string home;
    if (const char* from_environment = std::getenv("HOME"); from_environment && *from_environment) {
        home = from_environment;
    } else {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
            home = found->pw_dir;
        }
    }
    return home.empty() ? std::string() : home + "/.cache/plim";
}

OldCopies::OldCopies(const std::string& target) {
    before_.reset(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const std::string name = target.substr(target.rfind('/') + 1);
    const std::string cache = cache_folder();
    for (const std::string& where : {target, cache.empty() ? cache : cache + '/' + name}) {
        if (where.empty()) {
            continue;
        }
        // The names that keep_copy() gives: the hidden name less its random
        // letters, then as many letters.
        const std::string sample = hidden_name(where, copy_mark);
        const std::size_t folder_end = sample.rfind('/') + 1;
        const std::string folder = sample.substr(0, folder_end);
        const std::string start = sample.substr(folder_end, sample.size() - folder_end - 6);
        const auto close_dir = [](DIR* d) { ::closedir(d); };
        const std::unique_ptr<DIR, decltype(close_dir)> dir(
            ::opendir(folder.empty() ? "." : folder.c_str()), close_dir);
        if (!dir) {
            continue;
        }
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view entry_name = entry->d_name;
            if (entry_name.size() != start.size() + 6 || !entry_name.starts_with(start)) {
                continue;
            }
            Descriptor fd = take_unowned(::dirfd(dir.get()), entry->d_name);
            if (!fd.valid() || copy_of_another(fd.get(), target)) {
                continue;
            }
            const bool needed = !before_.valid() || !same_content(fd.get(), before_.get());
            copies_.push_back({folder + std::string(entry_name), std::move(fd), needed});
        }
    }
}

ProduceBytes OldCopies::watch(ProduceBytes produce) {
    if (!before_.valid() ||
        std::ranges::none_of(copies_, [](const Copy& copy) { return copy.needed; })) {
        return produce;
    }
    return [this, produce = std::move(produce)](const WriteBytes& write) {
        off_t at = 0;
        bool same = true;
        std::vector<char> buffer;
        const bool produced = produce([&](std::string_view bytes) {
            same = same && holds_at(before_.get(), at, bytes, buffer);
            at += static_cast<off_t>(bytes.size());
            return write(bytes);
        });
        struct stat before {};
        new_is_before_ =
            produced && same && ::fstat(before_.get(), &before) == 0 && before.st_size == at;
        return produced;
    };
}

std::vector<std::string> OldCopies::settle() {
    std::vector<std::string> kept;
    for (Copy& copy : copies_) {
        if (copy.needed && !new_is_before_) {
            kept.push_back(copy.path);
            continue;
        }
        // Still the file that was compared (held by its lock all along).
        struct stat own {
        }, named{};
        if (::fstat(copy.fd.get(), &own) == 0 && ::lstat(copy.path.c_str(), &named) == 0 &&
            own.st_dev == named.st_dev && own.st_ino == named.st_ino) {
            ::unlink(copy.path.c_str());
        }
    }
    copies_.clear();
    return kept;
}

}  // namespace save
