// plim-dump's command line: what to do, read from the arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "listing/text_column.h"

namespace dump {

inline constexpr const char* program = "plim-dump";

struct Options {
    bool reverse = false;  // -r: read a listing back into its bytes
    // The file to read; "-" is standard input. Empty: none given.
    std::string path;
    std::uint64_t skip = 0;                                     // -s: bytes not listed at the start
    std::optional<std::uint64_t> length;                        // -n: the most bytes listed
    listing::TextEncoding text = listing::TextEncoding::ascii;  // --text
    std::optional<std::string> output;  // -o: the file to write instead of standard output
};

// Reads the arguments. Answers --help and --version, and ends the program
// with a message and status 2 on a usage error, itself.
Options parse_options(int argc, char** argv);

// A count of bytes as -s and -n take it: decimal, or hexadecimal after
// "0x", then nothing or one of the suffixes K, M, G (also KiB, MiB, GiB;
// times 1024, 1024^2, 1024^3) or KB, MB, GB (times 1000, 1000^2, 1000^3).
// At most 2^63 - 1. Returns why not when `text` is no such count.
struct Count {
    std::uint64_t value = 0;
    std::string error;  // empty when `value` holds the count
};
Count parse_count(std::string_view text);

}  // namespace dump
