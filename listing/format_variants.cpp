#include "listing/format_variants.h"

#include <atomic>

#include "listing/format_lines.h"

namespace listing {
namespace {

struct Variant {
    std::string_view name;
    bool (*supported)();
    detail::PutPages put_pages;
};

// The fastest first; the last one runs anywhere.
constexpr Variant variants[] = {
#if defined(__x86_64__) || defined(__i386__)
    {"avx2", [] { return __builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0; },
     detail::put_pages_avx2},
    {"ssse3", [] { return __builtin_cpu_init(), __builtin_cpu_supports("ssse3") != 0; },
     detail::put_pages_ssse3},
#endif
    {"scalar", [] { return true; }, detail::put_pages_scalar},
};

const Variant* find_variant(std::string_view name) {
    for (const Variant& v : variants) {
        if (v.name == name && v.supported()) {
            return &v;
        }
    }
    return nullptr;
}

// The variant in use, chosen the first time a page is formatted.
std::atomic<const Variant*>& current_variant() {
    static std::atomic<const Variant*> current{find_variant(format_variants().front())};
    return current;
}

}  // namespace

detail::PutPages detail::chosen_put_pages() {
    return current_variant().load(std::memory_order_relaxed)->put_pages;
}

std::vector<std::string_view> format_variants() {
    std::vector<std::string_view> names;
    for (const Variant& v : variants) {
        if (v.supported()) {
            names.push_back(v.name);
        }
    }
    return names;
}

std::string_view format_variant() {
    return current_variant().load(std::memory_order_relaxed)->name;
}

bool use_format_variant(std::string_view name) {
    const Variant* v = find_variant(name);
    if (v != nullptr) {
        current_variant().store(v, std::memory_order_relaxed);
    }
    return v != nullptr;
}

}  // namespace listing
