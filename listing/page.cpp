#include "listing/page.h"

#include <algorithm>
#include <limits>

#include "listing/format.h"
#include "system/file.h"

namespace listing {

PageResult PageResult::failure(int error) {
    PageResult result;
    result.outcome = Outcome::failed;
    result.error = sys::error_text(error);
    return result;
}

PageResult read_page(const std::string& path, std::int64_t file_pos) {
    if (path.empty()) {
        return {};
    }
    // The system would take a NUL for the end of the path and open another.
    if (path.find('\0') != std::string::npos) {
        return PageResult::failure(sys::errors::invalid_name);
    }
    // The file is found once: what its status tells is the file read, even
    // where the name is given to another meanwhile.
    sys::InputFile file;
    sys::FileStatus status;
    if (const int error = file.find(path, status)) {
        return PageResult::failure(error);
    }
    if (status.kind == sys::FileStatus::Kind::directory) {
        return PageResult::failure(sys::errors::is_directory);
    }
    // Pipes and devices report a length of 0 and are refused here, before
    // they are opened for reading: nothing blocks, and nothing notices.
    const std::int64_t length = status.length;
    const std::int64_t offset = file_pos < 1 ? 0 : file_pos - 1;
    if (length <= 0 || offset >= length) {
        return {};
    }

    // What is left of the file, up to a page. The position after the page
    // must stay a 64-bit count: the last byte of a file as long as a length
    // can be (2^63 - 1 bytes) cannot be listed.
    const std::int64_t largest_end = std::numeric_limits<std::int64_t>::max() - 1;
    const std::int64_t wanted = std::min(
        {static_cast<std::int64_t>(bytes_per_page), length - offset, largest_end - offset});
    if (wanted <= 0) {
        return PageResult::failure(sys::errors::too_large);
    }

    unsigned char bytes[bytes_per_page];
    if (const int error = file.open()) {
        return PageResult::failure(error);
    }
    int error = 0;
    const std::int64_t count = file.read_at(bytes, static_cast<std::size_t>(wanted), offset, error);
    if (count < 0) {
        return PageResult::failure(error);
    }
    const std::int64_t length_after = file.length(error);
    if (length_after < 0) {
        return PageResult::failure(error);
    }
    if (count == 0) {
        return {};  // the file shrank since its length was taken
    }

    PageResult result;
    result.outcome = PageResult::Outcome::page;
    append_page(result.text, static_cast<std::uint64_t>(offset), bytes,
                static_cast<std::size_t>(count));
    result.file_pos = offset + 1 + count;
    result.caption = caption_summary(path, offset + count, length_after);
    return result;
}

}  // namespace listing
