#include "system/translation.h"

#include <vector>

namespace sys {

std::string fill(std::string_view form, std::initializer_list<std::string_view> values) {
    const std::vector<std::string_view> given(values);
    std::string text;
    std::size_t next = 0;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] != '%' || i + 1 == form.size()) {
            text += form[i];
            continue;
        }
        if (form[i + 1] == '%') {
            text += '%';
            ++i;
            continue;
        }
        // %s, or %N$s.
        std::size_t at = i + 1;
        std::size_t index = next;
        if (form[at] >= '1' && form[at] <= '9') {
            std::size_t number = 0;
            while (at < form.size() && form[at] >= '0' && form[at] <= '9') {
                number = number * 10 + static_cast<std::size_t>(form[at] - '0');
                ++at;
            }
            if (at >= form.size() || form[at] != '$') {
                text += form[i];
                continue;
            }
            index = number - 1;
            ++at;
        }
        if (at >= form.size() || form[at] != 's') {
            text += form[i];
            continue;
        }
        if (index < given.size()) {
            text += given[index];
        }
        next = index + 1;
        i = at;
    }
    return text;
}

}  // namespace sys
