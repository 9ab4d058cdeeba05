// plim-dump's messages on standard error, each one line that names the
// program first.
#pragma once

#include <string>

#include "dump/options.h"
#include "dump/system.h"
#include "system/file.h"
#include "system/translation.h"

namespace dump {

inline void say(const std::string& what) {
    write_standard_error(std::string(program) + ": " + what + "\n");
}

// The name of the file read, for messages: its path, or "standard input".
inline std::string display_name(const std::string& path) {
    return path.empty() || path == "-" ? _("standard input") : path;
}

// A file that could not be read, and the system's reason: status 1.
inline int file_failed(const std::string& name, int error) {
    say(name + ": " + sys::error_text(error));
    return 1;
}

// Output that could not be written, and the system's reason: status 1.
inline int output_failed(const Options& options, int error) {
    const std::string reason = sys::error_text(error);
    say(options.output ? sys::fill(_("cannot write %s: %s"), {*options.output, reason})
                       : sys::fill(_("cannot write to standard output: %s"), {reason}));
    return 1;
}

}  // namespace dump
