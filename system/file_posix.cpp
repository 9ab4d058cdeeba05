// The file door on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system/file.h"
#include "system/read.h"

namespace sys {

namespace errors {
const int invalid_name = EINVAL;
const int is_directory = EISDIR;
const int too_large = EOVERFLOW;
}  // namespace errors

namespace {

void tell(const struct stat& info, FileStatus& status) {
    status.kind = S_ISREG(info.st_mode)   ? FileStatus::Kind::regular
                  : S_ISDIR(info.st_mode) ? FileStatus::Kind::directory
                                          : FileStatus::Kind::other;
    status.length = S_ISREG(info.st_mode) ? info.st_size : 0;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

InputFile::~InputFile() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
    }
}

int InputFile::find(const std::string& path, FileStatus& status) {
    // A descriptor that only names the file (O_PATH): opening it so reads
    // nothing and opens no pipe or device.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    handle_ = fd;
    path_ = path;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return errno;
    }
    tell(info, status);
    return 0;
}

int InputFile::open() {
    const int found = static_cast<int>(handle_);
    // The file found, opened again through its descriptor.
    const std::string self = "/proc/self/fd/" + std::to_string(found);
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(self.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        // No /proc: by its name again, if that is still the file found.
        fd = ::open(path_.c_str(), flags);
        struct stat was {
        }, is{};
        if (fd >= 0 &&
            (::fstat(found, &was) != 0 || ::fstat(fd, &is) != 0 || !same_file(was, is))) {
            ::close(fd);
            errno = ENOENT;  // the file found has left the name
            fd = -1;
        }
    }
    if (fd < 0) {
        return errno;
    }
    ::close(found);
    handle_ = fd;
    return 0;
}

std::int64_t InputFile::read_at(unsigned char* buffer, std::size_t size, std::int64_t offset,
                                int& error) {
    const ssize_t count = read_up_to(static_cast<int>(handle_), buffer, size, offset);
    if (count < 0) {
        error = errno;
    }
    return count;
}

std::int64_t InputFile::length(int& error) {
    // Seeking to the end asks the system less than fstat() does; where
    // seeking tells no length (a file that cannot seek, or one that does not
    // move), fstat() answers.
    const int fd = static_cast<int>(handle_);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end > 0) {
        return end;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = errno;
        return -1;
    }
    return info.st_size;
}

std::string error_text(int error) {
    return std::strerror(error);
}

}  // namespace sys
