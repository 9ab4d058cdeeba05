#include "dump/text_workers.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>

#include "dump/messages.h"

namespace dump {

using Carry = listing::TextColumn::Carry;

std::size_t text_threads() {
    if (const char* asked = std::getenv("PLIM_THREADS"); asked != nullptr && *asked != '\0') {
        char* end = nullptr;
        const long count = std::strtol(asked, &end, 10);
        if (*end == '\0') {
            return count < 1 ? 1 : count > 64 ? 64 : static_cast<std::size_t>(count);
        }
    }
    const unsigned processors = std::thread::hardware_concurrency();
    return processors < 1 ? 1 : std::min<std::size_t>(processors, default_text_threads);
}

namespace {

// A block on its way: read, formatted, written.
struct Slot {
    std::unique_ptr<unsigned char[]> bytes;
    std::unique_ptr<char[]> text;
    Block block;
    char* text_end = nullptr;
    Carry start;  // the carry that its worker started from
    Carry end;    // and the one that it left
    bool done = false;
};

// The pages of a whole block, at most.
constexpr std::size_t text_room =
    block_size / listing::bytes_per_page * listing::TextColumn::max_page_size;

// Formats the block in `slot` with `column`, from the carry that the page
// before it leaves when listed from none; `scratch` takes that page.
void format(listing::TextColumn& column, Slot& slot, char* scratch) {
    const Block& block = slot.block;
    const unsigned char* bytes = slot.bytes.get() + BlockReader::before_size;
    // Whole lines, as the listing has them.
    const std::size_t before = block.before / listing::bytes_per_line * listing::bytes_per_line;
    column.set_carry({});
    if (before > 0) {
        (void)column.put_pages(scratch, block.offset - before, bytes - before, before,
                               block.listed + block.after);
    }
    slot.start = column.carry();
    slot.text_end =
        column.put_pages(slot.text.get(), block.offset, bytes, block.listed, block.after);
    slot.end = column.carry();
}

}  // namespace

struct TextWorkers::Shared {
    std::mutex mutex;
    std::condition_variable work;      // a block to format, or the end
    std::condition_variable finished;  // a block formatted
    std::vector<Slot> slots;           // block k in slots[k % size]
    std::uint64_t submitted = 0;       // blocks given to the workers
    std::uint64_t taken = 0;           // of them, taken by a worker
    bool stop = false;

    void run(listing::TextColumn& column) {
        const std::unique_ptr<char[]> scratch(new char[listing::TextColumn::max_page_size]);
        for (;;) {
            Slot* slot = nullptr;
            {
                std::unique_lock lock(mutex);
                work.wait(lock, [this] { return stop || taken < submitted; });
                if (stop) {
                    return;
                }
                slot = &slots[taken++ % slots.size()];
            }
            format(column, *slot, scratch.get());
            {
                std::lock_guard lock(mutex);
                slot->done = true;
            }
            finished.notify_one();
        }
    }
};

TextWorkers::TextWorkers(listing::TextEncoding encoding, sys::CharacterSet out, std::size_t threads)
    : shared_(std::make_unique<Shared>()) {
    std::vector<std::unique_ptr<listing::TextColumn>> columns;
    std::string error;
    while (columns.size() < threads) {
        auto column = listing::TextColumn::open(encoding, error, out);
        if (!column) {
            break;
        }
        columns.push_back(std::move(column));
    }
    // Two blocks for each worker: one it formats while the other waits.
    shared_->slots.resize(2 * columns.size());
    for (Slot& slot : shared_->slots) {
        slot.bytes.reset(new unsigned char[BlockReader::buffer_size]);
        slot.text.reset(new char[text_room]);
    }
    for (auto& column : columns) {
        try {
            threads_.emplace_back(
                [shared = shared_.get(), column = std::move(column)] { shared->run(*column); });
        } catch (const std::system_error&) {
            break;  // as many as the system starts
        }
    }
}

TextWorkers::~TextWorkers() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->work.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

int TextWorkers::list(BlockReader& reader, listing::TextColumn& in_order, const std::string& name,
                      const Write& write) {
    Shared& shared = *shared_;
    std::vector<Slot>& slots = shared.slots;
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    Carry carry;  // where the pages written so far leave the column
    int error = 0;
    bool read_failed = false;
    for (;;) {
        // Reading first, while there is room, so that every worker has a block.
        if (!reader.at_end() && read - written < slots.size()) {
            Slot& slot = slots[read % slots.size()];
            if (!reader.next(slot.bytes.get(), slot.block, error)) {
                read_failed = true;
            } else if (slot.block.listed > 0) {
                slot.done = false;
                ++read;
                {
                    std::lock_guard lock(shared.mutex);
                    ++shared.submitted;
                }
                shared.work.notify_one();
            }
            continue;
        }
        if (written == read) {
            break;
        }
        Slot& slot = slots[written % slots.size()];
        {
            std::unique_lock lock(shared.mutex);
            shared.finished.wait(lock, [&slot] { return slot.done; });
        }
        if (slot.start != carry) {
            // Its worker started from the wrong carry: formatted again, in order.
            in_order.set_carry(carry);
            slot.text_end = in_order.put_pages(slot.text.get(), slot.block.offset,
                                               slot.bytes.get() + BlockReader::before_size,
                                               slot.block.listed, slot.block.after);
            slot.end = in_order.carry();
        }
        carry = slot.end;
        ++written;
        if (!write(std::string_view(slot.text.get(),
                                    static_cast<std::size_t>(slot.text_end - slot.text.get())))) {
            return write_refused;
        }
    }
    return read_failed ? file_failed(name, error) : 0;
}

}  // namespace dump
