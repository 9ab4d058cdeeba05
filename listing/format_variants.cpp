#include "listing/format_variants.h"

#include <atomic>

#include "listing/format_lines.h"
#include "listing/variant_table.h"

namespace listing {
namespace {

struct Variant {
    std::string_view name;
    InstructionSet needs;
    detail::PutPages put_pages;
};

// The fastest first; the last one runs anywhere.
constexpr Variant variants[] = {
#if defined(__x86_64__) || defined(__i386__)
    {"avx2", InstructionSet::avx2, detail::put_pages_avx2},
    {"ssse3", InstructionSet::ssse3, detail::put_pages_ssse3},
#endif
    {"scalar", InstructionSet::base, detail::put_pages_scalar},
};

// The variant in use, chosen the first time a page is formatted.
std::atomic<const Variant*>& current_variant() {
    static std::atomic<const Variant*> current{
        detail::find_variant(variants, format_variants().front())};
    return current;
}

}  // namespace

detail::PutPages detail::chosen_put_pages() {
    return current_variant().load(std::memory_order_relaxed)->put_pages;
}

std::vector<std::string_view> format_variants() {
    return detail::supported_variants(variants);
}

std::vector<BuiltVariant> built_format_variants() {
    return detail::built_variants(variants);
}

std::string_view format_variant() {
    return current_variant().load(std::memory_order_relaxed)->name;
}

bool use_format_variant(std::string_view name) {
    return detail::use_variant(variants, current_variant(), name);
}

}  // namespace listing
