#include "textbox/line_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/textbox/test_measure.h"

namespace {

const TestMeasure measure;

std::vector<std::size_t> starts(const textbox::LineIndex& lines) {
    std::vector<std::size_t> out;
    for (std::size_t line = 0; line < lines.count(); ++line) {
        out.push_back(lines.start(line));
    }
    return out;
}

TEST(LineIndex, EachKindOfLineBreakEndsALineAndATrailingBreakLeavesAnEmptyLine) {
    const struct {
        std::u16string text;
        std::vector<std::size_t> starts;
    } cases[] = {
        {u"", {0}},
        {u"abc", {0}},
        {u"a\r\nb", {0, 3}},
        {u"a\rb\nc", {0, 2, 4}},
        {u"a\n\rb", {0, 2, 3}},  // LF CR is two breaks
        {u"a\r\n", {0, 3}},
        {u"\r\r\n\n", {0, 1, 3, 4}},
    };
    for (const auto& c : cases) {
        const textbox::LineIndex lines(c.text, measure);
        EXPECT_EQ(starts(lines), c.starts) << testing::PrintToString(c.text);
    }
    const std::u16string text = u"ab\r\n日本語\rx";
    const textbox::LineIndex lines(text, measure);
    EXPECT_EQ(lines.width(0), 2);
    EXPECT_EQ(lines.width(1), 6);
    EXPECT_EQ(lines.max_width(), 6);
    EXPECT_EQ(lines.end(text, 0), 2u);
    EXPECT_EQ(lines.end(text, 1), 7u);
    EXPECT_EQ(lines.end(text, 2), 9u);
    EXPECT_EQ(lines.line_of(2), 0u);  // the line break belongs to its line
    EXPECT_EQ(lines.line_of(4), 1u);
    EXPECT_EQ(lines.line_of(9), 2u);
}

// Each change made to a text, as the incremental update sees it, against a
// fresh scan of the text it gives. The hard ones join or split a CR LF at
// either end of the change, or take the widest line away.
TEST(LineIndex, AReplacementGivesTheLinesOfAFreshScan) {
    const struct {
        std::u16string before;
        std::size_t from;
        std::size_t removed;
        std::u16string inserted;
    } cases[] = {
        {u"", 0, 0, u"abc"},
        {u"abc", 3, 0, u"\r\n"},
        {u"ab\r", 3, 0, u"\nc"},           // an LF meets the CR before it
        {u"ab\rcd", 3, 0, u"\n"},          // the same inside the text
        {u"ab\r\ncd", 3, 0, u"x"},         // a CR LF split
        {u"ab\r\ncd", 2, 1, u""},          // the CR of a CR LF taken out
        {u"ab\r\ncd", 3, 1, u""},          // its LF taken out
        {u"ab\rx\ncd", 3, 1, u""},         // a CR and an LF meet
        {u"a\r\nb\r\nc\r\n", 1, 6, u"z"},  // lines taken out
        {u"a\r\nb\r\nc", 0, 7, u""},       // everything
        {u"a\r\nbbbbbb\r\nc", 3, 6, u""},  // the widest line goes
        {u"a\r\nb\r\nc", 3, 1, u"日本語日本語"},
        {u"x\r\n\r\n", 5, 0, u"head\r\nrule\r\n0000\r\n\r\n"},  // a page appended
        {u"a\rb\rc\rd\re", 3, 3, u"\n\r\n\r"},
    };
    for (const auto& c : cases) {
        textbox::LineIndex lines(c.before, measure);
        std::u16string after = c.before;
        after.replace(c.from, c.removed, c.inserted);
        lines.replace(after, c.from, c.removed, c.inserted.size(), measure);
        const textbox::LineIndex fresh(after, measure);
        EXPECT_EQ(starts(lines), starts(fresh)) << testing::PrintToString(after);
        EXPECT_TRUE(lines == fresh) << testing::PrintToString(after);
        EXPECT_EQ(lines.max_width(), fresh.max_width()) << testing::PrintToString(after);
    }
}

// A measure that counts the characters it is asked to measure.
class CountingMeasure : public textbox::LineMeasure {
  public:
    mutable std::size_t measured = 0;
    int width(std::u16string_view line) const override {
        measured += line.size();
        return static_cast<int>(line.size());
    }
};

TEST(LineIndex, AppendingToALongTextScansWhatWasAppendedAlone) {
    CountingMeasure counting;
    std::u16string text;
    for (int i = 0; i < 10000; ++i) {
        text +=
            u"0000000| 00 01 02 03 04 05 06 07 - 08 09 10 11 12 13 14 15 | ................ | \r\n";
    }
    textbox::LineIndex lines(text, counting);
    const std::u16string page = u"header\r\nrule\r\n0000000| 01\r\n\r\n";
    counting.measured = 0;
    const std::size_t from = text.size();
    text += page;
    lines.replace(text, from, 0, page.size(), counting);
    // The line before the end (empty) and the page's own lines.
    EXPECT_LE(counting.measured, page.size());
    EXPECT_EQ(lines.count(), 10000u + 5);
}

}  // namespace
