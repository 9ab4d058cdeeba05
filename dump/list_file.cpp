#include "dump/list_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "dump/messages.h"
#include "dump/system.h"
#include "listing/format.h"
#include "listing/text_column.h"
#include "system/translation.h"

namespace dump {

static_assert(block_size % listing::bytes_per_page == 0);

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

    // Neither buffer is initialised: reading and formatting fill what is used.
    // A block's pages are written at once; with another character column,
    // whose pages take more room, a quarter of them at a time.
    const std::size_t pages_per_write = block_size / listing::bytes_per_page / (column ? 4 : 1);
    const std::size_t page_room =
        column ? listing::TextColumn::max_page_size : listing::max_page_size;
    const std::unique_ptr<unsigned char[]> bytes_in(new unsigned char[block_size]);
    const std::unique_ptr<char[]> text(new char[pages_per_write * page_room]);

    // A regular file is not read up to the start; a pipe is.
    std::uint64_t offset = options.skip;
    int error = 0;
    if (options.skip > 0 &&
        input.skip(options.skip, kind.seekable, bytes_in.get(), block_size, error) < 0) {
        return file_failed(name, error);
    }
    std::uint64_t left = options.length.value_or(std::numeric_limits<std::uint64_t>::max());
    // The bytes at the start of `input` that the last block left to list
    // with this one: a character may run on past them.
    std::size_t held = 0;
    for (;;) {
        std::size_t want =
            left < block_size - held ? static_cast<std::size_t>(left) : block_size - held;
        // A read that would end past the largest position is refused
        // (EINVAL), though the file may end before it: a file may be as long
        // as a position can be (2^63 - 1 bytes).
        constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
        const std::uint64_t position = offset + held;
        if (kind.seekable) {
            want = position >= largest ? 0 : std::min<std::uint64_t>(want, largest - position);
        }
        // From the current position: the file may be a pipe.
        const std::int64_t count = want > 0 ? input.read(bytes_in.get() + held, want, error) : 0;
        if (count < 0) {
            return file_failed(name, error);
        }
        left -= static_cast<std::uint64_t>(count);
        const bool at_end = static_cast<std::size_t>(count) < want || want == 0 || left == 0;
        const std::size_t have = held + static_cast<std::size_t>(count);
        // With another character column, the last page waits for the bytes
        // after it, unless there are none.
        const std::size_t listed = column && !at_end ? have - listing::bytes_per_page : have;
        for (std::size_t done = 0; done < listed;) {
            const std::size_t n =
                std::min(listed - done, pages_per_write * listing::bytes_per_page);
            const unsigned char* bytes = bytes_in.get() + done;
            const char* end = column
                                  ? column->put_pages(text.get(), offset, bytes, n, have - done - n)
                                  : listing::put_pages(text.get(), offset, bytes, n);
            if (!write(std::string_view(text.get(), static_cast<std::size_t>(end - text.get())))) {
                return write_refused;
            }
            offset += n;
            done += n;
        }
        held = have - listed;
        std::memmove(bytes_in.get(), bytes_in.get() + listed, held);
        if (at_end) {
            break;
        }
    }
    // Save ends the listing view's text with one more line end.
    if (!write(listing::crlf)) {
        return write_refused;
    }
    return 0;
}

}  // namespace dump
