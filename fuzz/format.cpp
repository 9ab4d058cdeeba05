// Fuzz target: the listing text for any bytes at any offset, by every
// implementation of full lines that this processor runs (each against the
// checks, and each the same as the scalar one).
//
// Input: one byte choosing how the offset is drawn, eight bytes for it (little
// endian), then the bytes to list, which also serve as a path for the
// file-name line and the caption. Each buffer has exactly the room that the
// engine asks for, and the bytes are the fuzzer's own, of exactly their
// size, so that AddressSanitizer sees any read or write past them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/listing_checks.h"
#include "fuzz/offsets.h"
#include "listing/format.h"
#include "listing/format_variants.h"

namespace {

std::string_view view(const std::vector<char>& buffer, const char* end) {
    CHECK_IN(end >= buffer.data() && end <= buffer.data() + buffer.size(), "");
    return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    unsigned char head[9] = {};
    const std::size_t head_size = size < sizeof head ? size : sizeof head;
    if (head_size > 0) {
        std::memcpy(head, data, head_size);
    }
    const unsigned char* bytes = data + head_size;
    const std::size_t count = size - head_size;
    std::uint64_t raw = 0;
    for (int i = 8; i >= 1; --i) {
        raw = raw << 8 | head[i];
    }
    const std::uint64_t offset = fuzz::choose_offset(head[0], raw, count, 8192);

    if (count > 0) {
        const std::size_t line_count = count < 16 ? count : 16;
        std::vector<char> line(listing::max_line_size);
        const std::string_view text =
            view(line, listing::put_line(line.data(), offset, bytes, line_count));
        const std::vector<std::string_view> lines = checks::lines(text);
        CHECK_IN(lines.size() == 1, text);
        checks::data_line(lines[0], offset, bytes, line_count);

        const std::size_t page_count = count < 256 ? count : 256;
        std::vector<char> page(listing::max_page_size);
        const std::string_view page_text =
            view(page, listing::put_page(page.data(), offset, bytes, page_count));
        checks::pages(page_text, offset, bytes, page_count);

        // Appending keeps what the text held and adds the same page.
        std::string appended(reinterpret_cast<const char*>(bytes), count);
        listing::append_page(appended, offset, bytes, page_count);
        CHECK_IN(appended.size() == count + page_text.size(), appended);
        CHECK_IN(std::memcmp(appended.data(), bytes, count) == 0, appended);
        CHECK_IN(std::string_view(appended).substr(count) == page_text, appended);
    }

    const std::size_t pages = (count + 255) / 256;
    static const std::vector<std::string_view> variants = listing::format_variants();
    std::string first_text;
    for (const std::string_view variant : variants) {
        CHECK_IN(listing::use_format_variant(variant), "");
        std::vector<char> all(pages * listing::max_page_size);
        const std::string_view all_text =
            view(all, listing::put_pages(all.data(), offset, bytes, count));
        if (variant == variants.front()) {
            checks::pages(all_text, offset, bytes, count);
            first_text = all_text;
        }
        CHECK_IN(all_text == first_text, all_text);
    }
    CHECK_IN(listing::use_format_variant(variants.front()), "");

    // The bytes as a path: it stands unchanged, whatever it holds.
    const std::string_view path(reinterpret_cast<const char*>(bytes), count);
    const std::string name_line = listing::file_name_line(path);
    CHECK_IN(name_line.size() == 10 + count + 4, name_line);
    CHECK_IN(name_line.substr(0, 10) == "File name=", name_line);
    CHECK_IN(name_line.substr(10, count) == path, name_line);
    CHECK_IN(name_line.substr(10 + count) == "\r\n\r\n", name_line);

    constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
    const auto listed = static_cast<std::int64_t>(offset >> 1);
    const std::int64_t length = listed > i64_max - static_cast<std::int64_t>(count)
                                    ? i64_max
                                    : listed + static_cast<std::int64_t>(count);
    checks::caption(listing::caption_summary(path, listed, length), path,
                    static_cast<std::uint64_t>(listed), static_cast<std::uint64_t>(length));
    return 0;
}
