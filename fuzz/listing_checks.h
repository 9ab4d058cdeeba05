// What any listing text must satisfy, checked by reading the text back: the
// lines and their ends, the offsets, the hexadecimal cells decoded to bytes,
// the character column, the column marks and the filling of a short line.
// A failed check prints what was wrong and aborts, which the fuzzer reports.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/listing/reference.h"

namespace checks {

[[noreturn]] inline void fail(const char* what, std::string_view text, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::fprintf(stderr, "in text of %zu characters: \"", text.size());
    for (const char c : text.substr(0, 2000)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u <= 126 && u != '\\' && u != '"') {
            std::fputc(u, stderr);
        } else {
            std::fprintf(stderr, "\\x%02X", u);
        }
    }
    std::fprintf(stderr, "%s\"\n", text.size() > 2000 ? "..." : "");
    std::abort();
}

#define CHECK_IN(condition, text) \
    ((condition) ? void(0) : ::checks::fail(#condition, (text), __FILE__, __LINE__))

// The header and rule lines as the tests' reference renderer writes them.
using reference::header;
using reference::rule;

// The text's lines without their CR LF. Every line must end in CR LF, and no
// other CR or LF may appear.
inline std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        CHECK_IN(end != std::string_view::npos, text);
        const std::string_view line = text.substr(start, end - start);
        CHECK_IN(line.find_first_of("\r\n") == std::string_view::npos, line);
        result.push_back(line);
        start = end + 2;
    }
    return result;
}

inline bool is_upper_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

inline unsigned hex_value(char c) {
    return c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>(c - 'A' + 10);
}

// Reads a plain decimal number (digits only, no sign) that must fill `text`.
inline std::uint64_t decimal(std::string_view text, std::string_view context) {
    CHECK_IN(!text.empty(), context);
    for (const char c : text) {
        CHECK_IN(c >= '0' && c <= '9', context);
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    CHECK_IN(error == std::errc() && end == text.data() + text.size(), context);
    return value;
}

// A data line (without CR LF) for the `count` bytes (1 to 16) at `offset`.
inline void data_line(std::string_view line, std::uint64_t offset, const unsigned char* bytes,
                      std::size_t count) {
    // Only printable ASCII: the character column shows every other byte as ".".
    for (const char c : line) {
        CHECK_IN(c >= 32 && c <= 126, line);
    }

    // The offset in decimal, padded with zeros to seven digits and never cut.
    const std::size_t digits = line.find('|');
    CHECK_IN(digits != std::string_view::npos && digits >= 7, line);
    CHECK_IN(decimal(line.substr(0, digits), line) == offset, line);
    CHECK_IN(digits == 7 || line[0] != '0', line);

    // Extra offset digits move the rest of the line right by as many places;
    // `at` counts positions from 1 as in a line with seven digits.
    const std::size_t shift = digits - 7;
    const auto at = [&](std::size_t position) { return line[shift + position - 1]; };
    CHECK_IN(line.size() == shift + 80, line);
    if (offset < 10'000'000) {
        CHECK_IN(line.size() == 80 && line[7] == '|' && line[59] == '|' && line[78] == '|', line);
    }
    CHECK_IN(at(8) == '|' && at(60) == '|' && at(79) == '|', line);
    CHECK_IN(at(59) == ' ' && at(61) == ' ' && at(80) == ' ', line);

    // Positions 9 to 58: " XX" per byte, " -" before the ninth, then spaces.
    const std::string_view hex = line.substr(shift + 8, 50);
    std::vector<unsigned char> decoded;
    bool group_mark = false;
    std::size_t pos = 0;
    while (pos + 2 < hex.size() && hex[pos] == ' ' && hex[pos + 1] != ' ') {
        if (hex[pos + 1] == '-') {
            CHECK_IN(decoded.size() == 8 && !group_mark, line);
            group_mark = true;
            pos += 2;
            continue;
        }
        CHECK_IN(is_upper_hex(hex[pos + 1]) && is_upper_hex(hex[pos + 2]), line);
        decoded.push_back(
            static_cast<unsigned char>(hex_value(hex[pos + 1]) * 16 + hex_value(hex[pos + 2])));
        pos += 3;
    }
    CHECK_IN(decoded == std::vector<unsigned char>(bytes, bytes + count), line);
    CHECK_IN(group_mark == (count > 8), line);
    // A short line: three spaces per missing cell, two more for a missing mark.
    CHECK_IN(hex.size() - pos == 3 * (16 - count) + (count <= 8 ? 2 : 0), line);
    CHECK_IN(hex.find_first_not_of(' ', pos) == std::string_view::npos, line);

    // Positions 62 to 77: printable ASCII as itself, "." for all else, and a
    // space for each missing byte.
    const std::string_view shown = line.substr(shift + 61, 16);
    for (std::size_t i = 0; i < 16; ++i) {
        char expected = ' ';
        if (i < count) {
            expected = bytes[i] >= 32 && bytes[i] <= 126 ? static_cast<char>(bytes[i]) : '.';
        }
        CHECK_IN(shown[i] == expected, line);
    }
}

// The pages for `count` bytes from `offset` on: a page for every 256 bytes
// and one for the rest, each a header, a rule, its data lines and an empty
// line. No bytes, no text.
inline void pages(std::string_view text, std::uint64_t offset, const unsigned char* bytes,
                  std::size_t count) {
    const std::vector<std::string_view> all = lines(text);
    const std::size_t data_lines = (count + 15) / 16;
    const std::size_t page_count = (data_lines + 15) / 16;
    CHECK_IN(all.size() == data_lines + 3 * page_count, text);
    std::size_t next = 0;
    for (std::size_t line = 0; line < data_lines; ++line) {
        if (line % 16 == 0) {
            CHECK_IN(all[next] == header && all[next + 1] == rule, all[next]);
            for (const std::string_view fixed : {all[next], all[next + 1]}) {
                CHECK_IN(fixed.size() == 79, fixed);
                CHECK_IN(fixed[7] == fixed[59] && fixed[59] == fixed[78], fixed);
            }
            next += 2;
        }
        const std::size_t done = 16 * line;
        const std::size_t n = count - done < 16 ? count - done : 16;
        data_line(all[next++], offset + done, bytes + done, n);
        if (line % 16 == 15 || line + 1 == data_lines) {
            CHECK_IN(all[next++].empty(), text);
        }
    }
    CHECK_IN(next == all.size(), text);
}

// "<path>  <listed> / <length> Bytes - PLIM", the numbers in plain decimal.
inline void caption(std::string_view text, std::string_view path, std::uint64_t listed,
                    std::uint64_t length) {
    CHECK_IN(text.substr(0, path.size()) == path, text);
    std::string_view rest = text.substr(path.size());
    CHECK_IN(rest.substr(0, 2) == "  ", text);
    rest.remove_prefix(2);
    const std::size_t slash = rest.find(" / ");
    CHECK_IN(slash != std::string_view::npos, text);
    const std::string_view first = rest.substr(0, slash);
    CHECK_IN(decimal(first, text) == listed && (first.size() == 1 || first[0] != '0'), text);
    rest.remove_prefix(slash + 3);
    constexpr std::string_view suffix = " Bytes - PLIM";
    CHECK_IN(rest.size() > suffix.size() && rest.substr(rest.size() - suffix.size()) == suffix,
             text);
    const std::string_view second = rest.substr(0, rest.size() - suffix.size());
    CHECK_IN(decimal(second, text) == length && (second.size() == 1 || second[0] != '0'), text);
}

}  // namespace checks
