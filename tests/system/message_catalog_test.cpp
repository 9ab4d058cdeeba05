// The reader of compiled message catalogs (the Windows build's gettext)
// against what msgfmt makes of small catalogs (tests/system/catalog_*.po,
// compiled in both byte orders), and against broken ones.
#include "system/message_catalog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "system/translation.h"

namespace {

std::string catalog_bytes(const std::string& name) {
    std::ifstream file(std::string(PLIM_TEST_CATALOGS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string found(const std::optional<std::string_view>& text) {
    return text ? std::string(*text) : "(none)";
}

class OneForm : public ::testing::TestWithParam<const char*> {};

TEST_P(OneForm, FindsEachTranslation) {
    const std::string bytes = catalog_bytes(GetParam());
    ASSERT_FALSE(bytes.empty()) << GetParam();
    const auto catalog = sys::MessageCatalog::read(bytes);
    ASSERT_TRUE(catalog);
    EXPECT_EQ(found(catalog->find("no file given")), "ファイルの指定がありません");
    EXPECT_EQ(found(catalog->find("cannot write %s: %s")), "%s に書き込めません: %s");
    // The first and the last of the sorted originals.
    EXPECT_EQ(found(catalog->find("a")), "あ");
    EXPECT_EQ(found(catalog->find("zebra")), "シマウマ");
    // What msgfmt leaves out, and what was never there.
    EXPECT_FALSE(catalog->find("untranslated"));
    EXPECT_FALSE(catalog->find("fuzzy"));
    EXPECT_FALSE(catalog->find("no file"));
    EXPECT_FALSE(catalog->find("no file given!"));
    EXPECT_FALSE(catalog->find("%s more lines"));
    EXPECT_EQ(catalog->header_field("Language"), "ja");
    EXPECT_EQ(catalog->header_field("Plural-Forms"), "nplurals=1; plural=0;");
    EXPECT_EQ(catalog->header_field("Lang"), "");
    // One form for every count.
    for (const unsigned long count : {0ul, 1ul, 2ul, 11ul}) {
        EXPECT_EQ(found(catalog->find_plural("%s more line", count)), "ほかに %s 行") << count;
    }
    EXPECT_FALSE(catalog->find_plural("no such line", 2));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, OneForm,
                         ::testing::Values("one_form.mo", "one_form_big_endian.mo"),
                         [](const auto& info) {
                             return std::strchr(info.param, 'b') ? "BigEndian" : "LittleEndian";
                         });

TEST(MessageCatalog, TwoFormsTheSingularForOneAlone) {
    const std::string bytes = catalog_bytes("two_forms.mo");
    const auto catalog = sys::MessageCatalog::read(bytes);
    ASSERT_TRUE(catalog);
    EXPECT_EQ(found(catalog->find("no file given")), "keine Datei angegeben");
    EXPECT_EQ(found(catalog->find_plural("%s more line", 1)), "%s weitere Zeile");
    for (const unsigned long count : {0ul, 2ul, 11ul}) {
        EXPECT_EQ(found(catalog->find_plural("%s more line", count)), "%s weitere Zeilen") << count;
    }
}

// A rule that the reader does not evaluate: the plural messages stay
// English rather than take a wrong form; the others are translated.
TEST(MessageCatalog, AnotherPluralRuleLeavesThePluralsOut) {
    const std::string bytes = catalog_bytes("three_forms.mo");
    const auto catalog = sys::MessageCatalog::read(bytes);
    ASSERT_TRUE(catalog);
    EXPECT_EQ(found(catalog->find("no file given")), "nie podano pliku");
    EXPECT_FALSE(catalog->find_plural("%s more line", 2));
}

// Whatever the bytes, the reader stays inside them: a broken catalog is
// refused, and a catalog it takes answers every lookup from its own bytes.
TEST(MessageCatalog, BrokenCatalogsAreRefused) {
    const std::string good = catalog_bytes("one_form.mo");
    ASSERT_TRUE(sys::MessageCatalog::read(good));
    for (std::size_t size = 0; size < good.size(); ++size) {
        // Each prefix in a buffer of its own size, so that a read past it shows.
        const std::string prefix = good.substr(0, size);
        if (const auto catalog = sys::MessageCatalog::read(prefix)) {
            catalog->find("no file given");
            catalog->find_plural("%s more line", 2);
        }
    }
    EXPECT_FALSE(sys::MessageCatalog::read(good.substr(0, good.size() - 1))) << "the last NUL";
    const auto with_word = [&](std::size_t at, std::uint32_t value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);  // this machine's order, as msgfmt's
        return bytes;
    };
    EXPECT_FALSE(sys::MessageCatalog::read(with_word(0, 0x12345678))) << "magic";
    EXPECT_FALSE(sys::MessageCatalog::read(with_word(4, 2u << 16))) << "a later major revision";
    EXPECT_TRUE(sys::MessageCatalog::read(with_word(4, 1u << 16 | 1))) << "revision 1.1";
    EXPECT_FALSE(sys::MessageCatalog::read(with_word(8, 0x7fffffff))) << "count";
    EXPECT_FALSE(sys::MessageCatalog::read(with_word(12, 0xfffffff8))) << "originals";
    EXPECT_FALSE(sys::MessageCatalog::read(with_word(16, static_cast<std::uint32_t>(good.size()))))
        << "translations";
    // The first original's offset past the end, and its length.
    const std::uint32_t originals = 28;
    EXPECT_FALSE(sys::MessageCatalog::read(with_word(originals + 4, 0xfffffff0))) << "offset";
    EXPECT_FALSE(sys::MessageCatalog::read(with_word(originals, 0xffffffff))) << "length";
}

TEST(Fill, PutsTheValuesInTheirPlaces) {
    EXPECT_EQ(sys::fill("%s: line %s: %s", {"a", "7", "bad"}), "a: line 7: bad");
    // A translation may take them in another order.
    EXPECT_EQ(sys::fill("%2$s, then %1$s", {"one", "two"}), "two, then one");
    EXPECT_EQ(sys::fill("100%% of %s", {"it"}), "100% of it");
    // Values are not read as forms.
    EXPECT_EQ(sys::fill("%s", {"%s %1$s %%"}), "%s %1$s %%");
    // What is no %s stays as it is; a value missing is left out.
    EXPECT_EQ(sys::fill("%d %5 %", {"x"}), "%d %5 %");
    EXPECT_EQ(sys::fill("%s and %s", {"x"}), "x and ");
    EXPECT_EQ(sys::fill("%3$s", {"x"}), "");
}

}  // namespace
