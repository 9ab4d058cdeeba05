// The implementations that read a listing's full data lines back, for tests
// and benchmarks that compare them: "avx2", "ssse3" and "scalar" (which runs
// anywhere). All read the same lines; the parser itself always runs the
// fastest one.
#pragma once

#include <string_view>
#include <vector>

namespace listing {

// The implementations that this processor can run, the fastest first.
std::vector<std::string_view> parse_variants();

// The implementation in use: the fastest one, until use_parse_variant().
std::string_view parse_variant();

// Makes reading use the implementation `name` from now on. Returns false,
// and changes nothing, when this processor cannot run it or there is none.
bool use_parse_variant(std::string_view name);

}  // namespace listing
