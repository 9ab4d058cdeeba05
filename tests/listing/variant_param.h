// The parameter of a test that runs each implementation that the build has
// (listing/processor.h): shown by its name and, for one that this processor
// cannot run, the reason, which also names the test in CTest; such a test
// is skipped with that reason, never passed.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "listing/processor.h"

namespace listing {

inline void PrintTo(const BuiltVariant& variant, std::ostream* out) {
    *out << variant.name;
    if (!variant.cannot_run.empty()) {
        *out << " (skipped: " << variant.cannot_run << ")";
    }
}

}  // namespace listing

// The test's name: the implementation's.
inline std::string variant_name(const ::testing::TestParamInfo<listing::BuiltVariant>& info) {
    return std::string(info.param.name);
}

// Skips the test when this processor cannot run `variant`.
#define SKIP_WHERE_IT_CANNOT_RUN(variant)     \
    if (!(variant).cannot_run.empty()) {      \
        GTEST_SKIP() << (variant).cannot_run; \
    }                                         \
    static_assert(true, "a semicolon follows")
