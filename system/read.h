// Reading a file's bytes into a buffer.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sys {

// Reads from `fd` into `buffer` until `size` bytes are in or the file ends,
// going on after reads that return less or that a signal interrupts. With an
// `offset`, reads from there and leaves the file position alone; without
// one, reads from the current position, as a pipe or a terminal needs.
// Returns the count read (below `size` only at the end), or -1 with errno set.
ssize_t read_up_to(int fd, unsigned char* buffer, std::size_t size,
                   std::optional<std::int64_t> offset = std::nullopt);

// Moves the position of `fd` `count` bytes on (at most 2^63 - 1): on a file
// that can seek (`seekable`), by seeking, to its end at most, though the
// count returned is all of `count`; on a pipe or a terminal by reading into
// `scratch` and dropping what it read. Returns the count it moved on (below
// `count` only at the end of a pipe), or -1 with errno set.
std::int64_t skip_up_to(int fd, std::uint64_t count, bool seekable, unsigned char* scratch,
                        std::size_t scratch_size);

}  // namespace sys
