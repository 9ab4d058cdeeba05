// The names of the character column's encodings (text_column.h), which
// every build knows, whether or not it has the column itself.
#include <strings.h>

#include "listing/text_column.h"

namespace listing {

std::optional<TextEncoding> text_encoding(std::string_view name) {
    const struct {
        std::string_view name;
        TextEncoding encoding;
    } names[] = {
        {"ascii", TextEncoding::ascii},
        {"shift_jis", TextEncoding::shift_jis},
        {"euc-jp", TextEncoding::euc_jp},
        {"utf-8", TextEncoding::utf_8},
    };
    for (const auto& n : names) {
        if (n.name.size() == name.size() &&
            ::strncasecmp(n.name.data(), name.data(), name.size()) == 0) {
            return n.encoding;
        }
    }
    return std::nullopt;
}

}  // namespace listing
