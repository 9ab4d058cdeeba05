// The engine's one door to the file system: what the page routine asks of
// the file it lists. It has a POSIX side (file_posix.cpp) and a Win32 side
// (file_win32.cpp).
//
// A path is the system's own bytes on POSIX. On Windows it is UTF-8, with a
// name's lone surrogates as WTF-8 (the three bytes UTF-8 would give them),
// and becomes UTF-16 at this door. An error is the system's own number:
// errno, or GetLastError() on Windows; error_text() words it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sys {

struct FileStatus {
    enum class Kind { regular, directory, other };
    Kind kind = Kind::other;
    std::int64_t length = 0;  // a regular file's; devices and pipes report 0
};

// A file to read: found by its name, told what it is, then opened for
// reading only, closed with the object.
class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Finds what is at `path`, through links, and tells in `status` what it
    // is, without opening it for reading: nothing waits for a pipe or a
    // device, and nothing notices (a pipe's writer). Returns 0, or the
    // system's error.
    int find(const std::string& path, FileStatus& status);
    // Opens what was found, a regular file, for reading only, and never
    // waits. On POSIX it is the file found even where its name has since
    // been given to another; on Windows it is opened by its name again, and
    // other programs may read, write, rename and delete it meanwhile.
    // Returns 0, or the system's error.
    int open();

    // Reads into `buffer` from `offset` until `size` bytes are in or the file
    // ends. Returns the count read, or -1 with the system's error in `error`.
    std::int64_t read_at(unsigned char* buffer, std::size_t size, std::int64_t offset, int& error);

    // The file's length now, or -1 with the system's error in `error`.
    std::int64_t length(int& error);

  private:
    std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE on Windows
    std::string path_;
};

// The system's words for its error number `error`: strerror() in the
// locale's character set on POSIX, FormatMessageW() as UTF-8 on Windows.
std::string error_text(int error);

// The errors that the engine reports of its own, as this system numbers them.
namespace errors {
extern const int invalid_name;  // a NUL in a path (EINVAL)
extern const int is_directory;  // a folder where a file is wanted (EISDIR)
extern const int too_large;     // a position past what 64 bits hold (EOVERFLOW)
}  // namespace errors

}  // namespace sys
