// plim-dump FILE: writes the whole listing of FILE to standard output, as
// Plim's Save writes it after listing the file to its end: the file-name
// line, every page from the start, and one more CR LF. The listing's own
// characters are ASCII and the path's bytes are written as they are (on
// Windows in the ANSI code page, as Save writes them), so the output is the
// same in any locale's character set.
//
// The file is opened once and read in large blocks; the pages are formatted
// into one output buffer that is written in large pieces. What it asks of
// the system is in dump/system.h.

#include <getopt.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dump/system.h"
#include "listing/file.h"
#include "listing/format.h"

namespace {

constexpr const char* program = "plim-dump";

// Bytes read per block: a whole number of pages, so that every page but the
// last one of the file is formatted from a single block.
constexpr std::size_t block_size = 1 << 20;
static_assert(block_size % listing::bytes_per_page == 0);
constexpr std::size_t pages_per_block = block_size / listing::bytes_per_page;
constexpr std::size_t output_size = pages_per_block * listing::max_page_size;

void print_help() {
    std::printf(
        "Usage: %s [OPTION] FILE\n"
        "Write the whole listing of FILE to standard output, as Plim saves it after\n"
        "listing the file to its end: the file-name line, every page of 256 bytes\n"
        "and one more CR LF.\n"
        "\n"
        "      --help     show this help and exit\n"
        "      --version  show the version and exit\n",
        program);
}

[[noreturn]] void usage_error(const std::string& what) {
    const std::string name = program;
    dump::say(name + ": " + what + "\nUsage: " + name + " [OPTION] FILE\nTry '" + name +
              " --help' for more.\n");
    std::exit(2);
}

[[noreturn]] void fail_on_file(const char* path, int error) {
    dump::say(std::string(program) + ": " + path + ": " + listing::error_text(error) + "\n");
    std::exit(1);
}

[[noreturn]] void fail_on_output(int error) {
    dump::say(std::string(program) +
              ": cannot write to standard output: " + listing::error_text(error) + "\n");
    std::exit(1);
}

// Writes all `size` bytes to standard output, or ends the program with the
// reason why it could not.
void write_all(const char* data, std::size_t size) {
    if (const int error = dump::write_output(data, size)) {
        fail_on_output(error);
    }
}

// The one FILE argument, once the options are read.
const char* file_argument(int argc, char** argv) {
    static const option options[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // the messages below name the program the same way every time
    for (;;) {
        const int c = getopt_long(argc, argv, "", options, nullptr);
        if (c == -1) {
            break;
        }
        switch (c) {
            case 'h':
                print_help();
                std::exit(0);
            case 'V':
                std::printf("%s %s\n", program, PLIM_VERSION);
                std::exit(0);
            default: {
                // A long option is the whole word; a short one, the letter.
                const char* word = argv[optind - 1];
                const char letter[] = {'-', static_cast<char>(optopt), '\0'};
                usage_error(std::string("unknown option '") +
                            (std::strncmp(word, "--", 2) == 0 ? word : letter) + "'");
            }
        }
    }
    if (optind == argc) {
        usage_error("no file given");
    }
    if (argc - optind > 1) {
        usage_error("more than one file given");
    }
    return argv[optind];
}

}  // namespace

int dump::plim_dump(int argc, char** argv) {
    std::setlocale(LC_ALL, "");  // the system's reasons in the user's language
    const char* path = file_argument(argc, argv);

    dump::InputFile file;
    if (const int error = file.open(path)) {
        fail_on_file(path, error);
    }

    const std::string name = listing::file_name_line(dump::listed_path(path));
    write_all(name.data(), name.size());

    // Neither buffer is initialised: read() and put_pages() fill what is used.
    const std::unique_ptr<unsigned char[]> input(new unsigned char[block_size]);
    const std::unique_ptr<char[]> output(new char[output_size]);
    std::uint64_t offset = 0;
    for (;;) {
        // From the current position: the file may be a pipe.
        int error = 0;
        const std::int64_t count = file.read(input.get(), block_size, error);
        if (count < 0) {
            fail_on_file(path, error);
        }
        if (count == 0) {
            break;
        }
        const auto size = static_cast<std::size_t>(count);
        char* out = listing::put_pages(output.get(), offset, input.get(), size);
        write_all(output.get(), static_cast<std::size_t>(out - output.get()));
        offset += size;
        if (size < block_size) {
            break;  // the end of the file
        }
    }
    // Save ends the listing view's text with one more line end.
    write_all(listing::crlf.data(), listing::crlf.size());
    if (const int error = dump::close_output()) {
        fail_on_output(error);  // a deferred write error, as NFS reports them
    }
    return 0;
}
