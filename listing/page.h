// The page routine: reads the next page of the listed file and builds its text.
#pragma once

#include <cstdint>
#include <string>

namespace listing {

struct PageResult {
    enum class Outcome {
        page,     // a page was read: text, file_pos and caption are set
        refused,  // nothing to list: an empty path, an empty file, or the end
        failed,   // the file system failed: error holds its reason
    };

    Outcome outcome = Outcome::refused;
    std::string text;           // the page, from its header to its empty line
    std::int64_t file_pos = 0;  // the 1-based position of the next byte to list
    std::string caption;        // the caption summary
    std::string error;          // why the file could not be read

    // A failure for the system's error number `error`.
    static PageResult failure(int error);

    bool is_page() const { return outcome == Outcome::page; }
    bool refused() const { return outcome == Outcome::refused; }
    bool failed() const { return outcome == Outcome::failed; }
};

// Reads the page of the file at `path` that starts at the 1-based position
// `file_pos` (a position below 1 counts as 1). The file is opened for reading
// only and closed again before this returns. A refusal or a failure reports
// only that: there is nothing to undo. The position after a page must be a
// 64-bit count, so the last byte of a file of 2^63 - 1 bytes cannot be
// listed: asking for it fails (EOVERFLOW).
[[nodiscard]] PageResult read_page(const std::string& path, std::int64_t file_pos);

}  // namespace listing
