#include "listing/parse_variants.h"

#include <atomic>

#include "listing/parse_lines.h"
#include "listing/variant_table.h"

namespace listing {
namespace {

struct Variant {
    std::string_view name;
    InstructionSet needs;
    detail::ReadFullLines read_full_lines;
    detail::ReadFullPages read_full_pages;
};

// The fastest first; the last one runs anywhere.
constexpr Variant variants[] = {
#if defined(__x86_64__) || defined(__i386__)
    {"avx2", InstructionSet::avx2, detail::read_full_lines_avx2, detail::read_full_pages_avx2},
    {"ssse3", InstructionSet::ssse3, detail::read_full_lines_ssse3, detail::read_full_pages_ssse3},
#endif
    {"scalar", InstructionSet::base, detail::read_full_lines_scalar,
     detail::read_full_pages_scalar},
};

// The variant in use, chosen the first time a page is read.
std::atomic<const Variant*>& current_variant() {
    static std::atomic<const Variant*> current{
        detail::find_variant(variants, parse_variants().front())};
    return current;
}

}  // namespace

detail::ReadFullLines detail::chosen_read_full_lines() {
    return current_variant().load(std::memory_order_relaxed)->read_full_lines;
}

detail::ReadFullPages detail::chosen_read_full_pages() {
    return current_variant().load(std::memory_order_relaxed)->read_full_pages;
}

std::vector<std::string_view> parse_variants() {
    return detail::supported_variants(variants);
}

std::vector<BuiltVariant> built_parse_variants() {
    return detail::built_variants(variants);
}

std::string_view parse_variant() {
    return current_variant().load(std::memory_order_relaxed)->name;
}

bool use_parse_variant(std::string_view name) {
    return detail::use_variant(variants, current_variant(), name);
}

}  // namespace listing
