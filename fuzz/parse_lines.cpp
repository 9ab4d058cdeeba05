// Fuzz target: the implementations that read a listing's full data lines and
// pages back (listing/parse_lines.h), every one that this processor runs
// against the scalar one, on listings as the format writes them, changed in
// one place, and on any text. Each reads from a copy of exactly the text and
// writes into exactly the room for the most that it may read, so that
// AddressSanitizer sees any read or write past them.
//
// Input: one byte for how the offset is drawn and eight for it (little
// endian), as in format.cpp; one for what is read (bit 0: pages, else
// lines; bit 1: the bytes that follow as they are, else the lines or pages
// that the format writes for them, after their header and rule lines for
// lines) and one for the change (its place, two more bytes, and the byte it
// puts there); then the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/listing_checks.h"
#include "fuzz/offsets.h"
#include "listing/format.h"
#include "listing/parse_lines.h"
#include "listing/parse_variants.h"

namespace {

constexpr std::size_t head_size = 14;

struct Read {
    std::size_t count = 0;
    std::vector<unsigned char> bytes;
};

Read read(bool pages, std::string_view text, std::uint64_t offset) {
    const std::vector<char> exact(text.begin(), text.end());
    const std::size_t most = text.size() / (pages ? 1476 : 82) + 1;
    Read r;
    r.bytes.resize(most * (pages ? listing::bytes_per_page : listing::bytes_per_line));
    r.count = pages ? listing::detail::chosen_read_full_pages()(exact.data(), exact.size(), offset,
                                                                r.bytes.data(), most)
                    : listing::detail::chosen_read_full_lines()(exact.data(), exact.size(), offset,
                                                                r.bytes.data(), most);
    CHECK_IN(r.count <= most, text);
    r.bytes.resize(r.count * (pages ? listing::bytes_per_page : listing::bytes_per_line));
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::string_view> variants = listing::parse_variants();
    unsigned char head[head_size] = {};
    std::memcpy(head, data, size < head_size ? size : head_size);
    const unsigned char* bytes = data + (size < head_size ? size : head_size);
    const std::size_t count = size < head_size ? 0 : size - head_size;
    std::uint64_t raw = 0;
    for (int i = 8; i >= 1; --i) {
        raw = raw << 8 | head[i];
    }
    const std::uint64_t offset = fuzz::choose_offset(head[0], raw, count, 8192);
    const bool pages = (head[9] & 1) != 0;

    std::string text;
    if ((head[9] & 2) != 0) {
        text.assign(reinterpret_cast<const char*>(bytes), count);
    } else {
        std::vector<char> room((count + 255) / 256 * listing::max_page_size);
        const char* end = listing::put_pages(room.data(), offset, bytes, count);
        text.assign(room.data(), static_cast<std::size_t>(end - room.data()));
        if (!pages && text.size() >= 162) {
            text.erase(0, 162);  // the first page's lines, after its header and rule
        }
        if (!text.empty() && head[12] != 0) {
            text[(head[10] | std::size_t{head[11]} << 8) % text.size()] =
                static_cast<char>(head[13]);
        }
    }

    CHECK_IN(listing::use_parse_variant("scalar"), "");
    const Read want = read(pages, text, offset);
    for (const std::string_view variant : variants) {
        CHECK_IN(listing::use_parse_variant(variant), "");
        const Read got = read(pages, text, offset);
        CHECK_IN(got.count == want.count && got.bytes == want.bytes, text);
    }
    CHECK_IN(listing::use_parse_variant(variants.front()), "");
    return 0;
}
