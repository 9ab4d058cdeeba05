#include "system/message_catalog.h"

#include <algorithm>
#include <cstring>

namespace sys {
namespace {

constexpr std::uint32_t magic = 0x950412de;
constexpr std::uint32_t magic_swapped = 0xde120495;
constexpr std::size_t header_size = 7 * 4;

std::uint32_t load(std::string_view bytes, std::size_t at, bool swapped) {
    unsigned char b[4];
    std::memcpy(b, bytes.data() + at, 4);
    // The catalog's own byte order; msgfmt writes the machine's.
    const std::uint32_t little =
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    const std::uint32_t big =
        static_cast<std::uint32_t>(b[3]) | static_cast<std::uint32_t>(b[2]) << 8 |
        static_cast<std::uint32_t>(b[1]) << 16 | static_cast<std::uint32_t>(b[0]) << 24;
    return swapped ? big : little;
}

// Whether every string of the table at `table` lies inside `bytes`, NUL included.
bool table_fits(std::string_view bytes, std::uint32_t table, std::uint32_t count, bool swapped) {
    if (table > bytes.size() || (bytes.size() - table) / 8 < count) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t length = load(bytes, table + 8 * std::size_t{i}, swapped);
        const std::uint64_t offset = load(bytes, table + 8 * std::size_t{i} + 4, swapped);
        if (offset + length >= bytes.size() || bytes[offset + length] != '\0') {
            return false;
        }
    }
    return true;
}

// The part of `text` before its first NUL.
std::string_view before_nul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

}  // namespace

std::optional<MessageCatalog> MessageCatalog::read(std::string_view bytes) {
    if (bytes.size() < header_size) {
        return std::nullopt;
    }
    bool swapped = false;
    if (load(bytes, 0, false) == magic_swapped) {
        swapped = true;
    } else if (load(bytes, 0, false) != magic) {
        return std::nullopt;
    }
    // Major revisions 0 and 1 hold these tables; a later one may not.
    if (load(bytes, 4, swapped) >> 16 > 1) {
        return std::nullopt;
    }
    const std::uint32_t count = load(bytes, 8, swapped);
    const std::uint32_t originals = load(bytes, 12, swapped);
    const std::uint32_t translations = load(bytes, 16, swapped);
    if (!table_fits(bytes, originals, count, swapped) ||
        !table_fits(bytes, translations, count, swapped)) {
        return std::nullopt;
    }
    return MessageCatalog(bytes, swapped, count, originals, translations);
}

std::uint32_t MessageCatalog::word(std::size_t at) const {
    return load(bytes_, at, swapped_);
}

std::string_view MessageCatalog::entry(std::uint32_t table, std::uint32_t index) const {
    const std::size_t at = table + 8 * std::size_t{index};
    return bytes_.substr(word(at + 4), word(at));
}

std::optional<std::uint32_t> MessageCatalog::index_of(std::string_view original) const {
    // The originals are sorted by their bytes, as strcmp() orders them: a
    // plural one by its singular, which ends at its NUL.
    std::uint32_t low = 0;
    std::uint32_t high = count_;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const std::string_view here = before_nul(entry(originals_, middle));
        if (here == original) {
            return middle;
        }
        if (here < original) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> MessageCatalog::find(std::string_view original) const {
    const auto index = index_of(original);
    if (!index) {
        return std::nullopt;
    }
    const std::string_view translation = before_nul(entry(translations_, *index));
    if (translation.empty() && !original.empty()) {
        return std::nullopt;
    }
    return translation;
}

std::optional<std::string_view> MessageCatalog::find_plural(std::string_view singular,
                                                            unsigned long count) const {
    // The rules of the languages that need no evaluator: one form for every
    // count, or the first for 1 and the second for any other.
    const std::string rule = header_field("Plural-Forms");
    std::string compact;
    for (const char c : rule) {
        if (c != ' ') {
            compact += c;
        }
    }
    std::size_t form = 0;
    if (compact.rfind("nplurals=2;plural=(n!=1);", 0) == 0 ||
        compact.rfind("nplurals=2;plural=n!=1;", 0) == 0) {
        form = count == 1 ? 0 : 1;
    } else if (compact.rfind("nplurals=1;plural=0;", 0) != 0) {
        return std::nullopt;
    }
    const auto index = index_of(singular);
    if (!index) {
        return std::nullopt;
    }
    std::string_view forms = entry(translations_, *index);
    for (; form > 0; --form) {
        const std::size_t end = forms.find('\0');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        forms.remove_prefix(end + 1);
    }
    const std::string_view translation = before_nul(forms);
    if (translation.empty()) {
        return std::nullopt;
    }
    return translation;
}

std::string MessageCatalog::header_field(std::string_view name) const {
    const auto header = find("");
    return header ? sys::header_field(*header, name) : std::string();
}

std::string header_field(std::string_view header, std::string_view name) {
    // One field a line: "Name: value".
    std::size_t start = 0;
    while (start < header.size()) {
        const std::size_t end = std::min(header.find('\n', start), header.size());
        const std::string_view line = header.substr(start, end - start);
        if (line.size() > name.size() && line.substr(0, name.size()) == name &&
            line[name.size()] == ':') {
            std::string_view value = line.substr(name.size() + 1);
            while (!value.empty() && value.front() == ' ') {
                value.remove_prefix(1);
            }
            return std::string(value);
        }
        start = end + 1;
    }
    return {};
}

}  // namespace sys
