// Fuzz target: reading a listing back. Every listing that the format writes
// gives back its bytes; a listing changed in one place is either refused,
// naming a line that it has, or read as exactly what the format writes for
// the bytes it gives (only the character columns of the lines it warns
// about may differ).
//
// Input: one byte for the offset's kind and eight for it (little endian), as
// in format.cpp; one byte for the size of the pieces the listing is read in;
// one byte for how the bytes are split into pages; one for the change (its
// kind and the byte it brings) and two for where it goes (little endian);
// then the bytes, whose first few also make the path.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/listing_checks.h"
#include "listing/format.h"
#include "listing/parse.h"

namespace {

constexpr std::uint64_t largest_end = std::numeric_limits<std::int64_t>::max();

struct Parsed {
    std::vector<unsigned char> bytes;
    std::optional<listing::ListingParser::Error> error;
    std::vector<std::uint64_t> disagreeing;
    std::uint64_t name_size = 0;
    bool done = false;
};

// `text` split at each CR LF, which it must end in; a lone CR or LF stays in
// its line.
std::vector<std::string_view> crlf_lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string_view::npos;
         start = end + 2) {
        result.push_back(text.substr(start, end - start));
    }
    CHECK_IN(start == text.size(), text);
    return result;
}

// Reads `text` in pieces of `piece` characters after what each call left.
Parsed parse(std::string_view text, std::size_t piece) {
    listing::ListingParser parser;
    Parsed result;
    std::string pending;
    std::size_t given = 0;
    for (;;) {
        const std::size_t n = std::min(piece, text.size() - given);
        pending.append(text.substr(given, n));
        given += n;
        const bool at_end = given == text.size();
        // A copy of exactly what is pending, which AddressSanitizer guards.
        const std::vector<char> exact(pending.begin(), pending.end());
        const std::size_t read =
            parser.parse(std::string_view(exact.data(), exact.size()), at_end, result.bytes);
        CHECK_IN(read <= pending.size(), pending);
        pending.erase(0, read);
        if (parser.error()) {
            break;
        }
        CHECK_IN(at_end ? pending.empty() : pending.size() <= listing::ListingParser::max_pending,
                 pending);
        if (at_end) {
            break;
        }
    }
    result.error = parser.error();
    result.disagreeing = parser.disagreeing_lines();
    result.name_size = parser.name_size();
    result.done = parser.done();
    return result;
}

// The pages of `bytes` from `offset` on, `sizes` giving each page's count
// (1 to 256) until the bytes run out.
std::string pages_of(std::uint64_t offset, const unsigned char* bytes, std::size_t count,
                     const std::vector<std::size_t>& sizes) {
    std::string text;
    char page[listing::max_page_size];
    for (std::size_t done = 0, i = 0; done < count; ++i) {
        const std::size_t n = std::min(sizes[i % sizes.size()], count - done);
        const char* end = listing::put_page(page, offset + done, bytes + done, n);
        text.append(page, static_cast<std::size_t>(end - page));
        done += n;
    }
    return text;
}

