// Writing a buffer to a file descriptor whole.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace sys {

struct WriteResult {
    int error = 0;         // the system's error number; 0 when all was written
    bool stalled = false;  // the descriptor took no data for the whole wait

    bool ok() const { return error == 0 && !stalled; }
};

// Writes all `size` bytes at `data` to `fd`, going on after writes that take
// less or that a signal interrupts. A descriptor opened non-blocking (a pipe
// or a device) is waited for when it has no room, but with a `stall`, no
// longer than that at a time; without one, for as long as it takes.
[[nodiscard]] WriteResult write_all(int fd, const void* data, std::size_t size,
                                    std::optional<std::chrono::milliseconds> stall = std::nullopt);

}  // namespace sys
