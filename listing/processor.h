// The instruction sets that the vector implementations of the formatter,
// the parser and the character column are built for, and whether this
// processor runs them: one check for all three tables of implementations
// (variant_table.h), so that each set's code is chosen only where every
// instruction that its compiler targets is there.
//
// PLIM_CPU_LIMIT in the environment caps the sets used: "sse2" (none but
// x86-64's own), "ssse3", "avx2" or "avx512" (the default: all that the
// processor has). It lets one processor run and compare the implementations
// of others, and leaves out one that a processor or an emulator gets wrong.
// Any other value counts as "sse2".
#pragma once

#include <string>
#include <string_view>

namespace listing {

enum class InstructionSet {
    base,    // what every processor that the program is built for runs
    ssse3,   // SSSE3 (byte shuffles)
    avx2,    // AVX2 with BMI1, BMI2, LZCNT and POPCNT
    avx512,  // the above with AVX-512 F, BW, VL, VBMI and VBMI2
};

// The targets that each set's code is compiled with (GCC's target
// attribute), all of which cannot_run() checks. Without LZCNT, for one, an
// LZCNT runs as BSR, which counts from the other end.
#define PLIM_TARGET_SSSE3 "ssse3"
#define PLIM_TARGET_AVX2 "avx2,bmi,bmi2,lzcnt,popcnt"
#define PLIM_TARGET_AVX512 \
    "avx2,bmi,bmi2,lzcnt,popcnt,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2"

// Why code built for `set` does not run here ("this processor has no
// AVX-512 VBMI2", "PLIM_CPU_LIMIT=avx2 leaves out AVX-512"); empty when it
// runs.
const std::string& cannot_run(InstructionSet set);

// An implementation that a build has, as the tests and benchmarks list
// them: its name and why it does not run here (empty when it does).
struct BuiltVariant {
    std::string_view name;
    std::string cannot_run;
};

}  // namespace listing
