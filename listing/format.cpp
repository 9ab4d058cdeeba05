#include "listing/format.h"

#include <cassert>
#include <cstring>
#include <string>

#include "listing/format_lines.h"

namespace listing {
namespace detail {
namespace {

// The header and rule lines keep their column marks above and below the
// "|"s of a line with the shortest offset, and the header's labels stand
// over the cells' digits.
constexpr std::size_t in_header(std::size_t body_at) {
    return layout::min_offset_digits + body_at;
}

constexpr bool marks_line_up() {
    for (const std::size_t at :
         {std::size_t{0}, layout::hex_mark_at + 1, layout::end_mark_at + 1}) {
        if (blank_body[at] != '|' || header_line[in_header(at)] != '|' ||
            rule_line[in_header(at)] != '+') {
            return false;
        }
    }
    // Both end with their last mark.
    return header_line.size() == in_header(layout::end_mark_at + 2) &&
           rule_line.size() == header_line.size();
}

constexpr bool labels_over_cells() {
    for (std::size_t i = 0; i < bytes_per_line; ++i) {
        const std::string_view label = header_line.substr(in_header(layout::cell_at(i)), 3);
        if (label[0] != ' ' || label[1] != static_cast<char>('0' + i / 10) ||
            label[2] != static_cast<char>('0' + i % 10)) {
            return false;
        }
    }
    return header_line.substr(in_header(layout::group_mark_at), layout::group_mark.size()) ==
           layout::group_mark;
}

static_assert(marks_line_up());
static_assert(labels_over_cells());

}  // namespace

__attribute__((flatten)) char* put_pages_scalar(char* p, std::uint64_t offset,
                                                const unsigned char* bytes, std::size_t count) {
    return put_pages_with<put_lines_scalar>(p, offset, bytes, count);
}

}  // namespace detail

std::string file_name_line(std::string_view path) {
    std::string line;
    line.reserve(file_name_label.size() + path.size() + 2 * crlf.size());
    line.append(file_name_label).append(path).append(crlf).append(crlf);
    return line;
}

std::size_t offset_digits(std::uint64_t offset) {
    std::size_t digits = 1;
    for (; offset >= 10; offset /= 10) {
        ++digits;
    }
    return digits < layout::min_offset_digits ? layout::min_offset_digits : digits;
}

char* put_line(char* out, std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    char* p = detail::LineOffsets(offset).put(out);
    return count == bytes_per_line ? detail::put_full_body(p, bytes)
                                   : detail::put_short_body(p, bytes, count);
}

char* put_page(char* out, std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    // More would be several pages, beyond the room the caller was asked for.
    assert(count >= 1 && count <= bytes_per_page);
    return put_pages(out, offset, bytes, count);
}

char* put_pages(char* out, std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    return detail::chosen_put_pages()(out, offset, bytes, count);
}

void append_page(std::string& text, std::uint64_t offset, const unsigned char* bytes,
                 std::size_t count) {
    // Formatted on the stack and copied once: growing the string to the
    // largest page would fill it with zeros first.
    char page[max_page_size];
    const char* end = put_page(page, offset, bytes, count);
    text.append(page, static_cast<std::size_t>(end - page));
}

std::string caption_summary(std::string_view path, std::int64_t listed, std::int64_t length) {
    std::string caption;
    caption.reserve(path.size() + 64);
    caption.append(path).append("  ").append(std::to_string(listed)).append(" / ");
    caption.append(std::to_string(length)).append(" Bytes - PLIM");
    return caption;
}

}  // namespace listing
