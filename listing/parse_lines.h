// How a page's full data lines are read back when they are exactly what the
// format writes: the implementations, scalar (parse.cpp) and with vectors
// (parse_simd.cpp), and the one in use (parse_variants.cpp). Nothing outside
// the listing engine includes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "listing/format.h"

namespace listing::detail {

// The header and the rule line that start a page.
inline constexpr auto page_head = [] {
    std::array<char, 2 * (header_line.size() + crlf.size())> head{};
    std::size_t at = 0;
    for (const std::string_view part : {header_line, crlf, rule_line, crlf}) {
        for (const char c : part) {
            head[at++] = c;
        }
    }
    return head;
}();

// Reads the data lines at `text`, of which `size` characters may be read,
// that are exactly what put_line() writes for 16 bytes each, the first at
// `offset` and each one at the offset where the one before ends, as long as
// their offsets have as many digits as the first: at most `lines` of them.
// Writes their bytes to `out` (16 each) and returns how many lines it read;
// it stops before the first line that is not such a line, or that `size`
// cuts. All implementations read the same lines.
using ReadFullLines = std::size_t (*)(const char* text, std::size_t size, std::uint64_t offset,
                                      unsigned char* out, std::size_t lines);

// The same for whole pages, each exactly what put_pages() writes for 256
// bytes (the header, the rule line, 16 full data lines and the empty line):
// at most `pages`; returns how many it read, having written their bytes.
using ReadFullPages = std::size_t (*)(const char* text, std::size_t size, std::uint64_t offset,
                                      unsigned char* out, std::size_t pages);

// The scalar implementations, which run anywhere.
std::size_t read_full_lines_scalar(const char* text, std::size_t size, std::uint64_t offset,
                                   unsigned char* out, std::size_t lines);
std::size_t read_full_pages_scalar(const char* text, std::size_t size, std::uint64_t offset,
                                   unsigned char* out, std::size_t pages);

#if defined(__x86_64__) || defined(__i386__)
// With SSSE3 and with AVX2 byte shuffles; only for a processor that runs
// them. The declarations carry the definitions' targets.
__attribute__((target("ssse3"))) std::size_t read_full_lines_ssse3(const char* text,
                                                                   std::size_t size,
                                                                   std::uint64_t offset,
                                                                   unsigned char* out,
                                                                   std::size_t lines);
__attribute__((target("avx2"))) std::size_t read_full_lines_avx2(const char* text, std::size_t size,
                                                                 std::uint64_t offset,
                                                                 unsigned char* out,
                                                                 std::size_t lines);
__attribute__((target("ssse3"))) std::size_t read_full_pages_ssse3(const char* text,
                                                                   std::size_t size,
                                                                   std::uint64_t offset,
                                                                   unsigned char* out,
                                                                   std::size_t pages);
__attribute__((target("avx2"))) std::size_t read_full_pages_avx2(const char* text, std::size_t size,
                                                                 std::uint64_t offset,
                                                                 unsigned char* out,
                                                                 std::size_t pages);
#endif

// The implementations in use (parse_variants.cpp).
ReadFullLines chosen_read_full_lines();
ReadFullPages chosen_read_full_pages();

}  // namespace listing::detail
