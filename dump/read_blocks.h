// The file that plim-dump lists, read in blocks in order: from options.skip
// on, for at most options.length bytes, never past the largest position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dump/options.h"
#include "dump/system.h"
#include "listing/format.h"

namespace dump {

// The size of the blocks read: a whole number of pages, so that every page
// but the last one of the file is formatted from a single block. Chosen by
// measuring (32 KiB to 1 MiB, on an AMD EPYC with 1 MiB of L2 cache a core):
// from 32 to 128 KiB as fast as any, and faster than 1 MiB (whose 6.9 MB of
// output leaves the cache), with the program under 4 MB of memory for
// every option on one thread (128 KiB takes --text past it; its workers
// take more, text_workers.h).
inline constexpr std::size_t block_size = 64 << 10;
static_assert(block_size % listing::bytes_per_page == 0);

// What a block lists: `listed` bytes from `offset` on, at the start of the
// block's bytes, followed by `after` bytes that the next block lists again
// (a character may run on into them), and preceded by `before` bytes that
// the block before listed (at most `BlockReader::before_size`).
struct Block {
    std::uint64_t offset = 0;
    std::size_t listed = 0;
    std::size_t after = 0;
    std::size_t before = 0;
};

class BlockReader {
  public:
    // The most bytes kept before a block's own, for a worker that needs to
    // know how the text before the block ends: a page.
    static constexpr std::size_t before_size = listing::bytes_per_page;
    // The size of the buffers that next() reads into: the bytes before a
    // block, then the block. Its bytes start at `buffer + before_size`.
    static constexpr std::size_t buffer_size = before_size + block_size;

    // For `input`, from options.skip on for at most options.length bytes.
    // With `hold_last_page` (another character column), the last page of
    // every block but the file's last is listed again at the start of the
    // next, which completes the characters that run past it.
    BlockReader(Input& input, const Input::Kind& kind, const Options& options, bool hold_last_page);

    // Moves past options.skip, reading through `scratch` (buffer_size
    // bytes) what a pipe has there. Returns false with the system's error.
    bool start(unsigned char* scratch, int& error);

    // Reads the next block into `buffer`, of buffer_size bytes, with the
    // bytes kept from the block before. Returns false with the system's
    // error, after which nothing more is read.
    bool next(unsigned char* buffer, Block& block, int& error);

    // Whether the last block has been read: every byte to list is listed.
    bool at_end() const { return at_end_; }

  private:
    Input& input_;
    const bool seekable_;
    const bool hold_last_page_;
    const std::uint64_t skip_;
    std::uint64_t offset_;  // of the next block's first byte
    std::uint64_t left_;    // the most bytes that are still to be read
    bool at_end_ = false;
    // The end of the last block: the bytes before the next one's (`kept_
    // before_`), then those that it lists again (`held_`).
    unsigned char kept_[before_size + listing::bytes_per_page];
    std::size_t kept_before_ = 0;
    std::size_t held_ = 0;
};

}  // namespace dump
