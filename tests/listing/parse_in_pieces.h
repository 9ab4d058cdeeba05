// A listing read back as a reader reads it: handed to the parser a piece at
// a time, after what the call before left unread. The parser's tests and the
// fuzz target that reads listings back share it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/parse.h"

// What the parser made of a text.
struct Parsed {
    std::vector<unsigned char> bytes;
    std::optional<listing::ListingParser::Error> error;
    std::vector<std::uint64_t> disagreeing;
    std::uint64_t name_size = 0;
    bool done = false;
};

// Parses `text` handed over `piece` characters at a time after what the last
// call left unread, until the end or an error. After each call,
// `check(pending, read, at_end, failed)` sees the text that the call was
// given, how much of it the call read, whether it was the last, and whether
// the parser has failed.
template <class Check>
Parsed parse_in_pieces(std::string_view text, std::size_t piece, Check check) {
    listing::ListingParser parser;
    Parsed result;
    std::string pending;
    std::size_t given = 0;
    for (;;) {
        const std::size_t n = std::min(piece, text.size() - given);
        pending.append(text.substr(given, n));
        given += n;
        const bool at_end = given == text.size();
        // A copy of exactly what is pending, which AddressSanitizer guards:
        // a string has room beyond its end that an over-read would not leave.
        const std::vector<char> exact(pending.begin(), pending.end());
        const std::size_t read =
            parser.parse(std::string_view(exact.data(), exact.size()), at_end, result.bytes);
        check(std::string_view(pending), read, at_end, parser.error().has_value());
        pending.erase(0, read);
        if (at_end || parser.error()) {
            break;
        }
    }
    result.error = parser.error();
    result.disagreeing = parser.disagreeing_lines();
    result.name_size = parser.name_size();
    result.done = parser.done();
    return result;
}
