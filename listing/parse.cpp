#include "listing/parse.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

#include "listing/parse_lines.h"
#include "system/translation.h"

namespace listing {
namespace {

// The offsets and lengths of files are 63-bit counts.
constexpr std::uint64_t largest_end = std::numeric_limits<std::int64_t>::max();

constexpr std::string_view empty_line = crlf;

// The value of an upper-case hexadecimal digit, or 16 for any other character.
constexpr std::array<unsigned char, 256> make_hex_values() {
    std::array<unsigned char, 256> values{};
    for (int c = 0; c < 256; ++c) {
        values[c] = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 16;
    }
    return values;
}
constexpr auto hex_values = make_hex_values();

// The byte of the cell at `cell` (" XX"), or -1 when it is not one.
int cell_value(std::string_view cell) {
    if (cell.size() < 3 || cell[0] != ' ') {
        return -1;
    }
    const unsigned high = hex_values[static_cast<unsigned char>(cell[1])];
    const unsigned low = hex_values[static_cast<unsigned char>(cell[2])];
    return (high | low) > 15 ? -1 : static_cast<int>(high << 4 | low);
}

// The bytes of the cells of a data line whose "|" after the offset is at
// `body`, up to the first that is not one: how many there are.
std::size_t decode_cells(const char* body, unsigned char* out) {
    for (std::size_t i = 0; i < bytes_per_line; ++i) {
        const char* cell = body + layout::cell_at(i);
        const unsigned high = hex_values[static_cast<unsigned char>(cell[1])];
        const unsigned low = hex_values[static_cast<unsigned char>(cell[2])];
        if ((high | low) > 15) {
            return i;
        }
        out[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return bytes_per_line;
}

// `text` from `pos`, at most `size` characters; empty past its end.
std::string_view part(std::string_view text, std::size_t pos, std::size_t size) {
    return pos < text.size() ? text.substr(pos, size) : std::string_view();
}

bool all_spaces(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// The offset as the listing writes it, for messages.
std::string offset_text(std::uint64_t offset) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%07" PRIu64, offset);
    return buffer;
}

}  // namespace

std::size_t detail::read_full_lines_scalar(const char* text, std::size_t size, std::uint64_t offset,
                                           unsigned char* out, std::size_t lines) {
    const std::size_t digits = offset_digits(offset);
    const std::size_t line_size = digits + line_body_size;
    std::size_t n = 0;
    for (; n < lines && (n + 1) * line_size <= size; ++n) {
        const std::uint64_t at = offset + n * bytes_per_line;
        const char* line = text + n * line_size;
        unsigned char* cells = out + n * bytes_per_line;
        char expected[max_line_size];
        if (offset_digits(at) != digits || decode_cells(line + digits, cells) != bytes_per_line ||
            put_line(expected, at, cells, bytes_per_line) != expected + line_size ||
            std::memcmp(expected, line, line_size) != 0) {
            break;
        }
    }
    return n;
}

std::size_t detail::read_full_pages_scalar(const char* text, std::size_t size, std::uint64_t offset,
                                           unsigned char* out, std::size_t pages) {
    // The cells of each page read as they stand, then the page compared
    // with what the format writes for their bytes.
    const std::size_t digits = offset_digits(offset);
    const std::size_t page_size =
        page_head.size() + lines_per_page * (digits + line_body_size) + crlf.size();
    std::size_t n = 0;
    for (; n < pages && (n + 1) * page_size <= size; ++n) {
        const char* page = text + n * page_size;
        const std::uint64_t at = offset + n * bytes_per_page;
        unsigned char* bytes = out + n * bytes_per_page;
        std::size_t lines = 0;
        const char* body = page + page_head.size() + digits;
        while (lines < lines_per_page &&
               decode_cells(body, bytes + lines * bytes_per_line) == bytes_per_line) {
            ++lines;
            body += digits + line_body_size;
        }
        char expected[max_page_size];
        if (lines < lines_per_page ||
            put_page(expected, at, bytes, bytes_per_page) != expected + page_size ||
            std::memcmp(expected, page, page_size) != 0) {
            break;
        }
    }
    return n;
}

void ListingParser::fail(std::string what, std::optional<std::uint64_t> line) {
    if (!error_) {
        error_ = Error{line.value_or(line_), std::move(what)};
    }
}

std::size_t ListingParser::parse(std::string_view text, bool at_end,
                                 std::vector<unsigned char>& bytes) {
    std::size_t pos = 0;
    while (!error_) {
        if (state_ == State::name) {
            const std::size_t read = read_name(text, pos, at_end);
            pos += read;
            if (state_ == State::name) {
                break;  // more to come, or an error
            }
            continue;
        }
        if (state_ == State::page_or_end && next_offset_) {
            const std::size_t read = full_pages(text.substr(pos), bytes);
            pos += read;
            if (read > 0) {
                continue;
            }
        }
        if (state_ == State::page_or_end && text.size() - pos > empty_line.size()) {
            const std::optional<std::size_t> size = exact_page(text, pos, bytes);
            if (!size && !at_end) {
                break;  // the rest of the page comes with the next text
            }
            if (size && *size > 0) {
                pos += *size;
                continue;
            }
        }
        const std::size_t size = next_line(text, pos, at_end);
        if (size == 0) {
            break;
        }
        read_line(text.substr(pos, size - crlf.size()), bytes);
        if (error_) {
            break;
        }
        pos += size;
        ++line_;
    }
    if (at_end && !error_ && pos == text.size()) {
        switch (state_) {
            case State::done:
                break;
            case State::page_or_end:
                fail(_("the listing ends without its final empty line"));
                break;
            default:
                fail(_("the listing ends inside a page"));
                break;
        }
    }
    return pos;
}

std::size_t ListingParser::read_name(std::string_view text, std::size_t pos, bool at_end) {
    const std::size_t start = pos;
    if (!name_started_) {
        const std::string_view label = part(text, pos, file_name_label.size());
        if (label.size() < file_name_label.size() && !at_end &&
            file_name_label.substr(0, label.size()) == label) {
            return 0;  // too little to tell yet
        }
        if (label != file_name_label) {
            const std::string label_text(file_name_label);
            fail(text.empty() && at_end
                     ? sys::fill(_("the listing is empty: expected \"%s\" and the path of the "
                                   "listed file"),
                                 {label_text})
                     : sys::fill(_("expected \"%s\" and the path of the listed file"),
                                 {label_text}));
            return 0;
        }
        name_started_ = true;
        pos += file_name_label.size();
    }
    // The path ends at the first CR LF that an empty line follows.
    constexpr std::string_view name_end = "\r\n\r\n";
    const std::size_t found = text.find(name_end, pos);
    const std::size_t end =
        found != std::string_view::npos ? found + name_end.size()
        : at_end                        ? text.size()
                 : std::max(pos, text.size() - std::min(text.size(), std::size_t{3}));
    line_ += static_cast<std::uint64_t>(std::count(text.begin() + pos, text.begin() + end, '\n'));
    name_size_ += end - start;
    if (found != std::string_view::npos) {
        state_ = State::page_or_end;
    } else if (at_end) {
        fail(_("the listing ends in its file-name line: expected CR LF and an empty line after "
               "the path"),
             1);
    }
    return end - start;
}

std::size_t ListingParser::next_line(std::string_view text, std::size_t pos, bool at_end) {
    const std::size_t room = std::min(text.size() - pos, max_line_size);
    const void* lf = room > 0 ? std::memchr(text.data() + pos, '\n', room) : nullptr;
    if (lf == nullptr) {
        if (room == max_line_size) {
            fail(_("the line is too long for a line of a listing"));
        } else if (at_end && room > 0) {
            fail(_("the listing ends inside this line: it has no CR LF"));
        }
        return 0;
    }
    const std::size_t size =
        static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) - pos + 1;
    if (size < crlf.size() || text[pos + size - crlf.size()] != '\r') {
        fail(_("the line ends in a line feed without a carriage return: lines end in CR LF"));
        return 0;
    }
    return size;
}

std::size_t ListingParser::full_pages(std::string_view text, std::vector<unsigned char>& bytes) {
    const std::uint64_t offset = *next_offset_;
    const std::size_t page_size = detail::page_head.size() +
                                  lines_per_page * (offset_digits(offset) + line_body_size) +
                                  crlf.size();
    const auto most = static_cast<std::size_t>(
        std::min<std::uint64_t>(text.size() / page_size, (largest_end - offset) / bytes_per_page));
    if (most == 0) {
        return 0;
    }
    const std::size_t old = bytes.size();
    bytes.resize(old + most * bytes_per_page);
    const std::size_t pages = detail::chosen_read_full_pages()(text.data(), text.size(), offset,
                                                               bytes.data() + old, most);
    bytes.resize(old + pages * bytes_per_page);
    next_offset_ = offset + pages * bytes_per_page;
    line_ += pages * (lines_per_page + 3);  // the header, the rule and the empty line too
    return pages * page_size;
}

std::optional<std::size_t> ListingParser::exact_page(std::string_view text, std::size_t pos,
                                                     std::vector<unsigned char>& bytes) {
    const char* const start = text.data() + pos;
    const char* const end = text.data() + text.size();
    if (static_cast<std::size_t>(end - start) < detail::page_head.size()) {
        return std::nullopt;
    }
    if (std::memcmp(start, detail::page_head.data(), detail::page_head.size()) != 0) {
        return 0;
    }
    unsigned char page[bytes_per_page];
    std::size_t count = 0;
    std::size_t lines = 0;
    const char* p = start + detail::page_head.size();
    std::uint64_t offset = 0;
    if (next_offset_) {
        offset = *next_offset_;
    } else {
        // The first line of the listing may start anywhere.
        const std::size_t room =
            std::min(static_cast<std::size_t>(end - p), layout::max_offset_digits + 1);
        const void* bar = std::memchr(p, '|', room);
        if (bar == nullptr) {
            return room <= layout::max_offset_digits ? std::nullopt : std::optional<std::size_t>(0);
        }
        for (const char* d = p; d < bar; ++d) {
            const unsigned digit = static_cast<unsigned char>(*d) - '0';
            if (digit > 9 || offset > (largest_end - digit) / 10) {
                return 0;
            }
            offset = offset * 10 + digit;
        }
    }
    // Each line where the format puts it, as long as its offset's digits
    // make it, the next one after it, until the empty line: the full lines
    // that are exactly as written all at once, then one line alone (one
    // whose offset has a digit more, the short last line, or one that
    // differs, which ends it), and so on.
    const detail::ReadFullLines read_full_lines = detail::chosen_read_full_lines();
    while (lines < lines_per_page) {
        const std::size_t digits = offset_digits(offset + count);
        const std::size_t full =
            read_full_lines(p, static_cast<std::size_t>(end - p), offset + count, page + count,
                            lines_per_page - lines);
        p += full * (digits + line_body_size);
        count += full * bytes_per_line;
        lines += full;
        if (lines == lines_per_page) {
            break;
        }
        if (end - p < 2) {
            return std::nullopt;
        }
        if (p[0] == '\r' && p[1] == '\n') {
            break;
        }
        const std::size_t size = offset_digits(offset + count) + line_body_size;
        if (static_cast<std::size_t>(end - p) < size) {
            return std::nullopt;
        }
        const std::size_t k = decode_cells(p + size - line_body_size, page + count);
        char expected[max_line_size];
        if (k == 0 || put_line(expected, offset + count, page + count, k) != expected + size ||
            std::memcmp(expected, p, size) != 0) {
            return 0;
        }
        count += k;
        p += size;
        ++lines;
        if (k < bytes_per_line) {
            break;
        }
    }
    if (static_cast<std::size_t>(end - p) < empty_line.size()) {
        return std::nullopt;
    }
    if (count == 0 || count > largest_end - offset ||
        std::memcmp(p, empty_line.data(), empty_line.size()) != 0) {
        return 0;
    }
    p += empty_line.size();
    bytes.insert(bytes.end(), page, page + count);
    next_offset_ = offset + count;
    line_ += lines + 3;  // the header, the rule and the empty line too
    return static_cast<std::size_t>(p - start);
}

void ListingParser::read_line(std::string_view line, std::vector<unsigned char>& bytes) {
    switch (state_) {
        case State::page_or_end:
            if (line.empty()) {
                state_ = State::done;
            } else if (line == header_line) {
                state_ = State::rule;
            } else {
                fail(_("expected the column header line or, to end the listing, an empty line"));
            }
            return;
        case State::rule:
            if (line == rule_line) {
                state_ = State::data;
                lines_in_page_ = 0;
                short_line_ = false;
            } else {
                fail(_("expected the rule line under the column header"));
            }
            return;
        case State::data:
            if (line.empty()) {
                if (lines_in_page_ == 0) {
                    fail(_("expected a data line: a page holds 1 to 16 of them"));
                }
                state_ = State::page_or_end;
            } else if (lines_in_page_ == lines_per_page) {
                fail(
                    _("expected the empty line that ends a page: a page holds at most 16 data "
                      "lines"));
            } else if (short_line_) {
                fail(
                    _("expected the empty line that ends a page: only the last line of a page "
                      "holds fewer than 16 bytes"));
            } else {
                read_data_line(line, bytes);
                ++lines_in_page_;
            }
            return;
        case State::done:
            fail(_("expected nothing after the empty line that ends the listing"));
            return;
        case State::name:
            return;  // read by read_name()
    }
}

void ListingParser::read_data_line(std::string_view line, std::vector<unsigned char>& bytes) {
    // The offset: at least seven decimal digits, no more leading zeros, and
    // where the line before ends.
    const std::size_t bar = line.find('|');
    if (bar == std::string_view::npos || bar < layout::min_offset_digits ||
        line.find_first_not_of("0123456789") != bar) {
        fail(_("expected the offset: seven or more decimal digits, then \"|\""));
        return;
    }
    if (bar > layout::min_offset_digits && line[0] == '0') {
        fail(_("the offset has more than seven digits and a leading zero"));
        return;
    }
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < bar; ++i) {
        const unsigned digit = static_cast<unsigned>(line[i] - '0');
        if (offset > (largest_end - digit) / 10) {
            fail(_("the offset is larger than any file's"));
            return;
        }
        offset = offset * 10 + digit;
    }
    if (next_offset_ && offset != *next_offset_) {
        fail(sys::fill(_("the offset %s does not follow on from the line before, which ends at %s"),
                       {offset_text(offset), offset_text(*next_offset_)}));
        return;
    }

