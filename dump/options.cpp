#include "dump/options.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "dump/system.h"

namespace dump {
namespace {

void print_help() {
    std::printf(
        "Usage: %s [OPTION]... FILE\n"
        "  or:  %s -r [OPTION]... [LISTING]\n"
        "Write the listing of FILE to standard output, as Plim saves it after listing\n"
        "the file to its end: the file-name line, pages of 256 bytes and one more\n"
        "CR LF. With -r, read such a listing and write the bytes that it lists.\n"
        "FILE or LISTING '-' is standard input (a file named '-' is './-'); -r reads\n"
        "standard input when no LISTING is given.\n"
        "\n"
        "  -s, --skip=OFFSET    start at byte OFFSET: the offsets are the file's own;\n"
        "                         a regular file is not read up to there\n"
        "  -n, --length=COUNT   list at most COUNT bytes\n"
        "      --text=ENCODING  show the character column as text in ENCODING: ascii\n"
        "                         (the default, as Plim saves it), shift_jis (CP932,\n"
        "                         as Windows writes it), euc-jp or utf-8; characters\n"
        "                         appear in the locale's character set (only ASCII\n"
        "                         under the C locale; on Windows the ANSI code page,\n"
        "                         or characters on a console), every other byte as\n"
        "                         \".\"\n"
        "  -r, --reverse        read a listing in Plim's format back into its bytes;\n"
        "                         a line that is not in the format is an error naming\n"
        "                         it, a character column that disagrees with its\n"
        "                         cells a warning (the cells count)\n"
        "  -o, --output=FILE    write to FILE instead of standard output, under a new\n"
        "                         name beside it first, renamed into place only once\n"
        "                         complete: a failure leaves FILE as it was\n"
        "      --help           show this help and exit\n"
        "      --version        show the version and exit\n"
        "\n"
        "OFFSET and COUNT are decimal, or hexadecimal after 0x, optionally followed by\n"
        "K, M, G (1024, 1024^2, 1024^3) or KB, MB, GB (1000, 1000^2, 1000^3).\n"
        "\n"
        "Examples:\n"
        "  %s photo.jpg > photo.jpg.PLM    the listing that Plim would save\n"
        "  %s -s 0x100 -n 600 photo.jpg    bytes 256 to 855 only\n"
        "  %s -s 1G big.img                from the 1 GiB mark to the end\n"
        "  tar -c folder | %s -            a listing of standard input\n"
        "  %s --text=shift_jis notes.txt   Japanese text as its characters\n"
        "  %s -r -o photo.jpg photo.jpg.PLM   the bytes back from the listing\n"
        "\n"
        "Exit status: 0 when all went well, 1 when a file could not be read or\n"
        "written or a listing is not in the format, 2 for a wrong command line\n"
        "(--text with an encoding that the system cannot convert among them).\n",
        program, program, program, program, program, program, program, program);
}

[[noreturn]] void usage_error(const std::string& what) {
    const std::string name = program;
    write_standard_error(name + ": " + what + "\nUsage: " + name + " [OPTION]... FILE\nTry '" +
                         name + " --help' for more.\n");
    std::exit(2);
}

std::uint64_t count_argument(const char* option, const char* text) {
    const Count count = parse_count(text);
    if (!count.error.empty()) {
        usage_error(std::string("invalid ") + option + " '" + text + "': " + count.error);
    }
    return count.value;
}

}  // namespace

Count parse_count(std::string_view text) {
    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    if (text.empty()) {
        return {0, "no number"};
    }
    if (text[0] == '-') {
        return {0, "a negative number"};
    }
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t value = 0;
    std::size_t digits = 0;
    bool too_large = false;
    for (; digits < text.size(); ++digits) {
        const char c = text[digits];
        unsigned digit = 16;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        }
        if (digit >= base) {
            break;
        }
        too_large = too_large || value > (largest - digit) / base;
        value = too_large ? 0 : value * base + digit;
    }
    if (digits == 0) {
        return {0, "not a number"};
    }
    const std::string_view suffix = text.substr(digits);
    const struct {
        std::string_view name;
        std::uint64_t factor;
    } suffixes[] = {
        {"", 1},
        {"K", 1ull << 10},
        {"M", 1ull << 20},
        {"G", 1ull << 30},
        {"KiB", 1ull << 10},
        {"MiB", 1ull << 20},
        {"GiB", 1ull << 30},
        {"KB", 1'000},
        {"MB", 1'000'000},
        {"GB", 1'000'000'000},
    };
    for (const auto& s : suffixes) {
        if (s.name == suffix) {
            if (too_large || value > largest / s.factor) {
                return {0, "too large (at most 2^63 - 1 bytes)"};
            }
            return {value * s.factor, {}};
        }
    }
    return {0, "not a number (K, M, G, KB, MB or GB may follow the digits)"};
}

Options parse_options(int argc, char** argv) {
    enum : int { text_option = 256, help_option, version_option };
    static const option long_options[] = {
        {"skip", required_argument, nullptr, 's'},
        {"length", required_argument, nullptr, 'n'},
        {"text", required_argument, nullptr, text_option},
        {"reverse", no_argument, nullptr, 'r'},
        {"output", required_argument, nullptr, 'o'},
        {"help", no_argument, nullptr, help_option},
        {"version", no_argument, nullptr, version_option},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    bool skip_given = false;
    bool text_given = false;
    opterr = 0;  // the messages below name the program the same way every time
    for (;;) {
        const int c = getopt_long(argc, argv, ":s:n:ro:", long_options, nullptr);
        if (c == -1) {
            break;
        }
        switch (c) {
            case 's':
                options.skip = count_argument("-s/--skip", optarg);
                skip_given = true;
                break;
            case 'n':
                options.length = count_argument("-n/--length", optarg);
                break;
            case text_option: {
                const auto encoding = listing::text_encoding(optarg);
                if (!encoding) {
                    usage_error(std::string("invalid --text '") + optarg +
                                "': ascii, shift_jis, euc-jp or utf-8");
                }
                options.text = *encoding;
                text_given = true;
                break;
            }
            case 'r':
                options.reverse = true;
                break;
            case 'o':
                if (*optarg == '\0') {
                    usage_error("-o/--output needs a file name");
                }
                options.output = optarg;
                break;
            case help_option:
                print_help();
                std::exit(0);
            case version_option:
                std::printf("%s %s\n", program, PLIM_VERSION);
                std::exit(0);
            case ':':
                usage_error(std::string("option '") + argv[optind - 1] + "' needs a value");
            default: {
                // A long option is the whole word; a short one, the letter.
                const char* word = argv[optind - 1];
                const char letter[] = {'-', static_cast<char>(optopt), '\0'};
                usage_error(std::string("unknown option '") +
                            (std::strncmp(word, "--", 2) == 0 ? word : letter) + "'");
            }
        }
    }
    if (options.reverse) {
        if (skip_given || options.length || text_given) {
            usage_error("-s, -n and --text are for listing a file, not for -r");
        }
    } else if (optind == argc) {
        usage_error("no file given");
    }
    if (argc - optind > 1) {
        usage_error("more than one file given");
    }
    if (optind < argc) {
        options.path = argv[optind];
    }
    return options;
}

}  // namespace dump
