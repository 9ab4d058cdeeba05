#include "textbox/document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/textbox/test_measure.h"

namespace {

class DocumentTest : public testing::Test {
  protected:
    TestMeasure measure;
    textbox::Document doc{measure};

    // Types `text` a character at a time, as the keyboard gives it.
    void type(std::u16string_view text) {
        for (char16_t c : text) {
            doc.type(std::u16string_view(&c, 1));
        }
    }
    void caret_at(std::size_t index) { doc.move_caret(index, false); }
};

TEST_F(DocumentTest, TheUsersEditsAreUndoneAndRedoneOneAtATime) {
    doc.set_text(u"File name=x\r\n\r\n");
    caret_at(13);
    type(u"abc");      // one edit: typed in a row
    doc.line_break();  // one of its own
    type(u"de");       // one
    doc.backspace(textbox::Unit::character);
    doc.backspace(textbox::Unit::character);  // one: taken one after another
    caret_at(0);
    doc.delete_forward(textbox::Unit::character);
    doc.delete_forward(textbox::Unit::character);  // one
    doc.move_caret(4, true);
    doc.paste(u"PASTED");  // replaces the selection: one
    const std::u16string edited = u"PASTEDame=x\r\nabc\r\n\r\n";
    ASSERT_EQ(doc.text(), edited);

    const std::u16string steps[] = {
        u"le name=x\r\nabc\r\n\r\n",      // the paste
        u"File name=x\r\nabc\r\n\r\n",    // the two Deletes
        u"File name=x\r\nabc\r\nde\r\n",  // the two Backspaces
        u"File name=x\r\nabc\r\n\r\n",    // "de"
        u"File name=x\r\nabc\r\n",        // the line break
        u"File name=x\r\n\r\n",           // "abc"
    };
    for (const std::u16string& step : steps) {
        ASSERT_TRUE(doc.undo());
        EXPECT_EQ(doc.text(), step);
    }
    EXPECT_FALSE(doc.can_undo());
    EXPECT_FALSE(doc.undo());
    EXPECT_EQ(doc.caret(), 13u);  // where the caret was before the first edit

    for (auto step = std::rbegin(steps) + 1; step != std::rend(steps); ++step) {
        ASSERT_TRUE(doc.redo());
        EXPECT_EQ(doc.text(), *step);
    }
    ASSERT_TRUE(doc.redo());
    EXPECT_EQ(doc.text(), edited);
    EXPECT_EQ(doc.caret(), 6u);  // behind the text pasted again
    EXPECT_FALSE(doc.can_redo());
}

TEST_F(DocumentTest, UndoGivesBackTheSelectionAndANewEditForgetsWhatWasUndone) {
    doc.set_text(u"hello world");
    doc.select(6, 11);
    type(u"you");  // the selection and what is typed over it: one edit
    EXPECT_EQ(doc.text(), u"hello you");
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.text(), u"hello world");
    EXPECT_EQ(doc.anchor(), 6u);
    EXPECT_EQ(doc.caret(), 11u);
    doc.type(u"!");
    EXPECT_FALSE(doc.can_redo());
    EXPECT_EQ(doc.text(), u"hello !");
}

TEST_F(DocumentTest, WhatTheProgramSetsOrAppendsIsNotRecordedAndStartsTheHistoryAfresh) {
    doc.set_text(u"page 1\r\n");
    caret_at(0);
    type(u"typed ");
    doc.append(u"page 2\r\n");
    EXPECT_FALSE(doc.can_undo());
    EXPECT_FALSE(doc.undo());
    EXPECT_EQ(doc.text(), u"typed page 1\r\npage 2\r\n");

    type(u"x");
    EXPECT_TRUE(doc.can_undo());
    doc.set_text(u"another");
    EXPECT_FALSE(doc.can_undo());
    EXPECT_EQ(doc.caret(), 0u);
    // The replaced text waits to be given back.
    EXPECT_TRUE(doc.has_retired());
    doc.release_retired();
    EXPECT_FALSE(doc.has_retired());
}

TEST_F(DocumentTest, TheCaretKeepsItsPlaceAroundTheProgramsAppend) {
    doc.set_text(u"ab");
    doc.select(0, 1);
    doc.append(u"cd");
    EXPECT_EQ(doc.anchor(), 0u);
    EXPECT_EQ(doc.caret(), 1u);
    EXPECT_EQ(doc.lines().count(), 1u);
}

