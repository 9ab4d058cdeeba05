// The listing text: the file-name line and pages of 256 bytes, 16 to a line.
//
// Every line ends in CR LF. A data line is the offset in decimal (at least
// seven digits), "|", sixteen hexadecimal cells with " -" after the eighth,
// " | ", the bytes as characters and " | ". A short last line is filled with
// spaces to the width of a full one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace listing {

inline constexpr std::size_t bytes_per_line = 16;
inline constexpr std::size_t lines_per_page = 16;
inline constexpr std::size_t bytes_per_page = bytes_per_line * lines_per_page;

inline constexpr std::string_view crlf = "\r\n";
inline constexpr std::string_view header_line =
    "       | 00 01 02 03 04 05 06 07 - 08 09 10 11 12 13 14 15 |                  |";
inline constexpr std::string_view rule_line =
    "-------+---------------------------------------------------+------------------+";

// Where the parts of a data line stand. Its body, all but the offset, is
// counted from the "|" after the offset (at 0).
namespace layout {
// The offset takes at least 7 digits; at most 20, the most a 64-bit count has.
inline constexpr std::size_t min_offset_digits = 7;
inline constexpr std::size_t max_offset_digits = 20;

inline constexpr std::size_t cell_size = 3;   // " XX", one per byte
inline constexpr std::size_t group_size = 8;  // the bytes before the group mark
inline constexpr std::string_view group_mark = " -";
inline constexpr std::string_view column_mark = " | ";

// Where the cell of byte `i` (0 to 15) starts; cell_at(16), past the last
// one, is where the " | " after the cells starts.
constexpr std::size_t cell_at(std::size_t i) {
    return 1 + i * cell_size + (i >= group_size ? group_mark.size() : 0);
}
inline constexpr std::size_t group_mark_at = 1 + group_size * cell_size;
inline constexpr std::size_t hex_mark_at = cell_at(bytes_per_line);
// The bytes as characters, one each.
inline constexpr std::size_t chars_at = hex_mark_at + column_mark.size();
// " | " and CR LF.
inline constexpr std::size_t end_mark_at = chars_at + bytes_per_line;
}  // namespace layout

// A data line without its offset digits, CR LF included.
inline constexpr std::size_t line_body_size =
    layout::end_mark_at + layout::column_mark.size() + crlf.size();
// Longest data line.
inline constexpr std::size_t max_line_size = layout::max_offset_digits + line_body_size;
// Most characters that put_page() writes for one page.
inline constexpr std::size_t max_page_size =
    2 * (header_line.size() + crlf.size()) + lines_per_page * max_line_size + crlf.size();

// What the first line of a listing says before the path.
inline constexpr std::string_view file_name_label = "File name=";

// "File name=" and the path, then an empty line.
std::string file_name_line(std::string_view path);

// How many digits a data line gives `offset`: seven, or all it has.
std::size_t offset_digits(std::uint64_t offset);

// Writes the data line for the `count` bytes (1 to 16) at `offset` to `out`,
// which must have room for max_line_size characters. Returns the end.
[[nodiscard]] char* put_line(char* out, std::uint64_t offset, const unsigned char* bytes,
                             std::size_t count);

// Writes one page (header, rule, 1 to 16 data lines, empty line) for the
// `count` bytes (1 to 256, asserted) at `offset` to `out`, which must have
// room for max_page_size characters. Returns the end; characters after it,
// within the room, may have been overwritten.
[[nodiscard]] char* put_page(char* out, std::uint64_t offset, const unsigned char* bytes,
                             std::size_t count);

// Writes the pages for `count` bytes from `offset` on, one page for every 256
// bytes and the last one for what remains, to `out`, which must have room for
// max_page_size characters a page. Returns the end, as put_page() does.
[[nodiscard]] char* put_pages(char* out, std::uint64_t offset, const unsigned char* bytes,
                              std::size_t count);

// Appends one page, as put_page() writes it, to `text`. Full data lines are
// written by the fastest implementation this processor runs (see
// format_variants.h); all write the same text.
void append_page(std::string& text, std::uint64_t offset, const unsigned char* bytes,
                 std::size_t count);

// "<path>  <listed> / <length> Bytes - PLIM", as the window caption shows it.
std::string caption_summary(std::string_view path, std::int64_t listed, std::int64_t length);

}  // namespace listing
