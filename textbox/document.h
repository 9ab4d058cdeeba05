// The text of a multi-line text box, without its window: the characters,
// their lines, the caret and the selection, the edits the user makes and
// their undo.
//
// The text reads back exactly as it was set, appended and typed: a CR LF, a
// lone CR and a lone LF each end a line and stay in the text as they came; a
// line the user breaks ends in CR LF. The caret moves over a CR LF and over
// a surrogate pair as over one character.
//
// Two writers change the text. The program sets it and appends to it
// (set_text(), append()): that is recorded nowhere and starts the history
// afresh, so that undo never takes back what the program wrote. The user's
// edits (typing, a line break, Backspace and Delete, a word removed, a cut,
// a paste, a drop) go into the history, and undo() and redo() take them back
// and make them again.
//
// Whoever shows the text or reads it to assistive technology may watch it:
// an Observer hears of every change to the text and to the selection, after
// it was made, and changes nothing from there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textbox/history.h"
#include "textbox/line_index.h"

namespace textbox {

// What a change did to the text: from `at`, `removed` characters gave way
// to `inserted` ones.
struct Change {
    std::size_t at = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
};

class Observer {
  public:
    virtual void text_changed(const Change& change) = 0;
    virtual void selection_changed() = 0;

  protected:
    ~Observer() = default;
};

// How much Backspace and Delete take: a character, or up to the start of a
// word (Ctrl).
enum class Unit { character, word };

class Document {
  public:
    // `measure` gives the lines' widths; it outlives the document.
    explicit Document(const LineMeasure& measure) : measure_(measure) {}
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const std::u16string& text() const { return text_; }
    const LineIndex& lines() const { return lines_; }
    // Where the characters of `line` end, before its line break.
    std::size_t line_end(std::size_t line) const { return lines_.end(text_, line); }
    // The characters of `line`, without its line break.
    std::u16string_view line_text(std::size_t line) const;

    // The selection runs from the anchor to the caret; it is empty when the
    // two are one.
    std::size_t caret() const { return caret_; }
    std::size_t anchor() const { return anchor_; }
    std::size_t selection_start() const { return std::min(caret_, anchor_); }
    std::size_t selection_end() const { return std::max(caret_, anchor_); }
    bool has_selection() const { return caret_ != anchor_; }
    std::u16string_view selected_text() const;
    // Selects from `anchor` to `caret`, both held to the text. A move of the
    // user's: the next edit starts an edit of its own.
    void select(std::size_t anchor, std::size_t caret);
    // Puts the caret at `index`; with `extend`, the anchor stays.
    void move_caret(std::size_t index, bool extend) { select(extend ? anchor_ : index, index); }
    void select_all() { select(0, text_.size()); }

    // Where the caret goes from `index` with ← and →, a CR LF and a
    // surrogate pair being one; and with Ctrl+← and Ctrl+→ (the start of a
    // line's first word goes to the end of the line before it, the end of
    // a line to the start of the next).
    std::size_t previous_position(std::size_t index) const;
    std::size_t next_position(std::size_t index) const;
    std::size_t previous_word(std::size_t index) const;
    std::size_t next_word(std::size_t index) const;
    // The word that holds the character at `index` (the one before it at
    // the end of a line), its spaces after it included.
    std::pair<std::size_t, std::size_t> word_at(std::size_t index) const;

    // The program's writing. set_text() puts the caret at the start;
    // append() adds at the end at a cost in proportion to `text`. Either
    // starts the history afresh. When one fails (std::bad_alloc), the text
    // is as it was and the failure passes on.
    void set_text(std::u16string_view text);
    void append(std::u16string_view text);
    // Measures every line again (the font changed).
    void remeasure();
    // The text, its lines and its history that set_text() replaced are
    // kept until release_retired(): giving back a long listing's memory
    // takes a while, which the caller may do once the new text is shown.
    bool has_retired() const { return !retired_.empty(); }
    void release_retired() { retired_.clear(); }

    // The user's edits, each recorded for undo. Typing and a paste (or what
    // an input method composed) replace the selection; typing merges with
    // the typing right before it.
    void type(std::u16string_view text);
    void line_break() { insert(u"\r\n", Edit::Kind::other); }
    void paste(std::u16string_view text) { insert(text, Edit::Kind::other); }
    // Backspace and Delete: the selection, else a character or a word
    // before or after the caret.
    void backspace(Unit unit);
    void delete_forward(Unit unit);
    // The selection, taken out (a cut, the Delete command).
    void delete_selection();
    // Puts `text` in at `index` (at the start of the character there) and
    // selects it; what was selected before stays in the text.
    void drop(std::size_t index, std::u16string_view text);

    bool can_undo() const { return history_.can_undo(); }
    bool can_redo() const { return history_.can_redo(); }
    // Takes back the last edit, and the selection as it was before it; makes
    // the last edit taken back again, the caret behind it. False when there
    // was none.
    bool undo();
    bool redo();

    void add_observer(Observer& observer) { observers_.push_back(&observer); }
    void remove_observer(Observer& observer);

  private:
    // Replaces [from, to) with `text`; the caret and the anchor keep their
    // places around it (inside it, they go to `from`). Throws, changing
    // nothing, when it fails.
    void replace(std::size_t from, std::size_t to, std::u16string_view text);
    // A user's edit of [from, to) with `text`, then the caret behind it.
    void edit(std::size_t from, std::size_t to, std::u16string_view text, Edit::Kind kind);
    void insert(std::u16string_view text, Edit::Kind kind);
    // Sets the selection and tells the observers, if it changed.
    void set_selection(std::size_t anchor, std::size_t caret);
    // The start of the character at or before `index`.
    std::size_t character_start(std::size_t index) const;

    const LineMeasure& measure_;
    std::u16string text_;
    LineIndex lines_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    History history_;
    std::vector<Observer*> observers_;

    struct Retired {
        std::u16string text;
        LineIndex lines;
        History history;
    };
    std::vector<Retired> retired_;
};

}  // namespace textbox
