// The user's edits, for undo and redo: what each took out and put in, and
// where the caret and the selection stood before it.
//
// Characters typed one after another are one edit, and so are the
// characters that Backspace or Delete takes one after another, as a text box
// takes them back; any other edit (a line break, a paste, a cut, a drop, a
// word removed), and anything that moves the caret in between, starts
// another.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace textbox {

struct Edit {
    enum class Kind { typing, backspace, delete_forward, other };

    Kind kind = Kind::other;
    std::size_t at = 0;  // where it took `removed` out and put `inserted` in
    std::u16string removed;
    std::u16string inserted;
    // The selection before the edit: the anchor and the caret.
    std::size_t anchor_before = 0;
    std::size_t caret_before = 0;
};

class History {
  public:
    bool can_undo() const { return done_ > 0; }
    bool can_redo() const { return done_ < edits_.size(); }

    // Records `edit`, which was just made: it joins the last edit where the
    // two are one, and the edits that were undone are gone.
    void record(Edit edit);
    // The next edit joins no earlier one.
    void close() { open_ = false; }
    // Forgets every edit.
    void clear();

    // The edit to take back (can_undo()) and the one to make again
    // (can_redo()), and the step that says it was.
    const Edit& to_undo() const { return edits_[done_ - 1]; }
    const Edit& to_redo() const { return edits_[done_]; }
    void undone();
    void redone();

  private:
    std::vector<Edit> edits_;
    std::size_t done_ = 0;  // the edits before this one are in the text
    bool open_ = false;     // the last edit may take the next one in
};

}  // namespace textbox
