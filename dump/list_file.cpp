#include "dump/list_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "dump/messages.h"
#include "dump/read_blocks.h"
#include "dump/system.h"
#include "dump/text_workers.h"
#include "listing/format.h"
#include "listing/text_column.h"
#include "system/translation.h"

namespace dump {

namespace {

// Lists what `reader` reads, into `buffer` (BlockReader::buffer_size
// bytes), with `column` where it is another character column, formatting
// and writing on this thread. Returns what list_file() returns.
int list_in_order(BlockReader& reader, unsigned char* buffer, listing::TextColumn* column,
                  const std::string& name, const Write& write) {
    // A block's pages are written at once; with another character column,
    // whose pages take more room, a quarter of them at a time. Not
    // initialised: formatting fills what is written.
    const std::size_t pages_per_write = block_size / listing::bytes_per_page / (column ? 4 : 1);
    const std::size_t page_room =
        column ? listing::TextColumn::max_page_size : listing::max_page_size;
    const std::unique_ptr<char[]> text(new char[pages_per_write * page_room]);
    const unsigned char* const bytes_in = buffer + BlockReader::before_size;
    int error = 0;
    while (!reader.at_end()) {
        Block block;
        if (!reader.next(buffer, block, error)) {
            return file_failed(name, error);
        }
        std::uint64_t offset = block.offset;
        for (std::size_t done = 0; done < block.listed;) {
            const std::size_t n =
                std::min(block.listed - done, pages_per_write * listing::bytes_per_page);
            const unsigned char* bytes = bytes_in + done;
            const char* end = column ? column->put_pages(text.get(), offset, bytes, n,
                                                         block.listed + block.after - done - n)
                                     : listing::put_pages(text.get(), offset, bytes, n);
            if (!write(std::string_view(text.get(), static_cast<std::size_t>(end - text.get())))) {
                return write_refused;
            }
            offset += n;
            done += n;
        }
    }
    return 0;
}

}  // namespace

int list_file(const Options& options, Input& input, const Input::Kind& kind,
              const std::string& name, const Write& write) {
    std::unique_ptr<listing::TextColumn> column;
    sys::CharacterSet characters = sys::CharacterSet::locale;
    if (options.text != listing::TextEncoding::ascii) {
        std::string error;
        characters = text_character_set(options);
        column = listing::TextColumn::open(options.text, error, characters);
        if (!column) {
            // What the command line asks for, which this system cannot do.
            say("--text: " + error);
            return 2;
        }
        if (column->ascii_only()) {
            say(
                _("warning: the locale's character set is ASCII alone, so every other character "
                  "shows as \".\" (a UTF-8 locale shows them: LC_ALL=C.UTF-8)"));
        }
        if (characters == sys::CharacterSet::utf_8) {
            show_standard_output_as_characters();
        }
    }
    const std::string name_line = listing::file_name_line(listed_path(options.path, characters));
    if (!write(name_line)) {
        return write_refused;
    }

    // Not initialised: reading fills what is used.
    BlockReader reader(input, kind, options, column != nullptr);
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[BlockReader::buffer_size]);
    int error = 0;
    if (!reader.start(buffer.get(), error)) {
        return file_failed(name, error);
    }
    // Another character column on worker threads, where there are any.
    std::unique_ptr<TextWorkers> workers;
    if (const std::size_t threads = column ? text_threads() : 1; threads > 1) {
        workers = std::make_unique<TextWorkers>(options.text, characters, threads);
    }
    const int status = workers && workers->count() > 0
                           ? workers->list(reader, *column, name, write)
                           : list_in_order(reader, buffer.get(), column.get(), name, write);
    if (status != 0) {
        return status;
    }
    // Save ends the listing view's text with one more line end.
    if (!write(listing::crlf)) {
        return write_refused;
    }
    return 0;
}

}  // namespace dump
