#include "dump/read_listing.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "dump/messages.h"
#include "dump/read_blocks.h"
#include "listing/parse.h"
#include "system/translation.h"

namespace dump {

int read_listing(Input& input, const std::string& name, const Write& write) {
    using listing::ListingParser;
    // Each block after what the last one left unread, an unfinished page.
    constexpr std::size_t room = block_size + ListingParser::max_pending;
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[room]);
    std::vector<unsigned char> bytes;
    bytes.reserve(block_size / 4);
    ListingParser parser;
    std::size_t pending = 0;
    std::uint64_t warnings = 0;
    for (bool at_end = false; !at_end;) {
        int error = 0;
        const std::int64_t count = input.read(buffer.get() + pending, block_size, error);
        if (count < 0) {
            return file_failed(name, error);
        }
        at_end = static_cast<std::size_t>(count) < block_size;
        const std::string_view text(reinterpret_cast<const char*>(buffer.get()),
                                    pending + static_cast<std::size_t>(count));
        const std::size_t read = parser.parse(text, at_end, bytes);
        for (const std::uint64_t line : parser.disagreeing_lines()) {
            if (++warnings <= warnings_shown) {
                say(sys::fill(_("%s: line %s: warning: the character column does not show the "
                                "bytes of the cells; the cells count"),
                              {name, std::to_string(line)}));
            }
        }
        parser.disagreeing_lines().clear();
        if (const auto& error = parser.error()) {
            say(sys::fill(_("%s: line %s: %s"), {name, std::to_string(error->line), error->what}));
            return 1;  // an output file is left as it was
        }
        if (!write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
            return write_refused;
        }
        bytes.clear();
        pending = text.size() - read;
        std::memmove(buffer.get(), buffer.get() + read, pending);
    }
    if (warnings > warnings_shown) {
        const std::uint64_t more = warnings - warnings_shown;
        say(sys::fill(sys::translated_plural(
                          "%s: %s more line whose character column does not show the bytes of "
                          "the cells",
                          "%s: %s more lines whose character column does not show the bytes of "
                          "the cells",
                          static_cast<unsigned long>(more)),
                      {name, std::to_string(more)}));
    }
    return 0;
}

}  // namespace dump
