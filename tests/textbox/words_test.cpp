#include "textbox/words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The starts of words in a line, marked with ^ under it, as the system's
// text box (EDIT) has them under Wine: after spaces, after a hyphen or a
// slash, before a backslash, and around ideographs and kana but not before
// 、 or 。.
std::u16string marks(std::u16string_view line) {
    std::u16string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        out += i > 0 && textbox::starts_word(line, i) ? u'^' : u' ';
    }
    return out;
}

TEST(Words, StartWhereTheSystemsTextBoxStartsThem) {
    const struct {
        std::u16string line;
        std::u16string starts;
    } cases[] = {
        {u"0000000| 48 65 6C - 6F | Hello, world!... | ",
         u"         ^  ^  ^  ^ ^  ^ ^      ^         ^ "},
        {u"File name=C:\\TEMP\\HELLO.BIN", u"     ^      ^    ^         "},
        {u"日本語のテキスト、カタカナ。abc def", u" ^^^^^^^ ^^^^ ^   ^  "},
        {u"a.b,c;d(e)f-g_h/i\tj", u"            ^   ^ ^"},
        {u"「かぎ」と（括弧）", u"  ^ ^^ ^ "},
        {u"ちょっとキャッシュー", u"   ^^  ^  "},
        {u"  lead   trail  ", u"  ^      ^      "},
        {u"x-1 a/2 3-y", u"    ^   ^ ^"},  // no break between a hyphen or a slash and a digit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(marks(c.line), c.starts) << testing::PrintToString(c.line);
    }
}

TEST(Words, NextAndPreviousStopAtTheLinesEndsAndNeverSplitASurrogatePair) {
    const std::u16string line = u"ab cd𠀋𠀋 ef";
    EXPECT_EQ(textbox::next_word(line, 0), 3u);
    EXPECT_EQ(textbox::next_word(line, 3), 5u);   // before the ideograph
    EXPECT_EQ(textbox::next_word(line, 5), 7u);   // the next ideograph, not its second half
    EXPECT_EQ(textbox::next_word(line, 7), 10u);  // the spaces go with the word
    EXPECT_EQ(textbox::next_word(line, 10), line.size());
    EXPECT_EQ(textbox::next_word(line, line.size()), line.size());
    EXPECT_EQ(textbox::previous_word(line, line.size()), 10u);
    EXPECT_EQ(textbox::previous_word(line, 10), 7u);
    EXPECT_EQ(textbox::previous_word(line, 6), 5u);
    EXPECT_EQ(textbox::previous_word(line, 4), 3u);
    EXPECT_EQ(textbox::previous_word(line, 3), 0u);
    EXPECT_EQ(textbox::previous_word(line, 0), 0u);
    EXPECT_FALSE(textbox::starts_word(line, 6));
}

}  // namespace
