// Reading a file's bytes into a buffer.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace listing {

// Reads from `fd` into `buffer` until `size` bytes are in or the file ends,
// going on after reads that return less or that a signal interrupts. With an
// `offset`, reads from there and leaves the file position alone; without
// one, reads from the current position, as a pipe or a terminal needs.
// Returns the count read (below `size` only at the end), or -1 with errno set.
ssize_t read_up_to(int fd, unsigned char* buffer, std::size_t size,
                   std::optional<std::int64_t> offset = std::nullopt);

}  // namespace listing
