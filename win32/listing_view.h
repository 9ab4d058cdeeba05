// The listing view, Text2: a multi-line text box with both scroll bars and no
// line wrapping, in which the user may also type.
//
// A view of its own rather than the system's EDIT control, whose cost per
// appended page grows with the text it holds (it walks its lines from the
// first at every change and every paint): this one keeps the start of every
// line, so that appending a page costs what the page holds, and painting
// what the view shows. Its text reads back exactly as it was set, appended
// and typed: a CR LF, a lone CR and a lone LF each end a line on the screen
// and stay in the text as they came. A line the user breaks ends in CR LF.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/accessibility.h"
#include "app/window.h"
#include "win32/text_provider.h"

namespace win32 {

class ListingView : public TextSource {
  public:
    // Creates the view as a child window of `parent`, with the control id `id`.
    ListingView(HWND parent, int id);
    ~ListingView();
    ListingView(const ListingView&) = delete;
    ListingView& operator=(const ListingView&) = delete;

    HWND hwnd() const override { return hwnd_; }

    // The font to draw in; the caller keeps it alive while the view uses it.
    void set_font(HFONT font);

    const std::u16string& text() const override { return text_; }
    // Replaces the whole text; the caret goes to its start. The old text's
    // memory is given back a moment later, once the window is idle.
    void set_text(std::u16string_view text);
    // Adds `text` at the end, at a cost in proportion to `text`. When it
    // fails (std::bad_alloc), the text is as it was and the failure passes on.
    void append(std::u16string_view text);
    // Replaces the characters [from, to) with `text`, as typing does.
    void replace(std::size_t from, std::size_t to, std::u16string_view text);
    // Hands the text to `piece` in pieces that split no surrogate pair.
    bool write(const app::TextPiece& piece) const;

    // The caret.
    std::size_t caret() const override { return caret_; }
    // Puts the caret at `index`, selects nothing, and brings it into view.
    void set_caret(std::size_t index);

    // What the screen shows: the lines, the first one shown, how many fit.
    std::size_t line_count() const override { return starts_.size(); }
    std::size_t top_line() const override { return top_; }
    std::size_t visible_lines() const override;

    // What UI Automation reads of the view (screen readers).
    TextAutomation& automation() { return automation_; }

  private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

    // Lines: the line that holds `index`, and where a line's characters end
    // (before its line break).
    std::size_t line_of(std::size_t index) const override;
    std::size_t line_end(std::size_t line) const override;
    // Finds the lines of the text from `first`, the start of a line, up to
    // `end` (the start of a line, or the text's end), with their widths.
    void scan_lines(std::size_t first, std::size_t end, std::vector<std::size_t>& starts,
                    std::vector<int>& widths) const;
    // The width in pixels of the characters [from, to) of one line.
    int width_of(HDC dc, std::size_t from, std::size_t to) const;
    void measure_font();

    // The caret's moves: a CR LF and a surrogate pair count as one.
    std::size_t previous_position(std::size_t index) const override;
    std::size_t next_position(std::size_t index) const override;
    std::size_t position_in_line(std::size_t line, int x) const;
    std::size_t position_at(int x, int y) const;
    int x_of(std::size_t index) const;
    void move_caret(std::size_t index, bool extend, bool keep_x = false);

    // The rest of what UI Automation reads and asks.
    std::size_t line_start(std::size_t line) const override { return starts_[line]; }
    std::size_t anchor() const override { return anchor_; }
    bool has_focus() const override { return focused_; }
    void select(std::size_t anchor, std::size_t caret) override;
    RECT character_box(std::size_t from, std::size_t to) const override;
    std::size_t position_at(POINT point) const override { return position_at(point.x, point.y); }

    // Editing, as the user does it.
    void type(std::u16string_view text);
    void delete_selection();
    void copy() const;
    void paste();
    void on_key(WPARAM key);
    void on_char(wchar_t c);

    // The screen: the scroll bars, the first line shown, the caret.
    void scroll_to(long long top, long long x);
    void bring_into_view(std::size_t index) override;
    // Marks the scroll bars to be set with the next paint: a press that
    // appends and scrolls draws each bar once.
    void update_scroll_bars() { bars_stale_ = true; }
    void set_scroll_bars();
    // Paints the view anew, once the window reads its messages.
    void redraw() const;
    void update_caret();
    void paint();
    int client_width() const;
    int client_height() const;

    HWND hwnd_ = nullptr;
    HFONT font_ = nullptr;

    std::u16string text_;
    std::vector<std::size_t> starts_{0};  // where each line starts
    std::vector<int> widths_{0};          // each line's width in pixels
    int max_width_ = 0;

    int line_height_ = 16;
    int char_width_ = 8;
    bool fixed_ascii_ = false;  // every ASCII character as wide as char_width_

    std::size_t top_ = 0;  // the first line shown
    int x_offset_ = 0;     // how far the lines are scrolled to the left, in pixels
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    int wanted_x_ = -1;  // where up and down keep the caret
    bool focused_ = false;
    bool dragging_ = false;
    int wheel_ = 0;           // wheel movement not yet scrolled
    SCROLLINFO bars_[2]{};    // the scroll bars as last set, SB_HORZ and SB_VERT
    bool bars_stale_ = true;  // update_scroll_bars() since they were set

    // Texts that set_text() replaced, and their lines, until they are freed.
    struct Retired {
        std::u16string text;
        std::vector<std::size_t> starts;
        std::vector<int> widths;
    };
    std::vector<Retired> retired_;

    TextAutomation automation_{*this, app::accessible::Text2};
};

}  // namespace win32
