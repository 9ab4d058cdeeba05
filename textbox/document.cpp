#include "textbox/document.h"

#include <algorithm>

#include "textbox/words.h"

namespace textbox {
namespace {

bool is_high_surrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool is_low_surrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

}  // namespace

std::u16string_view Document::line_text(std::size_t line) const {
    const std::size_t start = lines_.start(line);
    return std::u16string_view(text_).substr(start, line_end(line) - start);
}

std::u16string_view Document::selected_text() const {
    return std::u16string_view(text_).substr(selection_start(),
                                             selection_end() - selection_start());
}

void Document::select(std::size_t anchor, std::size_t caret) {
    history_.close();
    set_selection(anchor, caret);
}

void Document::set_selection(std::size_t anchor, std::size_t caret) {
    anchor = std::min(anchor, text_.size());
    caret = std::min(caret, text_.size());
    if (anchor == anchor_ && caret == caret_) {
        return;
    }
    anchor_ = anchor;
    caret_ = caret;
    for (Observer* observer : observers_) {
        observer->selection_changed();
    }
}

void Document::remove_observer(Observer& observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer),
                     observers_.end());
}

// ---------------------------------------------------------------------------
// Positions.

std::size_t Document::previous_position(std::size_t index) const {
    index = std::min(index, text_.size());
    if (index == 0) {
        return 0;
    }
    std::size_t at = index - 1;
    if (at > 0 && ((text_[at] == u'\n' && text_[at - 1] == u'\r') ||
                   (is_low_surrogate(text_[at]) && is_high_surrogate(text_[at - 1])))) {
        --at;
    }
    return at;
}

std::size_t Document::next_position(std::size_t index) const {
    if (index >= text_.size()) {
        return text_.size();
    }
    std::size_t at = index + 1;
    if (at < text_.size() && ((text_[index] == u'\r' && text_[at] == u'\n') ||
                              (is_high_surrogate(text_[index]) && is_low_surrogate(text_[at])))) {
        ++at;
    }
    return at;
}

std::size_t Document::character_start(std::size_t index) const {
    index = std::min(index, text_.size());
    if (index > 0 && index < text_.size() &&
        ((text_[index - 1] == u'\r' && text_[index] == u'\n') ||
         (is_high_surrogate(text_[index - 1]) && is_low_surrogate(text_[index])))) {
        --index;
    }
    return index;
}

std::size_t Document::previous_word(std::size_t index) const {
    index = std::min(index, text_.size());
    const std::size_t line = lines_.line_of(index);
    const std::size_t start = lines_.start(line);
    if (index <= start) {
        return line > 0 ? line_end(line - 1) : 0;
    }
    const std::u16string_view characters = line_text(line);
    return start + textbox::previous_word(characters, std::min(index - start, characters.size()));
}

std::size_t Document::next_word(std::size_t index) const {
    index = std::min(index, text_.size());
    const std::size_t line = lines_.line_of(index);
    if (index >= line_end(line)) {
        return line + 1 < lines_.count() ? lines_.start(line + 1) : text_.size();
    }
    const std::size_t start = lines_.start(line);
    return start + textbox::next_word(line_text(line), index - start);
}

std::pair<std::size_t, std::size_t> Document::word_at(std::size_t index) const {
    index = std::min(index, text_.size());
    const std::size_t line = lines_.line_of(index);
    const std::size_t start = lines_.start(line);
    const std::u16string_view characters = line_text(line);
    if (characters.empty()) {
        return {start, start};
    }
    std::size_t at = std::min(index - start, characters.size());
    if (at == characters.size()) {
        at = previous_position(start + at) - start;
    }
    return {start + textbox::previous_word(characters, at + 1),
            start + textbox::next_word(characters, at)};
}

// ---------------------------------------------------------------------------
// Changes.

