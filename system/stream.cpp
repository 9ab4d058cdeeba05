#include "system/stream.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace sys {

Descriptor open_to_read(const char* path) {
    return Descriptor(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
}

std::optional<FileKind> file_kind(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return std::nullopt;
    }
    FileKind kind;
    kind.directory = S_ISDIR(info.st_mode);
    kind.regular = S_ISREG(info.st_mode);
    kind.seekable = S_ISREG(info.st_mode) || S_ISBLK(info.st_mode);
    kind.device = static_cast<std::uint64_t>(info.st_dev);
    kind.inode = static_cast<std::uint64_t>(info.st_ino);
    return kind;
}

}  // namespace sys
