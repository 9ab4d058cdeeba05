// Moving on through a file that cannot seek (a pipe, a terminal): what is
// skipped is read and dropped. The POSIX and the Win32 skip share it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace sys {

// Reads `count` bytes with `read` into `scratch` (`scratch_size` bytes) and
// drops them, until they are all read or the file ends. `read(buffer, size)`
// returns the count read (below `size` only at the end) or -1 on a failure.
// Returns the count read, or -1 when `read` failed.
template <class Read>
std::int64_t skip_by_reading(std::uint64_t count, unsigned char* scratch, std::size_t scratch_size,
                             Read read) {
    std::uint64_t done = 0;
    while (done < count) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(count - done, scratch_size));
        const std::int64_t n = read(scratch, want);
        if (n < 0) {
            return -1;
        }
        done += static_cast<std::uint64_t>(n);
        if (static_cast<std::size_t>(n) < want) {
            break;
        }
    }
    return static_cast<std::int64_t>(done);
}

}  // namespace sys