// What the format writes for `bytes`, with the file-name line and the page
// starts of `text` (which the parser read without an error).
std::string as_written(std::string_view text, const Parsed& parsed) {
    std::string result(text.substr(0, parsed.name_size));
    const std::vector<std::string_view> lines = crlf_lines(text.substr(parsed.name_size));
    std::vector<std::uint64_t> starts;
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        if (lines[i] == checks::header && lines[i + 1] == checks::rule) {
            const std::string_view data = lines[i + 2];
            starts.push_back(checks::decimal(data.substr(0, data.find('|')), data));
        }
    }
    std::size_t done = 0;
    for (std::size_t p = 0; p < starts.size(); ++p) {
        const std::size_t n =
            p + 1 < starts.size() ? starts[p + 1] - starts[p] : parsed.bytes.size() - done;
        CHECK_IN(n >= 1 && n <= 256 && done + n <= parsed.bytes.size(), text);
        result += pages_of(starts[p], parsed.bytes.data() + done, n, {256});
        done += n;
    }
    CHECK_IN(done == parsed.bytes.size(), text);
    return result + "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    unsigned char head[14] = {};
    const std::size_t head_size = std::min(size, sizeof head);
    if (head_size > 0) {
        std::memcpy(head, data, head_size);
    }
    const unsigned char* bytes = data + head_size;
    const std::size_t count = size - head_size;

    std::uint64_t raw = 0;
    for (int i = 8; i >= 1; --i) {
        raw = raw << 8 | head[i];
    }
    // Offsets of files: seven digits, near a power of ten, or any.
    std::uint64_t offset = head[0] % 3 == 0   ? raw % 10'000'000
                           : head[0] % 3 == 1 ? raw % 100'000'000'000
                                              : raw & largest_end;
    offset = std::min(offset, largest_end - count);
    const std::size_t piece = head[9] == 0 ? std::size_t{1} << 20 : head[9];
    // Pages of 256 as plim-dump writes them, or of any size as the window
    // appends them to a file that grows.
    std::vector<std::size_t> sizes = {256};
    if (head[10] % 2 == 1) {
        sizes.clear();
        for (unsigned s = head[10]; sizes.size() < 8; s = s * 73 + 41) {
            sizes.push_back(1 + (s >> 1) % 256);
        }
    }
    // The path: the first bytes, without CR, which the line ends need alone.
    std::string path(reinterpret_cast<const char*>(bytes), std::min<std::size_t>(count, 12));
    path.erase(std::remove(path.begin(), path.end(), '\r'), path.end());

    const std::string text = listing::file_name_line(path) + pages_of(offset, bytes, count, sizes) +
                             std::string(listing::crlf);
    const Parsed whole = parse(text, piece);
    CHECK_IN(!whole.error, text);
    CHECK_IN(whole.done && whole.disagreeing.empty(), text);
    CHECK_IN(whole.bytes == std::vector<unsigned char>(bytes, bytes + count), text);

    // One change: a byte replaced, inserted or removed.
    std::string changed = text;
    const std::size_t at = (head[12] | std::size_t{head[13]} << 8) % changed.size();
    const char by = static_cast<char>(head[11] >> 2);
    switch (head[11] % 4) {
        case 0:
            changed[at] = static_cast<char>(changed[at] ^ (by | 1));
            break;
        case 1:
            changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(at), by);
            break;
        case 2:
            changed.erase(at, 1);
            break;
        default:
            changed[at] = "\r\n |-0A"[static_cast<unsigned char>(by) % 7];
            break;
    }
    const Parsed read = parse(changed, piece);
    if (read.error) {
        const auto line_count =
            static_cast<std::uint64_t>(std::count(changed.begin(), changed.end(), '\n'));
        CHECK_IN(read.error->line >= 1 && read.error->line <= line_count + 1, changed);
        CHECK_IN(!read.error->what.empty() && !read.done, changed);
        return 0;
    }
    CHECK_IN(read.done, changed);
    const std::string written = as_written(changed, read);
    if (read.disagreeing.empty()) {
        CHECK_IN(written == changed, changed);
        return 0;
    }
    // Only the character columns of the lines it warns about differ; those
    // lines keep their offset, cells and " | " before the column, and end in
    // " | ". The lines are counted as the parser counts them: the line feeds
    // of the file-name line count too.
    CHECK_IN(written.substr(0, read.name_size) == changed.substr(0, read.name_size), changed);
    const std::vector<std::string_view> got =
        crlf_lines(std::string_view(changed).substr(read.name_size));
    const std::vector<std::string_view> want =
        crlf_lines(std::string_view(written).substr(read.name_size));
    CHECK_IN(got.size() == want.size(), changed);
    const auto name_lines = static_cast<std::uint64_t>(std::count(
        changed.begin(), changed.begin() + static_cast<std::ptrdiff_t>(read.name_size), '\n'));
    std::size_t warned = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] == want[i]) {
            continue;
        }
        CHECK_IN(warned < read.disagreeing.size() && read.disagreeing[warned] == name_lines + 1 + i,
                 changed);
        ++warned;
        const std::size_t column = want[i].find('|') + 54;
        CHECK_IN(got[i].substr(0, column) == want[i].substr(0, column), got[i]);
        CHECK_IN(got[i].size() >= column + 3 && got[i].substr(got[i].size() - 3) == " | ", got[i]);
    }
    CHECK_IN(warned == read.disagreeing.size(), changed);
    return 0;
}
