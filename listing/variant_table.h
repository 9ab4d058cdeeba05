// A table of implementations of one routine, the fastest first and the last
// one running anywhere, each with a `name` and the instruction set that it
// `needs` (processor.h): what the formatter's, the parser's and the
// character column's variants (format_variants.cpp, parse_variants.cpp,
// text_column.cpp) share.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>
#include <vector>

#include "listing/processor.h"

namespace listing::detail {

// The implementation `name`, or none when there is none or this processor
// cannot run it.
template <typename Variant, std::size_t N>
const Variant* find_variant(const Variant (&variants)[N], std::string_view name) {
    for (const Variant& v : variants) {
        if (v.name == name && cannot_run(v.needs).empty()) {
            return &v;
        }
    }
    return nullptr;
}

// The names of those that this processor runs, the fastest first.
template <typename Variant, std::size_t N>
std::vector<std::string_view> supported_variants(const Variant (&variants)[N]) {
    std::vector<std::string_view> names;
    for (const Variant& v : variants) {
        if (cannot_run(v.needs).empty()) {
            names.push_back(v.name);
        }
    }
    return names;
}

// All of them, with why this processor cannot run each.
template <typename Variant, std::size_t N>
std::vector<BuiltVariant> built_variants(const Variant (&variants)[N]) {
    std::vector<BuiltVariant> built;
    for (const Variant& v : variants) {
        built.push_back({v.name, cannot_run(v.needs)});
    }
    return built;
}

// Makes `current` the implementation `name`; false, and `current` as it
// was, when this processor cannot run it or there is none.
template <typename Variant, std::size_t N>
bool use_variant(const Variant (&variants)[N], std::atomic<const Variant*>& current,
                 std::string_view name) {
    const Variant* v = find_variant(variants, name);
    if (v != nullptr) {
        current.store(v, std::memory_order_relaxed);
    }
    return v != nullptr;
}

}  // namespace listing::detail
