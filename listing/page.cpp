#include "listing/page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "listing/descriptor.h"
#include "listing/format.h"
#include "listing/read.h"

namespace listing {
PageResult PageResult::failure(int error) {
    PageResult result;
    result.outcome = Outcome::failed;
    result.error = std::strerror(error);
    return result;
}

namespace {

// The file's length now, from the open descriptor. Seeking to the end asks
// the system less than fstat() does; where seeking tells no length (a file
// that cannot seek, or one that does not move), fstat() answers.
std::int64_t length_of(int fd) {
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end > 0) {
        return end;
    }
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_size : -1;
}

}  // namespace

PageResult read_page(const std::string& path, std::int64_t file_pos) {
    if (path.empty()) {
        return {};
    }
    // The system would take a NUL for the end of the path and open another.
    if (path.find('\0') != std::string::npos) {
        return PageResult::failure(EINVAL);
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return PageResult::failure(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return PageResult::failure(EISDIR);
    }
    // Pipes and devices report a length of 0 and are refused here, before
    // anything could block on opening them.
    const std::int64_t length = info.st_size;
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
        return PageResult::failure(EOVERFLOW);
    }

    unsigned char bytes[bytes_per_page];
    ssize_t count = 0;
    std::int64_t length_after = 0;
    {
        const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (file.get() < 0) {
            return PageResult::failure(errno);
        }
        count = read_up_to(file.get(), bytes, static_cast<std::size_t>(wanted), offset);
        if (count < 0) {
            return PageResult::failure(errno);
        }
        length_after = length_of(file.get());
        if (length_after < 0) {
            return PageResult::failure(errno);
        }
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
