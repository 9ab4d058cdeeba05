// Reading a listing back into the bytes that it lists.
//
// Only Plim's own format is read, and strictly: the file-name line and the
// empty line after it, then pages of the column header, the rule line, 1 to
// 16 data lines and an empty line, then the one more empty line that Save
// and plim-dump end a listing with. A data line must be exactly what the
// format writes for the bytes of its cells, at the offset where the line
// before it ends; only its character column may differ (someone edited the
// characters, or another encoding shows them), which is reported, and the
// bytes follow the cells. Anything else is an error that names its line.
//
// The path in the file-name line may hold any bytes (a listing saved in
// another character set reads the same), up to the first CR LF CR LF: a path
// that holds one cannot be read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/format.h"

namespace listing {

class ListingParser {
  public:
    // What was wrong, and on which line (counted from 1, as an editor counts
    // them: a line feed in a path starts another line).
    struct Error {
        std::uint64_t line = 0;
        std::string what;
    };

    // The longest data line read, CR LF included: a line of the format with
    // room for a character column of multi-byte characters.
    static constexpr std::size_t max_line_size = 256;
    // The most that parse() leaves unread when not at the end: an unfinished
    // page. A caller's buffer holds this much besides the text it reads next.
    static constexpr std::size_t max_pending =
        2 * (header_line.size() + crlf.size()) + lines_per_page * max_line_size + crlf.size();

    // Reads the listing's next part from the start of `text` and appends the
    // bytes it lists to `bytes`. Returns how many characters it read: the
    // rest (at most max_pending characters, an unfinished line or page) must
    // start the text of the next call. With `at_end`, `text` is all that is
    // left of the listing, which must end there. After an error, reads
    // nothing more.
    std::size_t parse(std::string_view text, bool at_end, std::vector<unsigned char>& bytes);

    // The first error, once there is one.
    const std::optional<Error>& error() const { return error_; }
    // Whether the whole listing has been read, up to its final empty line.
    bool done() const { return state_ == State::done && !error_; }
    // The lines read so far whose character column does not show the bytes
    // of their cells, in order; the caller may take and clear them.
    std::vector<std::uint64_t>& disagreeing_lines() { return disagreeing_; }
    // The characters of the file-name line and the empty line after it,
    // once both have been read.
    std::uint64_t name_size() const { return name_size_; }

  private:
    enum class State { name, page_or_end, rule, data, done };

    // One line of `text` from `pos`: its size with CR LF, or 0 when it is
    // not all there yet (an error then, if there is no more to come).
    std::size_t next_line(std::string_view text, std::size_t pos, bool at_end);
    std::size_t read_name(std::string_view text, std::size_t pos, bool at_end);
    // A whole page at `pos`, exactly as put_page() writes it: returns its
    // size, 0 for anything else (which the line by line path then reads),
    // or nothing when `text` ends before the page could.
    std::optional<std::size_t> exact_page(std::string_view text, std::size_t pos,
                                          std::vector<unsigned char>& bytes);
    void read_line(std::string_view line, std::vector<unsigned char>& bytes);
    void read_data_line(std::string_view line, std::vector<unsigned char>& bytes);
    // Records the first error, on the line that comes next unless given.
    void fail(std::string what, std::optional<std::uint64_t> line = std::nullopt);

    State state_ = State::name;
    bool name_started_ = false;
    std::uint64_t line_ = 1;                    // the number of the line that comes next
    std::uint64_t name_size_ = 0;               // so far, until the state leaves `name`
    std::optional<std::uint64_t> next_offset_;  // where the next data line starts
    std::size_t lines_in_page_ = 0;
    bool short_line_ = false;  // the last data line held fewer than 16 bytes
    std::vector<std::uint64_t> disagreeing_;
    std::optional<Error> error_;
};

}  // namespace listing
