// The listing view, Text2: a multi-line text box with both scroll bars and no
// line wrapping, in which the user may also type.
//
// A view of its own rather than the system's EDIT control, whose cost per
// appended page grows with the text it holds (it walks its lines from the
// first at every change and every paint). Its text, with the start of every
// line, the caret, the selection and the undo of the user's edits, is a
// textbox::Document (textbox/document.h), which appending a page costs what
// the page holds; this window paints what it shows and takes the keyboard,
// the mouse and the input method. Its text reads back exactly as it was
// set, appended and typed (a CR LF, a lone CR and a lone LF each end a line
// on the screen and stay in the text as they came; a line the user breaks
// ends in CR LF).
//
// Screen readers read it through UI Automation (win32/text_provider.h): the
// view is the provider's TextSource, and tells it of every change of the
// text and of the selection that the document reports, whoever made it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "app/accessibility.h"
#include "app/window.h"
#include "textbox/document.h"
#include "textbox/line_index.h"
#include "win32/input_method.h"
#include "win32/text_provider.h"

namespace win32 {

class TextDrop;

// Measures lines in the view's font, in pixels.
class LineMeasure : public textbox::LineMeasure {
  public:
    LineMeasure();
    ~LineMeasure();
    LineMeasure(const LineMeasure&) = delete;
    LineMeasure& operator=(const LineMeasure&) = delete;

    // Takes `font` (null: the system's fixed-pitch font), which the caller
    // keeps alive while it is used.
    void set_font(HFONT font);
    int width(std::u16string_view line) const override;
    int line_height() const { return line_height_; }
    int char_width() const { return char_width_; }
    // A device context with the font, to measure in.
    HDC dc() const { return dc_; }

  private:
    HDC dc_ = nullptr;
    HGDIOBJ old_font_ = nullptr;
    int line_height_ = 16;
    int char_width_ = 8;
    bool fixed_ascii_ = false;  // every ASCII character as wide as char_width_
};

class ListingView : public TextSource, private textbox::Observer {
  public:
    // Creates the view as a child window of `parent`, with the control id `id`.
    ListingView(HWND parent, int id);
    ~ListingView();
    ListingView(const ListingView&) = delete;
    ListingView& operator=(const ListingView&) = delete;

    HWND hwnd() const override { return hwnd_; }

    // The font to draw in; the caller keeps it alive while the view uses it.
    void set_font(HFONT font);

    // The text, its lines, the caret and the selection.
    textbox::Document& document() { return doc_; }
    const textbox::Document& document() const { return doc_; }
    const std::u16string& text() const override { return doc_.text(); }
    // Replaces the whole text; the caret goes to its start. The old text's
    // memory is given back a moment later, once the window is idle.
    void set_text(std::u16string_view text);
    // Adds `text` at the end, at a cost in proportion to `text`. When it
    // fails (std::bad_alloc), the text is as it was and the failure passes on.
    void append(std::u16string_view text);
    // Hands the text to `piece` in pieces that split no surrogate pair.
    bool write(const app::TextPiece& piece) const;

    // The caret.
    std::size_t caret() const override { return doc_.caret(); }
    // Puts the caret at `index`, selects nothing, and brings it into view.
    void set_caret(std::size_t index);

    // What the screen shows: the lines, the first one shown, how many fit,
    // how high each is.
    std::size_t line_count() const override { return doc_.lines().count(); }
    std::size_t top_line() const override { return top_; }
    std::size_t visible_lines() const override;
    int line_height() const { return measure_.line_height(); }
    // Where the character at `index` starts in the client area (the top
    // of its line), and the place between characters nearest to `point`.
    POINT position_of(std::size_t index) const;
    // With `nearest` false, the place before the character under `point`.
    std::size_t index_at(POINT point, bool nearest = true) const;

    // What UI Automation reads of the view (screen readers).
    TextAutomation& automation() { return automation_; }

  private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

    // What the document says changed.
    void text_changed(const textbox::Change& change) override;
    void selection_changed() override;

    // The rest of what UI Automation reads and asks.
    std::size_t line_start(std::size_t line) const override { return doc_.lines().start(line); }
    std::size_t line_of(std::size_t index) const override { return doc_.lines().line_of(index); }
    std::size_t line_end(std::size_t line) const override { return doc_.line_end(line); }
    std::size_t previous_position(std::size_t index) const override {
        return doc_.previous_position(index);
    }
    std::size_t next_position(std::size_t index) const override {
        return doc_.next_position(index);
    }
    std::size_t anchor() const override { return doc_.anchor(); }
    bool has_focus() const override { return focused_; }
    void select(std::size_t anchor, std::size_t caret) override;
    RECT character_box(std::size_t from, std::size_t to) const override;
    std::size_t position_at(POINT point) const override { return index_at(point); }

    // The width in pixels of the characters [from, to) of one line.
    int width_of(std::size_t from, std::size_t to) const;
    int x_of(std::size_t index) const;
    std::size_t position_in_line(std::size_t line, int x, bool nearest = true) const;
    void move_caret(std::size_t index, bool extend, bool keep_x = false);

    // Editing, as the user does it.
    void copy() const;
    void cut();
    void paste();
    // The text box's menu, at `at` on the screen or, at (-1, -1), under the
    // caret; then what was chosen.
    void show_menu(POINT at);
    void on_key(WPARAM key);
    void on_char(wchar_t c);

    // The input method: what it composes, drawn at the caret, and what it
    // asks (WM_IME_REQUEST).
    void on_composition(LPARAM what);
    LRESULT on_input_method_request(WPARAM request, LPARAM data);

    // The mouse: a drag that selects, and the wheels.
    void start_drag(LPARAM at);
    void drag_to(LPARAM at);
    void keep_dragging();
    void end_drag();
    void wheel(int delta);
    void wheel_sideways(int delta);  // to the right for more than 0

    // The screen: the scroll bars, the first line shown, the caret.
    void scroll_to(long long top, long long x);
    void bring_into_view(std::size_t index) override;
    // Marks the scroll bars to be set with the next paint: a press that
    // appends and scrolls draws each bar once.
    void update_scroll_bars() { bars_stale_ = true; }
    void set_scroll_bars();
    // Paints the view anew, once the window reads its messages.
    void redraw();
    void create_caret();
    void update_caret();
    void paint(HDC dc, const RECT& area);
    int client_width() const;
    int client_height() const;

    HWND hwnd_ = nullptr;
    HFONT font_ = nullptr;
    LineMeasure measure_;
    textbox::Document doc_{measure_};

    std::size_t top_ = 0;  // the first line shown
    int x_offset_ = 0;     // how far the lines are scrolled to the left, in pixels
    int wanted_x_ = -1;    // where up and down keep the caret
    bool keep_wanted_x_ = false;
    bool focused_ = false;
    bool dragging_ = false;
    POINT drag_point_{};         // where the mouse was last in the drag
    int wheel_ = 0;              // wheel movement not yet scrolled
    int sideways_ = 0;           // and sideways
    SCROLLINFO bars_[2]{};       // the scroll bars as last set, SB_HORZ and SB_VERT
    bool bars_stale_ = true;     // update_scroll_bars() since they were set
    bool redraw_asked_ = false;  // redraw() since the last paint
    std::unique_ptr<TextDrop> drop_;
    Composition composition_;  // what the input method composes

    TextAutomation automation_{*this, app::accessible::Text2};
};

}  // namespace win32
