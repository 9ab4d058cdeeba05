// The implementations of full data lines, for tests and benchmarks that
// compare them: "avx2", "ssse3" and "scalar" (which runs anywhere). All write
// the same text; the program itself runs the fastest one that this
// processor runs (and PLIM_CPU_LIMIT allows: processor.h).
#pragma once

#include <string_view>
#include <vector>

#include "listing/processor.h"

namespace listing {

// The implementations that this processor can run, the fastest first.
std::vector<std::string_view> format_variants();

// All that this build has, the fastest first, with why this processor cannot
// run each: for tests that show those it cannot run as skipped.
std::vector<BuiltVariant> built_format_variants();

// The implementation in use: the fastest one, until use_format_variant().
std::string_view format_variant();

// Makes formatting use the implementation `name` from now on. Returns false,
// and changes nothing, when this processor cannot run it or there is none.
bool use_format_variant(std::string_view name);

}  // namespace listing
