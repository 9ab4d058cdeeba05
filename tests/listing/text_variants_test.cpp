// Every implementation of the character column that the build has writes
// what the portable one writes, or is skipped where this processor cannot
// run it, saying why: whole and short pages, characters across lines,
// pages and calls, offsets whose digits grow within a page; in UTF-8 and in
// the character set of the locale as the test runs (the C locale on Linux,
// code page 932 under Wine), in both suites. Each call reads from a copy of
// exactly its bytes and writes into exactly the room it promises, so that
// the address sanitizer sees a read or a write past them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/text_column.h"
#include "tests/listing/mixed_bytes.h"
#include "tests/listing/test_bytes.h"
#include "tests/listing/variant_param.h"

namespace {

using listing::TextEncoding;

class TextVariants : public ::testing::TestWithParam<listing::BuiltVariant> {
  protected:
    void SetUp() override { SKIP_WHERE_IT_CANNOT_RUN(GetParam()); }
    void TearDown() override { listing::use_text_variant(listing::text_variants().front()); }
};

// One call of put_pages() for `count` of `bytes` from `at` on, `after` more
// of them following.
char* put_pages(listing::TextColumn& column, char* out, std::uint64_t offset,
                const std::vector<unsigned char>& bytes, std::size_t at, std::size_t count,
                std::size_t after) {
    const std::vector<unsigned char> exact(
        bytes.begin() + static_cast<std::ptrdiff_t>(at),
        bytes.begin() + static_cast<std::ptrdiff_t>(at + count + after));
    return column.put_pages(out, offset, exact.data(), count, after);
}

// The pages of `bytes` from `offset` on, in one call and then in two cut
// where a block would end, as `variant` writes them.
std::string pages(std::string_view variant, TextEncoding encoding, sys::CharacterSet out,
                  const std::vector<unsigned char>& bytes, std::uint64_t offset) {
    EXPECT_TRUE(listing::use_text_variant(variant));
    std::string text;
    const std::size_t first = bytes.size() > 256 ? 256 : bytes.size();
    for (const std::size_t cut : {bytes.size(), first}) {
        std::string error;
        const auto column = listing::TextColumn::open(encoding, error, out);
        EXPECT_TRUE(column) << error;
        if (!column) {
            return {};
        }
        const std::size_t rest = bytes.size() - cut;
        std::vector<char> room((cut + 255) / 256 * listing::TextColumn::max_page_size);
        char* end = put_pages(*column, room.data(), offset, bytes, 0, cut, rest);
        text.append(room.data(), static_cast<std::size_t>(end - room.data()));
        if (rest > 0) {
            std::vector<char> more((rest + 255) / 256 * listing::TextColumn::max_page_size);
            end = put_pages(*column, more.data(), offset + cut, bytes, cut, rest, 0);
            text.append(more.data(), static_cast<std::size_t>(end - more.data()));
        }
    }
    return text;
}

TEST_P(TextVariants, WriteWhatThePortableOneWrites) {
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        std::uint64_t offset;
    } inputs[] = {
        {"mixed", mixed_bytes(4096 + 77, 1), 0},
        {"random", random_bytes(8192, 5), 0},
        {"mixed across a power of ten", mixed_bytes(1000, 2), 0x10000 - 512},
        {"mixed at a high offset", mixed_bytes(700, 3), 0xffffffffffff0000},
        {"short", mixed_bytes(63, 4), 0},
    };
    const std::string_view variant = GetParam().name;
    for (const sys::CharacterSet out : {sys::CharacterSet::utf_8, sys::CharacterSet::locale}) {
        for (const TextEncoding encoding :
             {TextEncoding::shift_jis, TextEncoding::euc_jp, TextEncoding::utf_8}) {
            for (const auto& input : inputs) {
                const std::string want =
                    pages("portable", encoding, out, input.bytes, input.offset);
                EXPECT_EQ(pages(variant, encoding, out, input.bytes, input.offset), want)
                    << variant << ", " << input.name << ", encoding " << static_cast<int>(encoding)
                    << ", character set " << static_cast<int>(out);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Each, TextVariants, ::testing::ValuesIn(listing::built_text_variants()),
                         variant_name);

TEST(TextVariantNames, FastestFirstPortableLastAndUnknownRefused) {
    const std::vector<std::string_view> names = listing::text_variants();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "portable");
    EXPECT_FALSE(listing::use_text_variant("none"));
    EXPECT_TRUE(listing::use_text_variant("portable"));
    EXPECT_TRUE(listing::use_text_variant(names.front()));
}

}  // namespace
