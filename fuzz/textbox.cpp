// Fuzz target: the Win32 listing view's text (textbox/), edited at random as
// the program and the user edit it. After every step the lines that the
// document keeps up to date are those of a fresh scan of its text, the caret
// and the selection lie inside the text, an undo is taken back by a redo,
// and the moves by words go the way they say.
//
// Input: a list of steps, each a byte that chooses it (its value modulo the
// number of steps) and the bytes it reads: positions as two bytes (modulo
// the text's length + 1), texts as a length byte (modulo 16) and that many
// bytes, each choosing a character from a small alphabet of line breaks,
// spaces, punctuation, kana and halves of surrogate pairs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/textbox/test_measure.h"
#include "textbox/document.h"
#include "textbox/line_index.h"
#include "textbox/words.h"

namespace {

using Measure = TestMeasure;

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::size_t position(std::size_t length) {
        const std::size_t value = byte() * 256u + byte();
        return value % (length + 1);
    }
    std::u16string text() {
        static constexpr char16_t alphabet[] = {u'a',   u'b',   u' ',   u'\r',  u'\n',  u'-',
                                                u'\\',  u'1',   0x65E5, 0x3001, 0x300C, 0x30C3,
                                                0xD840, 0xDC0B, u'\t',  0x3000};
        std::u16string text(byte() % 16, u'\0');
        for (char16_t& c : text) {
            c = alphabet[byte() % std::size(alphabet)];
        }
        return text;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void check_document(const textbox::Document& doc, const Measure& measure) {
    const std::u16string& text = doc.text();
    check(doc.lines() == textbox::LineIndex(text, measure));
    check(doc.caret() <= text.size() && doc.anchor() <= text.size());
}

void check_words(const textbox::Document& doc, std::size_t index) {
    const std::size_t size = doc.text().size();
    const std::size_t next = doc.next_word(index);
    const std::size_t previous = doc.previous_word(index);
    check(next <= size && (next > index || index == size));
    check(previous < index || index == 0);
    const auto [from, to] = doc.word_at(index);
    check(from <= to && to <= size);
    const std::size_t line = doc.lines().line_of(index);
    const std::u16string_view characters = doc.line_text(line);
    for (std::size_t i = 1; i < characters.size(); ++i) {
        const char16_t c = characters[i];
        if (c >= 0xDC00 && c < 0xE000 && characters[i - 1] >= 0xD800 &&
            characters[i - 1] < 0xDC00) {
            check(!textbox::starts_word(characters, i));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Measure measure;
    textbox::Document doc(measure);
    Input in(data, size);
    std::u16string written;  // by set_text() and append()
    const auto unit = [&] {
        return in.byte() % 2 == 0 ? textbox::Unit::character : textbox::Unit::word;
    };
    for (int steps = 0; !in.done() && steps < 200; ++steps) {
        const std::size_t length = doc.text().size();
        switch (in.byte() % 14) {
            case 0:
                doc.set_text(in.text());
                check(!doc.can_undo() && doc.caret() == 0);
                written = doc.text();
                break;
            case 1: {
                const std::u16string text = in.text();
                written = doc.text() + text;
                doc.append(text);
                check(doc.text() == written && !doc.can_undo());
                break;
            }
            case 2: {
                const std::size_t anchor = in.position(length);
                doc.select(anchor, in.position(length));
                break;
            }
            case 3:
                doc.type(in.text());
                break;
            case 4:
                doc.line_break();
                break;
            case 5:
                doc.paste(in.text());
                break;
            case 6:
                doc.backspace(unit());
                break;
            case 7:
                doc.delete_forward(unit());
                break;
            case 8:
                doc.delete_selection();
                break;
            case 9: {
                const std::size_t at = in.position(length);
                doc.drop(at, in.text());
                break;
            }
            case 10:
                if (doc.can_undo()) {
                    const std::u16string before = doc.text();
                    check(doc.undo());
                    check_document(doc, measure);
                    check(doc.can_redo() && doc.redo());
                    check(doc.text() == before);
                    check(doc.undo());
                } else {
                    check(!doc.undo());
                }
                break;
            case 11:
                if (doc.can_redo()) {
                    const std::u16string before = doc.text();
                    check(doc.redo());
                    check_document(doc, measure);
                    check(doc.undo() && doc.text() == before);
                    check(doc.redo());
                } else {
                    check(!doc.redo());
                }
                break;
            case 12:
                check_words(doc, in.position(length));
                break;
            default:
                doc.remeasure();
                break;
        }
        check_document(doc, measure);
    }
    // Everything the user did, taken back, gives the text that the program
    // last wrote; made again, the text with every edit in it.
    while (doc.redo()) {
        check_document(doc, measure);
    }
    const std::u16string edited = doc.text();
    while (doc.undo()) {
        check_document(doc, measure);
    }
    check(doc.text() == written);
    while (doc.redo()) {
    }
    check(doc.text() == edited);
    return 0;
}
