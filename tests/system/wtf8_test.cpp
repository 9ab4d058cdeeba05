// Windows file names as the engine's byte strings and back.
#include "system/wtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sys::from_wtf8;
using sys::to_wtf8;

struct Name {
    const char* what;
    std::u16string text;
    std::string bytes;
};

class Names : public testing::TestWithParam<Name> {};

TEST_P(Names, BecomeTheirBytesAndComeBack) {
    EXPECT_EQ(to_wtf8(GetParam().text), GetParam().bytes);
    EXPECT_EQ(from_wtf8(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Wtf8, Names,
    testing::Values(Name{"Ascii", u"C:\\TEMP\\HELLO.BIN", "C:\\TEMP\\HELLO.BIN"},
                    Name{"Japanese", u"日本語.bin", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.bin"},
                    Name{"AboveTheBasicPlane", u"\U0001F600", "\xF0\x9F\x98\x80"},
                    Name{"LoneHighSurrogate", u"a\xD800z", "a\xED\xA0\x80z"},
                    Name{"LoneLowSurrogate", u"\xDC80", "\xED\xB2\x80"},
                    Name{"LowThenHigh", u"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},
                    Name{"HighAtTheEnd", u"x\xDBFF", "x\xED\xAF\xBF"}),
    [](const testing::TestParamInfo<Name>& info) { return info.param.what; });

// Bytes that no name gives read as one U+FFFD each.
TEST(Wtf8, BytesThatAreNotWtf8BecomeReplacementCharacters) {
    EXPECT_EQ(from_wtf8("a\xFF"
                        "b"),
              u"a\uFFFDb");
    EXPECT_EQ(from_wtf8("\xC0\xAF"), u"\uFFFD\uFFFD");                      // an overlong '/'
    EXPECT_EQ(from_wtf8("\xE6\x97"), u"\uFFFD\uFFFD");                      // cut short
    EXPECT_EQ(from_wtf8("\x80"), u"\uFFFD");                                // a stray continuation
    EXPECT_EQ(from_wtf8("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");  // past U+10FFFF
}

}  // namespace
