#include "textbox/line_index.h"

#include <algorithm>

namespace textbox {
namespace {

bool is_break(char16_t c) {
    return c == u'\r' || c == u'\n';
}

// Finds the lines of `text` from `first`, the start of a line, up to `end`,
// the start of a line that is kept, or with `to_the_end` the text's end, with
// their widths.
void scan(std::u16string_view text, std::size_t first, std::size_t end, bool to_the_end,
          const LineMeasure& measure, std::vector<std::size_t>& starts, std::vector<int>& widths) {
    std::size_t start = first;
    for (;;) {
        std::size_t stop = start;
        while (stop < end && !is_break(text[stop])) {
            ++stop;
        }
        starts.push_back(start);
        widths.push_back(measure.width(text.substr(start, stop - start)));
        if (stop >= end) {
            break;
        }
        std::size_t next = stop + 1;
        if (text[stop] == u'\r' && next < text.size() && text[next] == u'\n') {
            ++next;
        }
        if (next >= end) {
            if (to_the_end) {
                starts.push_back(next);  // the empty line after the last break
                widths.push_back(0);
            }
            break;
        }
        start = next;
    }
}

}  // namespace

LineIndex::LineIndex(std::u16string_view text, const LineMeasure& measure) {
    starts_.clear();
    widths_.clear();
    scan(text, 0, text.size(), true, measure, starts_, widths_);
    max_width_ = *std::max_element(widths_.begin(), widths_.end());
}

std::size_t LineIndex::end(std::u16string_view text, std::size_t line) const {
    if (line + 1 >= starts_.size()) {
        return text.size();
    }
    std::size_t end = starts_[line + 1];
    if (text[end - 1] == u'\n') {
        --end;
        if (end > starts_[line] && text[end - 1] == u'\r') {
            --end;
        }
    } else {
        --end;  // a lone CR
    }
    return end;
}

std::size_t LineIndex::line_of(std::size_t index) const {
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), index) -
                                    starts_.begin()) -
           1;
}

void LineIndex::replace(std::u16string_view text, std::size_t from, std::size_t removed,
                        std::size_t inserted, const LineMeasure& measure) {
    const std::size_t to = from + removed;
    // The lines from the one that holds the change (or the line before, when
    // the change starts a line after a lone CR, which an LF may join) to the
    // first line that starts past it with one character to spare (an LF
    // after a CR that went) are scanned again; the lines after them are
    // only moved. The characters before `from` are as they were.
    std::size_t first_line = line_of(from);
    if (first_line > 0 && from == starts_[first_line] && text[from - 1] == u'\r') {
        --first_line;
    }
    const std::size_t rest = static_cast<std::size_t>(
        std::upper_bound(starts_.begin(), starts_.end(), to + 1) - starts_.begin());
    const auto moved = [&](std::size_t index) { return index - removed + inserted; };
    std::vector<std::size_t> starts;
    std::vector<int> widths;
    const bool to_the_end = rest == starts_.size();
    scan(text, starts_[first_line], to_the_end ? text.size() : moved(starts_[rest]), to_the_end,
         measure, starts, widths);
    const auto at = [first_line](auto& lines) {
        return lines.begin() + static_cast<std::ptrdiff_t>(first_line);
    };
    const auto count = static_cast<std::ptrdiff_t>(rest - first_line);
    const bool widest_went =
        std::find(at(widths_), at(widths_) + count, max_width_) != at(widths_) + count;
    // Room for the new lines, growing by half again at least, so that
    // pages appended one after another do not copy the index each time.
    const auto make_room = [](auto& lines, std::size_t more) {
        if (lines.size() + more > lines.capacity()) {
            lines.reserve(std::max(lines.size() + more, lines.capacity() + lines.capacity() / 2));
        }
    };
    make_room(starts_, starts.size());
    make_room(widths_, widths.size());
    // Nothing below allocates: the lines cannot be left half changed.
    for (std::size_t i = rest; i < starts_.size(); ++i) {
        starts_[i] = moved(starts_[i]);
    }
    starts_.erase(at(starts_), at(starts_) + count);
    starts_.insert(at(starts_), starts.begin(), starts.end());
    widths_.erase(at(widths_), at(widths_) + count);
    widths_.insert(at(widths_), widths.begin(), widths.end());
    if (widest_went) {
        max_width_ = *std::max_element(widths_.begin(), widths_.end());
    } else {
        max_width_ = std::max(max_width_, *std::max_element(widths.begin(), widths.end()));
    }
}

}  // namespace textbox