    // The cells, from the "|" on: " XX" each, " -" between the 8th and the
    // 9th, and spaces for the cells that a short line lacks.
    const std::string_view body = line.substr(bar);
    unsigned char cells[bytes_per_line];
    std::size_t count = 0;
    while (count < bytes_per_line) {
        const int value = cell_value(part(body, layout::cell_at(count), layout::cell_size));
        if (value < 0) {
            break;
        }
        cells[count++] = static_cast<unsigned char>(value);
    }
    const std::string_view mark = part(body, layout::group_mark_at, layout::group_mark.size());
    if (count == layout::group_size && mark != layout::group_mark &&
        cell_value(part(body, layout::group_mark_at, layout::cell_size)) >= 0) {
        fail(_("expected the group mark \" -\" between cells 8 and 9"));
        return;
    }
    if (count > layout::group_size && mark != layout::group_mark) {
        fail(_("expected the group mark \" -\" between cells 8 and 9"));
        return;
    }
    if (count < bytes_per_line) {
        // Where the first missing cell would stand, and its filling from there.
        const std::size_t fill_at = count <= layout::group_size
                                        ? layout::cell_at(0) + count * layout::cell_size
                                        : layout::cell_at(count);
        const std::size_t first_missing = layout::cell_at(count);
        if (count == 0 || !all_spaces(part(body, first_missing, layout::cell_size)) ||
            (count == layout::group_size && mark == layout::group_mark)) {
            fail(sys::fill(_("cell %s is not a space and two upper-case hexadecimal digits"),
                           {std::to_string(count + 1)}));
            return;
        }
        const std::string_view fill = part(body, fill_at, layout::hex_mark_at - fill_at);
        if (fill.size() < layout::hex_mark_at - fill_at || !all_spaces(fill)) {
            fail(
                _("a line of fewer than 16 bytes has only spaces after its last cell, up to "
                  "\" | \""));
            return;
        }
    }
    if (part(body, layout::hex_mark_at, layout::column_mark.size()) != layout::column_mark) {
        fail(_("expected \" | \" after the cells"));
        return;
    }
    const std::size_t chars_end = body.size() - std::min(body.size(), layout::column_mark.size());
    if (chars_end < layout::chars_at || body.substr(chars_end) != layout::column_mark) {
        fail(_("expected \" | \" at the end of the line"));
        return;
    }
    if (count > largest_end - offset) {
        fail(_("the line's bytes go past the largest offset a file can have"));
        return;
    }

    // The character column only warns: the cells are what counts.
    char shown[bytes_per_line];
    for (std::size_t i = 0; i < bytes_per_line; ++i) {
        const unsigned char b = cells[i];
        shown[i] = i >= count ? ' ' : b >= 32 && b <= 126 ? static_cast<char>(b) : '.';
    }
    if (body.substr(layout::chars_at, chars_end - layout::chars_at) !=
        std::string_view(shown, bytes_per_line)) {
        disagreeing_.push_back(line_);
    }
    bytes.insert(bytes.end(), cells, cells + count);
    next_offset_ = offset + count;
    short_line_ = count < bytes_per_line;
}

}  // namespace listing
