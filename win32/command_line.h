// plim.exe's command line: plim.exe [options] [file].
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace win32 {

struct CommandLine {
    // The file to list, as the file-name field shows its path.
    std::optional<std::u16string> file;
    // What to tell the user instead of opening the window (the help, the
    // version, or what is wrong with the command line), and the exit status
    // to end with then: 0, or 2 for misuse.
    std::optional<std::u16string> message;
    int exit_status = 0;
};

// Reads the arguments after the program's name: -h, --help or /? for the
// help, -v or --version for the version, at most one file; "--" ends the
// options, so that a file whose name starts with "-" can be named.
CommandLine read_command_line(const std::vector<std::u16string>& arguments);

// The program's own arguments, as Windows gives them (CommandLineToArgvW),
// without the program's name.
std::vector<std::u16string> program_arguments();

}  // namespace win32
