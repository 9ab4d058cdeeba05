// Fuzz target: the character column in Shift_JIS, EUC-JP and UTF-8, written
// by every implementation this processor runs, against the portable one.
//
// Input, read as far as it goes (missing bytes count as 0):
//   byte 0      the encoding (low two bits: Shift_JIS, EUC-JP, UTF-8, UTF-8),
//               the locale (bit 2: C, else C.UTF-8) and the character set
//               (bit 3: UTF-8, else the locale's)
//   byte 1, 2-9 how the offset is drawn, and eight bytes for it
//   byte 10     where the bytes are cut into two calls: after this many lines
//               (none or past the end: one call)
//   byte 11     how many bytes after the cut the first call may read: 0 to 3
//               of them, or all
//   bytes 12-   the bytes to list
// Each call reads its bytes from a copy of exactly their size, and writes to
// a buffer of exactly the room that TextColumn promises, so that
// AddressSanitizer sees any read or write past them.
#include <locale.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/listing_checks.h"
#include "fuzz/offsets.h"
#include "listing/format.h"
#include "listing/text_column.h"

namespace {

constexpr std::size_t head_size = 12;

unsigned char byte_at(const std::uint8_t* data, std::size_t size, std::size_t at) {
    return at < size ? data[at] : 0;
}

locale_t locale_named(const char* name) {
    const locale_t locale = ::newlocale(LC_ALL_MASK, name, nullptr);
    if (locale == nullptr) {
        std::fprintf(stderr, "the locale %s is missing\n", name);
        std::abort();
    }
    return locale;
}

std::size_t pages_of(std::size_t count) {
    return (count + listing::bytes_per_page - 1) / listing::bytes_per_page;
}

// One call of put_pages() over its own copy of `count` + `after` bytes, into
// a buffer of exactly the room for its pages.
std::string put_pages(listing::TextColumn& column, std::uint64_t offset, const unsigned char* bytes,
                      std::size_t count, std::size_t after) {
    const std::vector<unsigned char> input(bytes, bytes + count + after);
    std::vector<char> out(pages_of(count) * listing::TextColumn::max_page_size);
    char* end = column.put_pages(out.data(), offset, input.data(), count, after);
    CHECK_IN(end >= out.data() && end <= out.data() + out.size(), "");
    return std::string(out.data(), static_cast<std::size_t>(end - out.data()));
}

// The text of both calls, each on its own.
struct Texts {
    std::string first;
    std::string second;
};

[[noreturn]] void differs(std::string_view variant, const std::string& got,
                          const std::string& want) {
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) {
        ++at;
    }
    const std::size_t from = at < 200 ? 0 : at - 200;
    std::fprintf(stderr, "%.*s differs from portable at character %zu of %zu (portable %zu)\n",
                 static_cast<int>(variant.size()), variant.data(), at, got.size(), want.size());
    std::fprintf(stderr, "portable writes:\n%s\n", std::string(want, from, 400).c_str());
    checks::fail("the same text as portable", std::string_view(got).substr(from, 400), __FILE__,
                 __LINE__);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const locale_t utf_8_locale = locale_named("C.UTF-8");
    static const locale_t c_locale = locale_named("C");
    static const std::vector<std::string_view> variants = listing::text_variants();

    const unsigned char kind = byte_at(data, size, 0);
    const listing::TextEncoding encodings[] = {
        listing::TextEncoding::shift_jis, listing::TextEncoding::euc_jp,
        listing::TextEncoding::utf_8, listing::TextEncoding::utf_8};
    const listing::TextEncoding encoding = encodings[kind & 3];
    const locale_t old_locale = ::uselocale((kind & 4) != 0 ? c_locale : utf_8_locale);
    const sys::CharacterSet characters =
        (kind & 8) != 0 ? sys::CharacterSet::utf_8 : sys::CharacterSet::locale;

    std::uint64_t raw = 0;
    for (std::size_t i = 9; i >= 2; --i) {
        raw = raw << 8 | byte_at(data, size, i);
    }
    const unsigned char* bytes = data + (size < head_size ? size : head_size);
    const std::size_t count = size < head_size ? 0 : size - head_size;
    const std::uint64_t offset = fuzz::choose_offset(byte_at(data, size, 1), raw, count, 1024);
    // A character runs on into the second call only from a line's end.
    std::size_t cut = listing::bytes_per_line * byte_at(data, size, 10);
    if (cut == 0 || cut >= count) {
        cut = count;
    }
    const unsigned char reach = byte_at(data, size, 11) % 8;
    const std::size_t rest = count - cut;
    const std::size_t after = reach < 4 && reach < rest ? reach : rest;

    const auto both = [&] {
        std::string error;
        const std::unique_ptr<listing::TextColumn> column =
            listing::TextColumn::open(encoding, error, characters);
        CHECK_IN(column != nullptr, error);
        Texts texts;
        texts.first = put_pages(*column, offset, bytes, cut, after);
        if (rest > 0) {
            texts.second = put_pages(*column, offset + cut, bytes + cut, rest, 0);
        }
        return texts;
    };
    CHECK_IN(listing::use_text_variant("portable"), "");
    const Texts want = both();

    // The portable text has the ASCII listing's lines up to the character
    // column (the same headers, offsets and cells) and a column mark after it.
    const std::string all = want.first + want.second;
    // (The pages of each call, as the ASCII listing has them.)
    std::vector<char> ascii(pages_of(cut) * listing::max_page_size +
                            pages_of(rest) * listing::max_page_size);
    char* ascii_end = listing::put_pages(ascii.data(), offset, bytes, cut);
    ascii_end = listing::put_pages(ascii_end, offset + cut, bytes + cut, rest);
    const std::string_view ascii_text(ascii.data(),
                                      static_cast<std::size_t>(ascii_end - ascii.data()));
    const std::vector<std::string_view> lines = checks::lines(all);
    const std::vector<std::string_view> ascii_lines = checks::lines(ascii_text);
    CHECK_IN(lines.size() == ascii_lines.size(), all);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = ascii_lines[i];
        const bool data_line = !line.empty() && line[0] >= '0' && line[0] <= '9';
        const std::size_t prefix =
            data_line ? line.size() - listing::bytes_per_line - listing::layout::column_mark.size()
                      : line.size();
        CHECK_IN(lines[i].substr(0, prefix) == line.substr(0, prefix), lines[i]);
        CHECK_IN(data_line ? lines[i].ends_with("| ") : lines[i].size() == line.size(), lines[i]);
    }

    for (const std::string_view variant : variants) {
        CHECK_IN(listing::use_text_variant(variant), "");
        const Texts got = both();
        if (got.first != want.first) {
            differs(variant, got.first, want.first);
        }
        if (got.second != want.second) {
            differs(variant, got.second, want.second);
        }
    }
    CHECK_IN(listing::use_text_variant(variants.front()), "");
    ::uselocale(old_locale);
    return 0;
}
