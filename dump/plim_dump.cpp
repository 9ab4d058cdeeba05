// plim-dump FILE: writes the listing of FILE to standard output, as Plim's
// Save writes it after listing the file to its end: the file-name line,
// every page from the start, and one more CR LF. The listing's own
// characters are ASCII and the path's bytes are written as they are, so the
// output is the same in any locale's character set (unless --text asks for
// the locale's characters). -s and -n list a range of the file; -r reads a
// listing back into its bytes; -o writes a file instead of standard output.
//
// The file is opened once and read in blocks; the pages of a block are
// formatted into one output buffer that is written with one write(2).

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <optional>
#include <string>

#include "dump/list_file.h"
#include "dump/messages.h"
#include "dump/options.h"
#include "dump/output.h"
#include "dump/read_listing.h"
#include "listing/stream.h"

namespace {

int run(const dump::Options& options) {
    // The file to read, or standard input.
    const bool standard_input = options.path.empty() || options.path == "-";
    const std::string name = dump::display_name(options.path);
    listing::Descriptor file;
    if (!standard_input) {
        file = listing::open_to_read(options.path.c_str());
        if (!file.valid()) {
            return dump::file_failed(name, errno);
        }
    }
    const int fd = standard_input ? STDIN_FILENO : file.get();
    const std::optional<listing::FileKind> kind = listing::file_kind(fd);
    if (!kind) {
        return dump::file_failed(name, errno);
    }
    if (kind->directory) {
        return dump::file_failed(name, EISDIR);
    }

    // Reading what is written would never end: refused, as cat does, when
    // standard output is the file read (and not a pipe or a terminal).
    if (!options.output) {
        const std::optional<listing::FileKind> out = listing::file_kind(STDOUT_FILENO);
        if (out && out->regular && listing::same_file(*out, *kind)) {
            dump::say(name + ": the input file is also the output file");
            return 1;
        }
    }
    return dump::write_output(options, [&](const dump::Write& write) {
        return options.reverse ? dump::read_listing(fd, name, write)
                               : dump::list_file(options, fd, *kind, name, write);
    });
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");  // the system's reasons in the user's language
    return run(dump::parse_options(argc, argv));
}
