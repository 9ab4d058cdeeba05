#include "page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "format.h"

namespace listing {
namespace {

PageResult failure(int error) {
    PageResult result;
    result.outcome = PageResult::Outcome::failed;
    result.error = std::strerror(error);
    return result;
}

// Closes the descriptor on every way out.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// Reads up to `size` bytes at `offset`. A short read is continued only while
// it stops before `length`, the file's length when the page began. Returns
// the count read, or -1 with errno set.
ssize_t read_at(int fd, unsigned char* buffer, std::size_t size, std::int64_t offset,
                std::int64_t length) {
    std::size_t done = 0;
    while (done < size && (done == 0 || offset + static_cast<std::int64_t>(done) < length)) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, offset + done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

PageResult read_page(const std::string& path, std::int64_t file_pos) {
    if (path.empty()) {
        return {};
    }
    // The system would take a NUL for the end of the path and open another.
    if (path.find('\0') != std::string::npos) {
        return failure(EINVAL);
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return failure(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return failure(EISDIR);
    }
    // Pipes and devices report a length of 0 and are refused here, before
    // anything could block on opening them.
    const std::int64_t length = info.st_size;
    const std::int64_t offset = file_pos < 1 ? 0 : file_pos - 1;
    if (length <= 0 || offset >= length) {
        return {};
    }

    unsigned char bytes[bytes_per_page];
    ssize_t count = 0;
    struct stat after {};
    {
        Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (file.get() < 0) {
            return failure(errno);
        }
        // Only what is left: a read that reaches past 2^63 - 1 is refused as a whole.
        count = read_at(file.get(), bytes, std::min<std::size_t>(bytes_per_page, length - offset),
                        offset, length);
        if (count < 0) {
            return failure(errno);
        }
        if (::fstat(file.get(), &after) != 0) {
            return failure(errno);
        }
    }
    if (count == 0) {
        return {};  // the file shrank since its length was taken
    }

    PageResult result;
    result.outcome = PageResult::Outcome::page;
    result.text.reserve(max_page_size);
    append_page(result.text, static_cast<std::uint64_t>(offset), bytes,
                static_cast<std::size_t>(count));
    result.file_pos = offset + 1 + count;
    result.caption = caption_summary(path, offset + count, after.st_size);
    return result;
}

}  // namespace listing
