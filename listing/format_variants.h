// The implementations of full data lines, for tests and benchmarks that
// compare them: "avx2", "ssse3" and "scalar" (which runs anywhere). All write
// the same text; the program itself always runs the fastest one.
#pragma once

#include <string_view>
#include <vector>

namespace listing {

// The implementations that this processor can run, the fastest first.
std::vector<std::string_view> format_variants();

// The implementation in use: the fastest one, until use_format_variant().
std::string_view format_variant();

// Makes formatting use the implementation `name` from now on. Returns false,
// and changes nothing, when this processor cannot run it or there is none.
bool use_format_variant(std::string_view name);

}  // namespace listing
