#include "dump/read_blocks.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace dump {

BlockReader::BlockReader(Input& input, const Input::Kind& kind, const Options& options,
                         bool hold_last_page)
    : input_(input),
      seekable_(kind.seekable),
      hold_last_page_(hold_last_page),
      skip_(options.skip),
      offset_(options.skip),
      left_(options.length.value_or(std::numeric_limits<std::uint64_t>::max())) {}

bool BlockReader::start(unsigned char* scratch, int& error) {
    // A regular file is not read up to the start; a pipe is.
    return skip_ == 0 || input_.skip(skip_, seekable_, scratch, buffer_size, error) >= 0;
}

bool BlockReader::next(unsigned char* buffer, Block& block, int& error) {
    unsigned char* const bytes = buffer + before_size;
    std::memcpy(bytes - kept_before_, kept_, kept_before_ + held_);
    std::size_t want =
        left_ < block_size - held_ ? static_cast<std::size_t>(left_) : block_size - held_;
    // A read that would end past the largest position is refused (EINVAL),
    // though the file may end before it: a file may be as long as a position
    // can be (2^63 - 1 bytes).
    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    const std::uint64_t position = offset_ + held_;
    if (seekable_) {
        want = position >= largest ? 0 : std::min<std::uint64_t>(want, largest - position);
    }
    // From the current position: the file may be a pipe.
    const std::int64_t count = want > 0 ? input_.read(bytes + held_, want, error) : 0;
    if (count < 0) {
        at_end_ = true;
        return false;
    }
    left_ -= static_cast<std::uint64_t>(count);
    at_end_ = static_cast<std::size_t>(count) < want || want == 0 || left_ == 0;
    const std::size_t have = held_ + static_cast<std::size_t>(count);
    // The last page waits for the bytes after it, unless there are none.
    const std::size_t listed =
        hold_last_page_ && !at_end_ ? have - std::min(have, listing::bytes_per_page) : have;
    block = {offset_, listed, have - listed, kept_before_};
    // What the next block needs of this one's end.
    const std::size_t before = std::min(before_size, kept_before_ + listed);
    held_ = have - listed;
    kept_before_ = before;
    std::memcpy(kept_, bytes + listed - before, before + held_);
    offset_ += listed;
    return true;
}

}  // namespace dump
