#include "dump/options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "dump/system.h"
#include "system/translation.h"

namespace dump {
namespace {

// The examples of the help: their commands as they are typed, whatever the
// language, and what each one does.
struct Example {
    const char* command;  // with %s for the program's name
    const char* does;
};
constexpr Example examples[] = {
    {"%s photo.jpg > photo.jpg.PLM", N_("the listing that Plim would save")},
    {"%s -s 0x100 -n 600 photo.jpg", N_("bytes 256 to 855 only")},
    {"%s -s 1G big.img", N_("from the 1 GiB mark to the end")},
    {"tar -c folder | %s -", N_("a listing of standard input")},
    {"%s --text=shift_jis notes.txt", N_("Japanese text as its characters")},
    {"%s -r -o photo.jpg photo.jpg.PLM", N_("the bytes back from the listing")},
};

void print_help() {
    std::string help = sys::fill(_("Usage: %s [OPTION]... FILE\n"), {program}) +
                       sys::fill(_("  or:  %s -r [OPTION]... [LISTING]\n"), {program});
    help +=
        _("Write the listing of FILE to standard output, as Plim saves it after listing\n"
          "the file to its end: the file-name line, pages of 256 bytes and one more\n"
          "CR LF. With -r, read such a listing and write the bytes that it lists.\n"
          "FILE or LISTING '-' is standard input (a file named '-' is './-'), which is\n"
          "also read when no FILE or LISTING is given and it is not a terminal.\n");
    help += "\n";
    // TRANSLATORS: the option names (-s, --skip) stay as they are; the
    // descriptions line up under each other.
    help +=
        _("  -s, --skip=OFFSET    start at byte OFFSET: the offsets are the file's own;\n"
          "                         a regular file is not read up to there\n");
    help += _("  -n, --length=COUNT   list at most COUNT bytes\n");
    help +=
        _("      --text=ENCODING  show the character column as text in ENCODING: ascii\n"
          "                         (the default, as Plim saves it), shift_jis (CP932,\n"
          "                         as Windows writes it), euc-jp or utf-8; characters\n"
          "                         appear in the locale's character set (only ASCII\n"
          "                         under the C locale; on Windows the ANSI code page,\n"
          "                         or characters on a console), every other byte as\n"
          "                         \".\"\n");
    help +=
        _("  -r, --reverse        read a listing in Plim's format back into its bytes;\n"
          "                         a line that is not in the format is an error naming\n"
          "                         it, a character column that disagrees with its\n"
          "                         cells a warning (the cells count)\n");
    help +=
        _("  -o, --output=FILE    write to FILE instead of standard output, under a new\n"
          "                         name beside it first, renamed into place only once\n"
          "                         complete: a failure leaves FILE as it was\n");
    help += _("  -h, --help           show this help and exit\n");
    help += _("  -V, --version        show the version and exit\n");
    help += "\n";
    help +=
        _("OFFSET and COUNT are decimal, or hexadecimal after 0x, optionally followed by\n"
          "K, M, G (1024, 1024^2, 1024^3) or KB, MB, GB (1000, 1000^2, 1000^3).\n");
    help += "\n";
    help += _("Examples:\n");
    for (const Example& example : examples) {
        std::string command = "  " + sys::fill(example.command, {program});
        // The commands in a column of their own, then what each does.
        constexpr std::size_t column = 41;
        command.resize(std::max(column, command.size() + 3), ' ');
        help += command + _(example.does) + "\n";
    }
    help += "\n";
    help +=
        _("Exit status: 0 when all went well, 1 when a file could not be read or\n"
          "written or a listing is not in the format, 2 for a wrong command line\n"
          "(--text with an encoding that the system cannot convert among them).\n");
    write_standard_output_text(help);
}

[[noreturn]] void usage_error(const std::string& what) {
    write_standard_error(std::string(program) + ": " + what + "\n" +
                         sys::fill(_("Usage: %s [OPTION]... FILE\n"), {program}) +
                         sys::fill(_("Try '%s --help' for more.\n"), {program}));
    std::exit(2);
}

std::uint64_t count_argument(const char* option, const char* text) {
    const Count count = parse_count(text);
    if (!count.error.empty()) {
        usage_error(sys::fill(_("invalid %s '%s': %s"), {option, text, count.error}));
    }
    return count.value;
}

}  // namespace

Count parse_count(std::string_view text) {
    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    if (text.empty()) {
        return {0, _("no number")};
    }
    if (text[0] == '-') {
        return {0, _("a negative number")};
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Digits only: from_chars takes no sign, no space and no "0x" of its own.
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error == std::errc::invalid_argument) {
        return {0, _("not a number")};
    }
    const bool too_large = error == std::errc::result_out_of_range || value > largest;
    const auto digits = static_cast<std::size_t>(end - text.data());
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
                return {0, _("too large (at most 2^63 - 1 bytes)")};
            }
            return {value * s.factor, {}};
        }
    }
    return {0, _("not a number (K, M, G, KB, MB or GB may follow the digits)")};
}

Options parse_options(int argc, char** argv) {
    enum : int { text_option = 256 };
    static const option long_options[] = {
        {"skip", required_argument, nullptr, 's'},
        {"length", required_argument, nullptr, 'n'},
        {"text", required_argument, nullptr, text_option},
        {"reverse", no_argument, nullptr, 'r'},
        {"output", required_argument, nullptr, 'o'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    bool skip_given = false;
    bool text_given = false;
    opterr = 0;  // the messages below name the program the same way every time
    for (;;) {
        const int c = getopt_long(argc, argv, ":s:n:ro:hV", long_options, nullptr);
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
                    usage_error(sys::fill(
                        _("invalid --text '%s': ascii, shift_jis, euc-jp or utf-8"), {optarg}));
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
                    usage_error(sys::fill(_("%s needs a file name"), {"-o/--output"}));
                }
                options.output = optarg;
                break;
            case 'h':
                print_help();
                std::exit(0);
            case 'V':
                write_standard_output_text(std::string(program) + " " + PLIM_VERSION + "\n");
                std::exit(0);
            case ':':
                usage_error(sys::fill(_("option '%s' needs a value"), {argv[optind - 1]}));
            default: {
                // A long option is the whole word; a short one, the letter.
                const char* word = argv[optind - 1];
                const char letter[] = {'-', static_cast<char>(optopt), '\0'};
                usage_error(sys::fill(_("unknown option '%s'"),
                                      {std::strncmp(word, "--", 2) == 0 ? word : letter}));
            }
        }
    }
    if (options.reverse) {
        if (skip_given || options.length || text_given) {
            usage_error(_("-s, -n and --text are for listing a file, not for -r"));
        }
    } else if (optind == argc && standard_input_is_terminal()) {
        // Read from a terminal, the listing would wait for typing.
        usage_error(_("no file given"));
    }
    if (argc - optind > 1) {
        usage_error(_("more than one file given"));
    }
    if (optind < argc) {
        options.path = argv[optind];
    } else if (!options.reverse) {
        options.path.assign(1, '-');  // standard input, as xxd and hexdump read it
    }
    return options;
}

}  // namespace dump
