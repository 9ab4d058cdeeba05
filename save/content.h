// What the parts of the save routine share: writing the produced bytes to a
// descriptor, and failures from the system's error numbers.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "save/save_file.h"
#include "system/descriptor.h"

namespace save {

using Result = std::optional<Failure>;

inline Failure system_failure(int error) {
    return {Failure::Kind::system, error};
}

// Closes `fd` now: some file systems report a failed write only here.
Result close_now(sys::Descriptor& fd);

// Writes all of `bytes` to `fd`. A descriptor opened non-blocking (a pipe
// or a device) is waited for, but no longer than `stall` at a time.
Result write_all(int fd, std::string_view bytes, std::chrono::milliseconds stall);

// Runs `produce` into `fd`; the write's failure comes before the producer's.
// With `flush_early`, the disk starts writing each block while the next one
// is made, so that the final flush has little left to wait for.
Result write_content(int fd, const ProduceBytes& produce, std::chrono::milliseconds stall,
                     bool flush_early = false);

}  // namespace save
