// plim-dump FILE: writes the whole listing of FILE to standard output, the
// file-name line and then every page from the start, as the window would show
// it after pressing 次 until the end.
//
// The file is opened once and read in large blocks; the pages are formatted
// into one output buffer that is written with large write(2) calls.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "format.h"

namespace {

// Bytes read per block: a whole number of pages, so that every page but the
// last one of the file is formatted from a single block.
constexpr std::size_t block_size = 1 << 20;
static_assert(block_size % listing::bytes_per_page == 0);
constexpr std::size_t pages_per_block = block_size / listing::bytes_per_page;
constexpr std::size_t output_size = pages_per_block * listing::max_page_size;

[[noreturn]] void fail(const char* path, int error) {
    std::fprintf(stderr, "plim-dump: %s: %s\n", path, std::strerror(error));
    std::exit(1);
}

// Reads until `size` bytes are in or the end of the file. Returns the count,
// or -1 with errno set.
ssize_t read_block(int fd, unsigned char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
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

// Writes all `size` bytes to standard output. Returns false with errno set.
bool write_all(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plim-dump FILE\n");
        return 2;
    }
    const char* path = argv[1];

    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        fail(path, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        fail(path, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        fail(path, EISDIR);
    }

    const std::string name = listing::file_name_line(path);
    if (!write_all(name.data(), name.size())) {
        fail(path, errno);
    }

    // Neither buffer is initialised: read() and put_pages() fill what is used.
    const std::unique_ptr<unsigned char[]> input(new unsigned char[block_size]);
    const std::unique_ptr<char[]> output(new char[output_size]);
    std::uint64_t offset = 0;
    for (;;) {
        const ssize_t count = read_block(fd, input.get(), block_size);
        if (count < 0) {
            fail(path, errno);
        }
        if (count == 0) {
            break;
        }
        const auto size = static_cast<std::size_t>(count);
        char* out = listing::put_pages(output.get(), offset, input.get(), size);
        if (!write_all(output.get(), static_cast<std::size_t>(out - output.get()))) {
            fail(path, errno);
        }
        offset += size;
        if (size < block_size) {
            break;  // the end of the file
        }
    }
    ::close(fd);
    return 0;
}
