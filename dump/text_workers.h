// --text's pages formatted on worker threads, several blocks at once, while
// the program's own thread reads the blocks in order and writes their pages
// in order: the output is what one thread writes, byte for byte.
//
// A block's column starts with the cells that a character from the block
// before covers (listing::TextColumn::Carry), which its worker does not
// know yet: it lists the page before the block from no carry, which in text
// almost always ends where the block before really ends, and starts the
// block from there. The writer, which knows how each block really ends,
// formats a block whose start was wrong once more, from the right carry.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dump/output.h"
#include "dump/read_blocks.h"
#include "listing/text_column.h"

namespace dump {

// The most threads that format --text's pages by default; PLIM_THREADS may
// ask for more. Chosen by measuring 1 to 8 (docs/performance.md): 5 as fast
// as 6 and steadier, 8 no faster than 4. With 5, plim-dump --text takes some
// 8 MB of memory (two blocks and their pages for each).
inline constexpr std::size_t default_text_threads = 5;

// How many threads format --text's pages: PLIM_THREADS where it is a count
// (from 1 to 64; 1 formats them on the thread that reads and writes), or
// else as many as the processor runs at once, at most default_text_threads.
std::size_t text_threads();

class TextWorkers {
  public:
    // Starts `threads` threads, each with a column for `encoding` in the
    // character set `out`, or fewer where the system refuses more.
    TextWorkers(listing::TextEncoding encoding, sys::CharacterSet out, std::size_t threads);
    // Stops the threads once each is done with its block, and waits for them.
    ~TextWorkers();
    TextWorkers(const TextWorkers&) = delete;
    TextWorkers& operator=(const TextWorkers&) = delete;

    // How many threads run.
    std::size_t count() const { return threads_.size(); }

    // Writes to `write` the pages of the blocks that `reader` reads, which
    // `in_order` continues where a worker's start was wrong; returns what
    // list_file() returns: 0, write_refused at once when `write` refuses, or
    // after everything before it is written, a read error's status, told on
    // standard error for the file `name`. Needs count() > 0.
    int list(BlockReader& reader, listing::TextColumn& in_order, const std::string& name,
             const Write& write);

  private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
    std::vector<std::thread> threads_;
};

}  // namespace dump