TEST_F(DocumentTest, WordsAreTakenWithCtrlBackspaceAndCtrlDeleteAndLineEndsAreWords) {
    doc.set_text(u"one two three\r\nfour");
    caret_at(8);  // at "three"
    doc.backspace(textbox::Unit::word);
    EXPECT_EQ(doc.text(), u"one three\r\nfour");
    doc.delete_forward(textbox::Unit::word);
    EXPECT_EQ(doc.text(), u"one \r\nfour");
    doc.delete_forward(textbox::Unit::word);  // the line break
    EXPECT_EQ(doc.text(), u"one four");
    ASSERT_TRUE(doc.undo());
    ASSERT_TRUE(doc.undo());
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.text(), u"one two three\r\nfour");
}

TEST_F(DocumentTest, CtrlArrowsGoFromWordToWordAndOverLineEnds) {
    doc.set_text(u"ab cd\r\n\r\nef");
    std::vector<std::size_t> right{0};
    while (right.back() < doc.text().size()) {
        right.push_back(doc.next_word(right.back()));
    }
    EXPECT_EQ(right, (std::vector<std::size_t>{0, 3, 5, 7, 9, 11}));
    std::vector<std::size_t> left{doc.text().size()};
    while (left.back() > 0) {
        left.push_back(doc.previous_word(left.back()));
    }
    EXPECT_EQ(left, (std::vector<std::size_t>{11, 9, 7, 5, 3, 0}));
}

TEST_F(DocumentTest, ADoubleClickTakesTheWordUnderItWithItsSpaces) {
    doc.set_text(u"0000016| 7F 41 | .A~.  \r\n日本語");
    const auto word = [&](std::size_t at) {
        const auto [from, to] = doc.word_at(at);
        return doc.text().substr(from, to - from);
    };
    EXPECT_EQ(word(0), u"0000016| ");
    EXPECT_EQ(word(9), u"7F ");
    EXPECT_EQ(word(10), u"7F ");
    EXPECT_EQ(word(16), u"| ");
    EXPECT_EQ(word(17), u".A~.  ");
    EXPECT_EQ(word(23), u".A~.  ");  // the end of the line: the word before it
    EXPECT_EQ(word(26), u"本");
}

TEST_F(DocumentTest, ADropIsInsertedSelectedAndUndoneAsOneEdit) {
    doc.set_text(u"ab\r\ncd");
    doc.select(0, 1);
    doc.drop(3, u"XY");  // inside the CR LF: before it
    EXPECT_EQ(doc.text(), u"abXY\r\ncd");
    EXPECT_EQ(doc.selection_start(), 2u);
    EXPECT_EQ(doc.selection_end(), 4u);
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.text(), u"ab\r\ncd");
    EXPECT_EQ(doc.selection_end(), 1u);
}

class Recorder : public textbox::Observer {
  public:
    std::vector<textbox::Change> changes;
    int selections = 0;
    void text_changed(const textbox::Change& change) override { changes.push_back(change); }
    void selection_changed() override { ++selections; }
};

TEST_F(DocumentTest, AnObserverHearsOfEveryChangeOfTheTextAndTheSelection) {
    Recorder recorder;
    doc.add_observer(recorder);
    doc.set_text(u"abc");
    doc.append(u"def");
    caret_at(3);
    doc.type(u"X");
    doc.undo();
    doc.remove_observer(recorder);
    doc.type(u"unheard");
    ASSERT_EQ(recorder.changes.size(), 4u);
    EXPECT_EQ(recorder.changes[0].removed, 0u);
    EXPECT_EQ(recorder.changes[0].inserted, 3u);
    EXPECT_EQ(recorder.changes[1].at, 3u);
    EXPECT_EQ(recorder.changes[1].inserted, 3u);
    EXPECT_EQ(recorder.changes[2].at, 3u);
    EXPECT_EQ(recorder.changes[3].removed, 1u);
    // set_text, the move to 3, the caret behind X and back before it.
    EXPECT_EQ(recorder.selections, 4);
}

}  // namespace
