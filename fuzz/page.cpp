// Fuzz target: reading a page of a real file, from any position.
//
// Input, read as far as it goes (missing bytes count as 0):
//   byte 0        what the path names: a file (mostly sparse), a missing file,
//                 a folder, nothing, or a file with a NUL after its name
//   byte 1, 2-9   how the length is drawn, and eight bytes for it
//   byte 10, 11-18 how the position is drawn, and eight bytes for it
//   byte 19       how far before the position the bytes below start
//   bytes 20-     the bytes written into the file; the rest of it is a hole
// The file lives in a folder that holds sparse files of any length (tmpfs,
// where the system has one), so lengths past 2^31, 2^62 and up to 2^63 - 2
// cost nothing (a file of 2^63 - 1 bytes is left out: see choose_length).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/listing_checks.h"
#include "listing/page.h"

namespace {

using i128 = __int128;
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();

std::int64_t clamp64(i128 value) {
    return value > i64_max ? i64_max : value < i64_min ? i64_min : static_cast<std::int64_t>(value);
}

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    unsigned char byte(std::size_t at) const { return at < size_ ? data_[at] : 0; }
    std::uint64_t u64(std::size_t at) const {
        std::uint64_t value = 0;
        for (std::size_t i = 8; i-- > 0;) {
            value = value << 8 | byte(at + i);
        }
        return value;
    }
    std::vector<unsigned char> rest(std::size_t from) const {
        return from < size_ ? std::vector<unsigned char>(data_ + from, data_ + size_)
                            : std::vector<unsigned char>();
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// Lengths around the places where a count outgrows a type, or a digit.
std::int64_t choose_length(unsigned char mode, std::uint64_t raw) {
    const auto near = [raw](i128 base) {
        return clamp64(std::max<i128>(0, base + static_cast<std::int16_t>(raw)));
    };
    switch (mode % 8) {
        case 0:
            return static_cast<std::int64_t>(raw % 4097);
        case 1:
            return near(i128{1} << 31);
        case 2:
            return near(i128{1} << 32);
        case 3:
            return near(i128{1} << 62);
        case 4:
            // The largest lengths whose end still has a position after it:
            // at 2^63 - 1 bytes, file_pos would have to be 2^63.
            return i64_max - 1 - static_cast<std::int64_t>(raw % 4096);
        case 5:
            return near(10'000'000);
        case 6:
            return near(i128{256} * (raw >> 16 & 63));
        default:
            return static_cast<std::int64_t>(raw % static_cast<std::uint64_t>(i64_max));
    }
}

std::int64_t choose_position(unsigned char mode, std::uint64_t raw, std::int64_t length) {
    switch (mode % 6) {
        case 0:  // the last pages, the end and just past it
            return clamp64(i128{length} + 3 - static_cast<i128>(raw % 600));
        case 1:
            return 1 + static_cast<std::int64_t>(raw % 4096);
        case 2:  // the start of a page, when listed from the first byte
            return clamp64(1 + i128{256} * static_cast<i128>(raw % (length / 256 + 2)));
        case 3:
            return 1 + static_cast<std::int64_t>(
                           raw % static_cast<std::uint64_t>(std::max<std::int64_t>(length, 1)));
        case 4:
            return -static_cast<std::int64_t>(raw % 1000);
        default:
            return static_cast<std::int64_t>(raw);
    }
}

int open_descriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    int count = 0;
    while (::readdir(dir) != nullptr) {
        ++count;
    }
    ::closedir(dir);
    return count;
}

// A folder of this process's own, in the first place that takes a sparse file
// of the largest length.
class Folder {
  public:
    Folder() {
        std::vector<std::string> candidates;
        if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
            candidates.emplace_back(tmp);
        }
        candidates.emplace_back("/dev/shm");
        candidates.emplace_back("/tmp");
        for (const std::string& base : candidates) {
            std::string pattern = base + "/plim-fuzz-page-XXXXXX";
            if (::mkdtemp(pattern.data()) == nullptr) {
                continue;
            }
            path_ = pattern;
            const int fd = ::open(file().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const bool huge = fd >= 0 && ::ftruncate(fd, i64_max) == 0;
            if (fd >= 0) {
                ::close(fd);
            }
            if (huge) {
                return;
            }
            remove();
        }
        std::string pattern = candidates.back() + "/plim-fuzz-page-XXXXXX";
        CHECK_IN(::mkdtemp(pattern.data()) != nullptr, std::strerror(errno));
        path_ = pattern;
        std::fprintf(stderr,
                     "note: no folder here holds sparse files of 2^63 - 1 bytes; "
                     "lengths that %s refuses are left out\n",
                     path_.c_str());
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() { remove(); }

    const std::string& path() const { return path_; }
    std::string file() const { return path_ + "/listed.bin"; }

  private:
    void remove() {
        ::unlink(file().c_str());
        ::rmdir(path_.c_str());
        path_.clear();
    }

    std::string path_;
};

const Folder& folder() {
    static const Folder instance;
    return instance;
}

// Makes the file `length` bytes long with `bytes` at `where`; false when the
// file system cannot hold that length.
bool make_file(const std::string& file, std::int64_t length, std::int64_t where,
               const std::vector<unsigned char>& bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    CHECK_IN(fd >= 0, std::strerror(errno));
    if (::ftruncate(fd, length) != 0) {
        CHECK_IN(errno == EFBIG || errno == EINVAL, std::strerror(errno));
        ::close(fd);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, where + std::int64_t(done));
        CHECK_IN(n > 0, std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return true;
}

void expect_nothing(const listing::PageResult& result) {
    CHECK_IN(result.text.empty() && result.caption.empty(), result.text + result.caption);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input in(data, size);
    const std::string file = folder().file();
    const unsigned char kind = in.byte(0) % 8;
    std::int64_t length = choose_length(in.byte(1), in.u64(2));
    std::vector<unsigned char> bytes = in.rest(20);
    if (kind == 3) {  // an ordinary file, written in full
        length = static_cast<std::int64_t>(bytes.size());
    }
    const std::int64_t file_pos = choose_position(in.byte(10), in.u64(11), length);
    const std::int64_t offset = file_pos < 1 ? 0 : file_pos - 1;

    // The bytes start a little before the position and end at the latest at
    // the end of the file; the rest reads as zeros.
    const std::int64_t where = kind == 3 ? 0 : std::max<std::int64_t>(0, offset - in.byte(19));
    if (where >= length) {
        bytes.clear();
    } else if (static_cast<i128>(bytes.size()) > i128{length} - where) {
        bytes.resize(static_cast<std::size_t>(length - where));
    }
    if (!make_file(file, length, where, bytes)) {
        return -1;  // not a case this file system can hold
    }

    std::string path = file;
    switch (kind) {
        case 4:
            path = folder().path() + "/missing.bin";
            break;
        case 5:
            path = folder().path();
            break;
        case 6:
            path.clear();
            break;
        case 7:
            path += std::string(1, '\0') + "x";
            break;
        default:
            break;
    }

    const int descriptors = open_descriptors();
    const listing::PageResult result = listing::read_page(path, file_pos);
    CHECK_IN(open_descriptors() == descriptors, path);
    CHECK_IN(result.is_page() + result.refused() + result.failed() == 1, path);

    if (kind == 4 || kind == 5 || kind == 7) {
        CHECK_IN(result.failed() && !result.error.empty(), result.error);
        if (kind == 4) {
            CHECK_IN(result.error == std::strerror(ENOENT), result.error);
        }
        expect_nothing(result);
        return 0;
    }
    CHECK_IN(result.error.empty(), result.error);
    if (kind == 6 || length == 0 || offset >= length) {
        CHECK_IN(result.refused(), path);
        expect_nothing(result);
        return 0;
    }

    CHECK_IN(result.is_page(), path);
    const std::int64_t count = std::min<std::int64_t>(256, length - offset);
    std::vector<unsigned char> expected(static_cast<std::size_t>(count), 0);
    for (std::int64_t i = 0; i < count; ++i) {
        const i128 at = i128{offset} + i - where;
        if (at >= 0 && at < static_cast<i128>(bytes.size())) {
            expected[static_cast<std::size_t>(i)] = bytes[static_cast<std::size_t>(at)];
        }
    }
    checks::pages(result.text, static_cast<std::uint64_t>(offset), expected.data(),
                  expected.size());
    CHECK_IN(static_cast<i128>(result.file_pos) == i128{offset} + 1 + count,
             std::to_string(result.file_pos));
    checks::caption(result.caption, path, static_cast<std::uint64_t>(offset + count),
                    static_cast<std::uint64_t>(length));
    return 0;
}
