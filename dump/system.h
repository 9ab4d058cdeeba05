// What plim-dump asks of the system: the file it lists, read once from its
// start to its end; standard output; how the file-name line shows the path;
// and standard error for its messages. A POSIX side (system_posix.cpp) and a
// Win32 side (system_win32.cpp), each with the program's entry point, which
// hands the arguments to plim_dump() (plim_dump.cpp, the program itself).
//
// Paths and messages are the system's bytes on POSIX; on Windows they are
// UTF-8 (WTF-8 for a name's lone surrogates), as the listing engine takes
// them. Errors are the system's own numbers, which listing::error_text()
// words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace dump {

// The program; returns its exit status.
int plim_dump(int argc, char** argv);

// The file to list, opened for reading only.
class InputFile {
  public:
    InputFile();
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens `path`; a folder fails with listing::errors::is_directory.
    // Returns 0, or the system's error.
    int open(const std::string& path);

    // Reads the next bytes into `buffer` until `size` are in or the file
    // ends: from the start on, as a pipe gives them. Returns the count read
    // (below `size` only at the end), or -1 with the system's error in
    // `error`.
    std::int64_t read(unsigned char* buffer, std::size_t size, int& error);

  private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// Writes all `size` bytes at `data` to standard output, as they are.
// Returns 0, or the system's error.
int write_output(const char* data, std::size_t size);

// Closes standard output, so that a write error that the system reports
// late shows. Returns 0, or the system's error.
int close_output();

// The path as the file-name line shows it: its own bytes on POSIX; on
// Windows in the ANSI code page, as Plim's Save writes the listing, with "?"
// for a character that the code page cannot represent.
std::string listed_path(const std::string& path);

// Writes `message` to standard error: on a Windows console as its
// characters, elsewhere on Windows in the ANSI code page.
void say(const std::string& message);

}  // namespace dump
