#include "textbox/history.h"

#include <utility>

namespace textbox {
namespace {

// Whether `next`, made right after `last`, belongs to it: more characters
// typed behind the ones typed, or taken away before (Backspace) or at
// (Delete) the place the last ones went.
bool joins(const Edit& last, const Edit& next) {
    if (last.kind != next.kind) {
        return false;
    }
    switch (next.kind) {
        case Edit::Kind::typing:
            return next.removed.empty() && next.at == last.at + last.inserted.size();
        case Edit::Kind::backspace:
            return next.inserted.empty() && last.inserted.empty() &&
                   next.at + next.removed.size() == last.at;
        case Edit::Kind::delete_forward:
            return next.inserted.empty() && last.inserted.empty() && next.at == last.at;
        default:
            return false;
    }
}

}  // namespace

void History::record(Edit edit) {
    // The place for the edit first: once it is in, nothing can fail.
    if (!(open_ && done_ == edits_.size() && done_ > 0 && joins(edits_.back(), edit))) {
        edits_.reserve(done_ + 1);
        edits_.resize(done_);
        edits_.push_back(std::move(edit));
        done_ = edits_.size();
        open_ = true;
        return;
    }
    Edit& last = edits_.back();
    switch (edit.kind) {
        case Edit::Kind::typing:
            last.inserted += edit.inserted;
            break;
        case Edit::Kind::backspace:
            last.removed.insert(0, edit.removed);
            last.at = edit.at;
            break;
        default:
            last.removed += edit.removed;
            break;
    }
}

void History::clear() {
    edits_.clear();
    done_ = 0;
    open_ = false;
}

void History::undone() {
    --done_;
    open_ = false;
}

void History::redone() {
    ++done_;
    open_ = false;
}

}  // namespace textbox
