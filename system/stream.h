// A file that plim-dump reads from its start to its end, or standard input:
// opening it, what kind of file a descriptor holds, and whether two
// descriptors hold the same file. POSIX only, as plim-dump is; the page
// routine's door to the file system is file.h.
#pragma once

#include <cstdint>
#include <optional>

#include "system/descriptor.h"

namespace sys {

// Opens the file at `path` (without NUL) for reading only, blocking as a
// command-line program does on a pipe without a writer. Not valid, with
// errno set, when it cannot.
[[nodiscard]] Descriptor open_to_read(const char* path);

struct FileKind {
    bool directory = false;
    bool regular = false;
    // A file that can be read from any position: a regular file or a disk.
    bool seekable = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// What `fd` holds; nothing, with errno set, when the system cannot tell.
[[nodiscard]] std::optional<FileKind> file_kind(int fd);

// Whether both are the same file on the same device.
inline bool same_file(const FileKind& a, const FileKind& b) {
    return a.device == b.device && a.inode == b.inode;
}

}  // namespace sys
