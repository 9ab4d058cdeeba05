// Where each line of a text starts and how wide it is, kept up to date as
// the text changes at a cost in proportion to the change rather than to the
// text: appending a page to a listing of any length scans the page alone.
//
// A CR LF, a lone CR and a lone LF each end a line. A text that ends in a
// line break has an empty last line after it; an empty text has one empty
// line.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace textbox {

// The width of a line's characters (without its line break), in whatever
// unit the view that shows them draws in.
class LineMeasure {
  public:
    virtual int width(std::u16string_view line) const = 0;

  protected:
    ~LineMeasure() = default;
};

class LineIndex {
  public:
    // The lines of an empty text.
    LineIndex() = default;
    // Scans `text` afresh.
    LineIndex(std::u16string_view text, const LineMeasure& measure);

    std::size_t count() const { return starts_.size(); }
    std::size_t start(std::size_t line) const { return starts_[line]; }
    // Where the characters of `line` end, before its line break.
    std::size_t end(std::u16string_view text, std::size_t line) const;
    int width(std::size_t line) const { return widths_[line]; }
    // The width of the widest line.
    int max_width() const { return max_width_; }
    // The line that holds `index` (the line that a line break ends holds it).
    std::size_t line_of(std::size_t index) const;

    // Brings the lines up to date with `text`, in which the characters
    // [from, from + removed) of the text that these lines were made for have
    // given way to `inserted` characters. Either the lines are up to date,
    // or the function throws (std::bad_alloc) and they are as they were.
    void replace(std::u16string_view text, std::size_t from, std::size_t removed,
                 std::size_t inserted, const LineMeasure& measure);

    bool operator==(const LineIndex&) const = default;

  private:
    std::vector<std::size_t> starts_{0};
    std::vector<int> widths_{0};
    int max_width_ = 0;
};

}  // namespace textbox