void Document::replace(std::size_t from, std::size_t to, std::u16string_view text) {
    from = std::min(from, text_.size());
    to = std::clamp(to, from, text_.size());
    const std::u16string removed = text_.substr(from, to - from);
    text_.replace(from, to - from, text);
    try {
        lines_.replace(text_, from, to - from, text.size(), measure_);
    } catch (...) {
        text_.replace(from, text.size(), removed);  // shorter than before: no allocation
        throw;
    }
    const auto keep = [&](std::size_t index) {
        return index <= from ? index : index >= to ? index - (to - from) + text.size() : from;
    };
    const std::size_t anchor = keep(anchor_);
    const std::size_t caret = keep(caret_);
    const Change change{from, to - from, text.size()};
    for (Observer* observer : observers_) {
        observer->text_changed(change);
    }
    set_selection(anchor, caret);
}

void Document::set_text(std::u16string_view text) {
    std::u16string fresh(text);
    LineIndex lines(fresh, measure_);
    retired_.reserve(retired_.size() + 1);
    // Nothing below allocates.
    const Change change{0, text_.size(), fresh.size()};
    retired_.push_back({std::move(text_), std::move(lines_), std::move(history_)});
    text_ = std::move(fresh);
    lines_ = std::move(lines);
    history_ = History();
    caret_ = anchor_ = 0;
    for (Observer* observer : observers_) {
        observer->text_changed(change);
    }
    for (Observer* observer : observers_) {
        observer->selection_changed();
    }
}

void Document::append(std::u16string_view text) {
    replace(text_.size(), text_.size(), text);
    history_.clear();
}

void Document::remeasure() {
    lines_ = LineIndex(text_, measure_);
}

// ---------------------------------------------------------------------------
// The user's edits.

void Document::edit(std::size_t from, std::size_t to, std::u16string_view text, Edit::Kind kind) {
    from = std::min(from, text_.size());
    to = std::clamp(to, from, text_.size());
    Edit done{kind, from, text_.substr(from, to - from), std::u16string(text), anchor_, caret_};
    replace(from, to, text);
    set_selection(from + text.size(), from + text.size());
    try {
        history_.record(std::move(done));
    } catch (...) {
        history_.clear();  // out of memory: the edit stays, its undo is lost
    }
}

void Document::insert(std::u16string_view text, Edit::Kind kind) {
    if (!text.empty() || has_selection()) {
        edit(selection_start(), selection_end(), text, kind);
    }
}

void Document::type(std::u16string_view text) {
    insert(text, Edit::Kind::typing);
}

void Document::backspace(Unit unit) {
    if (has_selection()) {
        delete_selection();
    } else if (caret_ > 0) {
        const bool one = unit == Unit::character;
        edit(one ? previous_position(caret_) : previous_word(caret_), caret_, u"",
             one ? Edit::Kind::backspace : Edit::Kind::other);
    }
}

void Document::delete_forward(Unit unit) {
    if (has_selection()) {
        delete_selection();
    } else if (caret_ < text_.size()) {
        const bool one = unit == Unit::character;
        edit(caret_, one ? next_position(caret_) : next_word(caret_), u"",
             one ? Edit::Kind::delete_forward : Edit::Kind::other);
    }
}

void Document::delete_selection() {
    if (has_selection()) {
        edit(selection_start(), selection_end(), u"", Edit::Kind::other);
    }
}

void Document::drop(std::size_t index, std::u16string_view text) {
    if (text.empty()) {
        return;
    }
    index = character_start(index);
    Edit done{Edit::Kind::other, index, {}, std::u16string(text), anchor_, caret_};
    replace(index, index, text);
    set_selection(index, index + text.size());
    try {
        history_.record(std::move(done));
    } catch (...) {
        history_.clear();
    }
}

bool Document::undo() {
    if (!history_.can_undo()) {
        return false;
    }
    const Edit& last = history_.to_undo();
    replace(last.at, last.at + last.inserted.size(), last.removed);
    set_selection(last.anchor_before, last.caret_before);
    history_.undone();
    return true;
}

bool Document::redo() {
    if (!history_.can_redo()) {
        return false;
    }
    const Edit& next = history_.to_redo();
    replace(next.at, next.at + next.removed.size(), next.inserted);
    set_selection(next.at + next.inserted.size(), next.at + next.inserted.size());
    history_.redone();
    return true;
}

}  // namespace textbox
