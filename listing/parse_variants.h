// The implementations that read a listing's full data lines back, for tests
// and benchmarks that compare them: "avx2", "ssse3" and "scalar" (which runs
// anywhere). All read the same lines; the parser itself runs the fastest one
// that this processor runs (and PLIM_CPU_LIMIT allows: processor.h).
#pragma once

#include <string_view>
#include <vector>

#include "listing/processor.h"

namespace listing {

// The implementations that this processor can run, the fastest first.
std::vector<std::string_view> parse_variants();

// All that this build has, the fastest first, with why this processor cannot
// run each: for tests that show those it cannot run as skipped.
std::vector<BuiltVariant> built_parse_variants();

// The implementation in use: the fastest one, until use_parse_variant().
std::string_view parse_variant();

// Makes reading use the implementation `name` from now on. Returns false,
// and changes nothing, when this processor cannot run it or there is none.
bool use_parse_variant(std::string_view name);

}  // namespace listing
