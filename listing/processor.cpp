/*
 * Works out why each instruction set cannot run here, one string per set, where empty means that
 * it runs. reasons() goes from the lowest set up: the environment's cap comes first, then the
 * reason of the set below, and only then missing_features() asks the processor. cannot_run() keeps
 * the result in a static, so a later change of PLIM_CPU_LIMIT has no effect.
 */
#include "listing/processor.h"

#include <array>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace listing {
namespace {

// Must match the number of InstructionSet values, which index the arrays below in the same order.
constexpr std::size_t set_count = 4;

struct Feature {
    bool present;
    const char* name;
};

#if defined(__x86_64__) || defined(__i386__)
// LZCNT (ABM on AMD), which not every compiler's __builtin_cpu_supports()
// knows: bit 5 of ECX of the extended leaf 0x80000001.
bool has_lzcnt() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(0x80000001, &a, &b, &c, &d) != 0 && (c & (1u << 5)) != 0;
}
#endif

// What `set` needs beyond the set before it, as the processor says.
std::string missing_features(InstructionSet set) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    // Entries that a set does not fill keep a null name, which the loop below skips.
    std::array<Feature, 6> features{};
    switch (set) {
        case InstructionSet::base:
            return {};
        case InstructionSet::ssse3:
            features = {{{__builtin_cpu_supports("ssse3") != 0, "SSSE3"}}};
            break;
        case InstructionSet::avx2:
            // (GCC's avx2 also asks whether the system saves the registers.)
            features = {{{__builtin_cpu_supports("avx2") != 0, "AVX2"},
                         {__builtin_cpu_supports("bmi") != 0, "BMI1"},
                         {__builtin_cpu_supports("bmi2") != 0, "BMI2"},
                         {has_lzcnt(), "LZCNT"},
                         {__builtin_cpu_supports("popcnt") != 0, "POPCNT"}}};
            break;
        case InstructionSet::avx512:
            features = {{{__builtin_cpu_supports("avx512f") != 0, "AVX-512 F"},
                         {__builtin_cpu_supports("avx512bw") != 0, "AVX-512 BW"},
                         {__builtin_cpu_supports("avx512vl") != 0, "AVX-512 VL"},
                         {__builtin_cpu_supports("avx512vbmi") != 0, "AVX-512 VBMI"},
                         {__builtin_cpu_supports("avx512vbmi2") != 0, "AVX-512 VBMI2"}}};
            break;
    }
    std::string missing;
    for (const Feature& f : features) {
        if (f.name != nullptr && !f.present) {
            missing += (missing.empty() ? "this processor has no " : ", ") + std::string(f.name);
        }
    }
    return missing;
#else
    return set == InstructionSet::base ? std::string() : "this is not an x86 processor";
#endif
}

constexpr std::array<const char*, set_count> limit_names = {"sse2", "ssse3", "avx2", "avx512"};
constexpr std::array<const char*, set_count> set_names = {"SSE2", "SSSE3", "AVX2", "AVX-512"};

std::array<std::string, set_count> reasons() {
    std::array<std::string, set_count> why{};
    std::size_t limit = set_count - 1;
    const char* asked = std::getenv("PLIM_CPU_LIMIT");
    if (asked != nullptr && *asked != '\0') {
        // A value that matches no name keeps this 0, which leaves only base; "avx2" gives 2, which
        // leaves out index 3 alone.
        limit = 0;
        for (std::size_t i = 0; i < set_count; ++i) {
            if (std::string_view(asked) == limit_names[i]) {
                limit = i;
            }
        }
    }
    // Starts at 1, so base never gets a reason.
    for (std::size_t i = 1; i < set_count; ++i) {
        // Each set includes those before it.
        if (i > limit) {
            // `asked` is not null here: without it `limit` stays 3, which `i` never exceeds.
            why[i] = "PLIM_CPU_LIMIT=" + std::string(asked) + " leaves out " + set_names[i];
        } else if (!why[i - 1].empty()) {
            // Without SSSE3, the AVX2 and AVX-512 entries give that same reason, so
            // missing_features() need only check what each set adds.
            why[i] = why[i - 1];
        } else {
            why[i] = missing_features(static_cast<InstructionSet>(i));
        }
    }
    return why;
}

}  // namespace

const std::string& cannot_run(InstructionSet set) {
    static const std::array<std::string, set_count> why = reasons();
    return why[static_cast<std::size_t>(set)];
}

}  // namespace listing
