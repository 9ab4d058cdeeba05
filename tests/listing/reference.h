// A plain, slow rendering of the listing text, written out step by step to
// compare the engine's output with: pad the offset, append each cell and
// character, fill a short last line, close the line.
#pragma once

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

inline constexpr std::string_view header =
    "       | 00 01 02 03 04 05 06 07 - 08 09 10 11 12 13 14 15 |                  |";
inline constexpr std::string_view rule =
    "-------+---------------------------------------------------+------------------+";

inline std::string line(std::uint64_t offset, const unsigned char* bytes, std::size_t k) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%07" PRIu64 "|", offset);
    std::string hex = buffer;
    std::string chars;
    for (std::size_t i = 0; i < k; ++i) {
        if (i == 8) {
            hex += " -";
        }
        std::snprintf(buffer, sizeof buffer, " %02X", static_cast<unsigned>(bytes[i]));
        hex += buffer;
        chars += (bytes[i] >= 32 && bytes[i] <= 126) ? static_cast<char>(bytes[i]) : '.';
    }
    if (k < 16) {
        hex.append(3 * (16 - k), ' ');
        chars.append(16 - k, ' ');
        if (k <= 8) {
            hex.append(2, ' ');
        }
    }
    return hex + " | " + chars + " | \r\n";
}

// One page for `bytes`, the first of which lies at `offset`.
inline std::string page(std::uint64_t offset, const std::vector<unsigned char>& bytes) {
    std::string text = std::string(header) + "\r\n" + std::string(rule) + "\r\n";
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        const std::size_t k = bytes.size() - i < 16 ? bytes.size() - i : 16;
        text += line(offset + i, bytes.data() + i, k);
    }
    return text + "\r\n";
}

// The pages for `bytes`, the first of which lies at `offset`: 256 bytes to a
// page, the last one as long as what is left.
inline std::string pages(std::uint64_t offset, const std::vector<unsigned char>& bytes) {
    std::string text;
    for (std::size_t done = 0; done < bytes.size(); done += 256) {
        const std::size_t n = bytes.size() - done < 256 ? bytes.size() - done : 256;
        text += page(offset + done, {bytes.begin() + static_cast<std::ptrdiff_t>(done),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(done + n)});
    }
    return text;
}

// The text split at CR LF, without the separators; a missing final CR LF
// leaves the rest as a last element.
inline std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string_view::npos;
         start = end + 2) {
        result.emplace_back(text.substr(start, end - start));
    }
    if (start < text.size()) {
        result.emplace_back(text.substr(start));
    }
    return result;
}

}  // namespace reference
