// What plim-dump asks of the system: the file it reads from its start to
// its end (or standard input), standard output, how the file-name line shows
// the path, and standard error for its messages. A POSIX side
// (system_posix.cpp) and a Win32 side (system_win32.cpp), each with the
// program's entry point, which hands the arguments to plim_dump()
// (plim_dump.cpp).
//
// Paths and messages are the system's bytes on POSIX; on Windows they are
// UTF-8 (WTF-8 for a name's lone surrogates), as the listing engine takes
// them. Errors are the system's own numbers, which sys::error_text()
// words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dump/options.h"
#include "system/text_codec.h"

namespace dump {

// The program; returns its exit status.
int plim_dump(int argc, char** argv);

// The file that plim-dump reads.
class Input {
  public:
    Input();
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Opens the file at `path` for reading only, waiting as a command-line
    // program does for a pipe's writer. Returns 0, or the system's error.
    int open(const std::string& path);
    // Reads standard input instead.
    void use_standard_input();

    struct Kind {
        bool directory = false;
        bool seekable = false;  // a regular file or a disk, read from any position
    };
    // What it is. Returns 0, or the system's error.
    int kind(Kind& kind) const;
    // Whether it is the regular file that standard output writes to.
    bool is_standard_output() const;

    // Reads from the current position into `buffer` until `size` bytes are
    // in or the file ends. Returns the count read (below `size` only at the
    // end), or -1 with the system's error in `error`.
    std::int64_t read(unsigned char* buffer, std::size_t size, int& error);
    // Moves the position `count` bytes on (at most 2^63 - 1): on a file that
    // is `seekable`, by seeking, to its end at most, though the count
    // returned is all of `count`; on a pipe by reading into `scratch` and
    // dropping what it read. Returns the count it moved on (below `count`
    // only at the end of a pipe), or -1 with the system's error in `error`.
    std::int64_t skip(std::uint64_t count, bool seekable, unsigned char* scratch,
                      std::size_t scratch_size, int& error);

  private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// Whether standard input is a terminal (a console on Windows), which a
// listing would wait on for typing.
bool standard_input_is_terminal();

// Writes all of `bytes` to standard output, as they are (but see
// show_standard_output_as_characters()). Returns 0, or the system's error.
int write_standard_output(std::string_view bytes);

// The character set that --text writes the characters in: UTF-8 where
// standard output is a Windows console (and not -o), which then shows them
// as characters; otherwise the locale's (on Windows the ANSI code page), as
// plim-dump's other text.
sys::CharacterSet text_character_set(const Options& options);

// What write_standard_output() is given from now on is UTF-8 text, which a
// Windows console shows as its characters (a file or a pipe still gets the
// bytes as they are). Nothing on POSIX, where text_character_set() never
// asks for it.
void show_standard_output_as_characters();

// Closes standard output, so that a write error that the system reports
// late shows. Returns 0, or the system's error.
int close_standard_output();

// The path as the file-name line shows it: its own bytes on POSIX; on
// Windows in the ANSI code page, as Plim's Save writes the listing, with "?"
// for a character that the code page lacks, or as it is (WTF-8) for a
// listing whose text goes out in UTF-8.
std::string listed_path(const std::string& path,
                        sys::CharacterSet characters = sys::CharacterSet::locale);

// Writes `text` to standard error: on a Windows console as its characters,
// elsewhere on Windows in the ANSI code page.
void write_standard_error(const std::string& text);

// Writes `text`, the program's own (the help, the version), to standard
// output as write_standard_error() writes to standard error.
void write_standard_output_text(const std::string& text);

}  // namespace dump
