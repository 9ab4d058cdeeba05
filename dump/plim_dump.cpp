// plim-dump FILE: writes the listing of FILE to standard output, as Plim's
// Save writes it after listing the file to its end: the file-name line,
// every page from the start, and one more CR LF. The listing's own
// characters are ASCII and the path's bytes are written as they are (on
// Windows in the ANSI code page, as Save writes them), so the output is the
// same in any locale's character set (unless --text asks for
// the locale's characters). -s and -n list a range of the file; -r reads a
// listing back into its bytes; -o writes a file instead of standard output.
//
// The file is opened once and read in blocks; the pages of a block are
// formatted into one output buffer that is written at once. What the
// program asks of the system is in dump/system.h, which has the entry point.

#include <clocale>
#include <string>

#include "dump/list_file.h"
#include "dump/messages.h"
#include "dump/options.h"
#include "dump/output.h"
#include "dump/read_listing.h"
#include "dump/system.h"
#include "system/file.h"
#include "system/translation.h"

namespace {

int run(const dump::Options& options) {
    // The file to read, or standard input.
    const bool standard_input = options.path.empty() || options.path == "-";
    const std::string name = dump::display_name(options.path);
    dump::Input input;
    if (standard_input) {
        input.use_standard_input();
    } else if (const int error = input.open(options.path)) {
        return dump::file_failed(name, error);
    }
    dump::Input::Kind kind;
    if (const int error = input.kind(kind)) {
        return dump::file_failed(name, error);
    }
    if (kind.directory) {
        return dump::file_failed(name, sys::errors::is_directory);
    }

    // Reading what is written would never end: refused, as cat does, when
    // standard output is the file read (and not a pipe or a terminal).
    if (!options.output && input.is_standard_output()) {
        dump::say(sys::fill(_("%s: the input file is also the output file"), {name}));
        return 1;
    }
    return dump::write_output(options, [&](const dump::Write& write) {
        return options.reverse ? dump::read_listing(input, name, write)
                               : dump::list_file(options, input, kind, name, write);
    });
}

}  // namespace

int dump::plim_dump(int argc, char** argv) {
    // The messages and the system's reasons in the user's language, and
    // --text's characters in the locale's character set.
    std::setlocale(LC_ALL, "");
    sys::start_translation();
    return run(dump::parse_options(argc, argv));
}
