// The one check of the processor's instruction sets behind the tables of
// implementations: each set includes those before it, every table runs what
// the check allows and nothing else, and PLIM_CPU_LIMIT leaves out the sets
// above the one it names. (The suite runs this file again under limits.)
#include "listing/processor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/format_variants.h"
#include "listing/parse_variants.h"
#include "listing/text_column.h"

namespace {

using listing::InstructionSet;

constexpr InstructionSet sets[] = {InstructionSet::base, InstructionSet::ssse3,
                                   InstructionSet::avx2, InstructionSet::avx512};

TEST(InstructionSets, EachIncludesTheOnesBefore) {
    EXPECT_EQ(listing::cannot_run(InstructionSet::base), "");
    for (std::size_t i = 1; i < std::size(sets); ++i) {
        if (!listing::cannot_run(sets[i - 1]).empty()) {
            EXPECT_NE(listing::cannot_run(sets[i]), "") << i;
        }
    }
}

TEST(InstructionSets, TheLimitLeavesOutTheSetsAboveIt) {
    const char* limit = std::getenv("PLIM_CPU_LIMIT");
    const std::string_view names[] = {"sse2", "ssse3", "avx2", "avx512"};
    const char* set_names[] = {"SSE2", "SSSE3", "AVX2", "AVX-512"};
    std::size_t allowed = std::size(sets) - 1;
    if (limit != nullptr) {
        allowed = 0;
        for (std::size_t i = 0; i < std::size(names); ++i) {
            allowed = names[i] == limit ? i : allowed;
        }
    }
    for (std::size_t i = 1; i < std::size(sets); ++i) {
        const std::string& why = listing::cannot_run(sets[i]);
        if (i <= allowed) {
            EXPECT_EQ(why.find("PLIM_CPU_LIMIT"), std::string::npos) << why;
            EXPECT_TRUE(why.empty() || why.starts_with("this processor has no ")) << why;
        } else {
            EXPECT_EQ(why, "PLIM_CPU_LIMIT=" + std::string(limit) + " leaves out " + set_names[i]);
        }
    }
}

struct Table {
    const char* name;
    std::vector<listing::BuiltVariant> built;
    std::vector<std::string_view> supported;
    std::function<bool(std::string_view)> use;
};

// Each table runs what the check allows, the fastest first, and refuses
// the others; its last one runs anywhere.
TEST(InstructionSets, EveryTableRunsWhatTheCheckAllows) {
    const Table tables[] = {
        {"format", listing::built_format_variants(), listing::format_variants(),
         listing::use_format_variant},
        {"parse", listing::built_parse_variants(), listing::parse_variants(),
         listing::use_parse_variant},
        {"text", listing::built_text_variants(), listing::text_variants(),
         listing::use_text_variant},
    };
    for (const Table& table : tables) {
        ASSERT_FALSE(table.built.empty()) << table.name;
        EXPECT_EQ(table.built.back().cannot_run, "") << table.name;
        std::vector<std::string_view> runnable;
        for (const listing::BuiltVariant& v : table.built) {
            if (v.cannot_run.empty()) {
                runnable.push_back(v.name);
            } else {
                EXPECT_FALSE(table.use(v.name)) << table.name << " " << v.name;
            }
        }
        EXPECT_EQ(runnable, table.supported) << table.name;
        EXPECT_TRUE(table.use(table.supported.front())) << table.name;
    }
}

}  // namespace
