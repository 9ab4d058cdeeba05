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

int file_status(const std::string& path, FileStatus& status) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return errno;
    }
    status.kind = S_ISREG(info.st_mode)   ? FileStatus::Kind::regular
                  : S_ISDIR(info.st_mode) ? FileStatus::Kind::directory
                                          : FileStatus::Kind::other;
    status.length = S_ISREG(info.st_mode) ? info.st_size : 0;
    return 0;
}

InputFile::~InputFile() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
    }
}

int InputFile::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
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
