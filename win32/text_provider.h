// A text view as UI Automation (Narrator, NVDA, JAWS) sees it: an edit
// control with the Text pattern, named and described from
// app/accessibility.h. A screen reader reads the text through ranges, a line
// or a word at a time: the element's name never holds the text, which may
// be tens of megabytes.
//
// The provider reads the view through TextSource and is made only when UI
// Automation first asks the view for it (WM_GETOBJECT): until then the
// view's changes cost one test each.
#pragma once

#include <ole2.h>
#include <uiautomationcore.h>
#include <windows.h>

#include <cstddef>
#include <string>

#include "app/accessibility.h"

namespace win32 {

// What the provider reads of a text view, and the little it asks of it.
// Indices count the UTF-16 units of text(); the lines are the rows that the
// view shows.
class TextSource {
  public:
    virtual HWND hwnd() const = 0;
    virtual const std::u16string& text() const = 0;
    virtual std::size_t line_count() const = 0;
    virtual std::size_t line_start(std::size_t line) const = 0;
    virtual std::size_t line_of(std::size_t index) const = 0;
    // Where a line's characters end, before its line break.
    virtual std::size_t line_end(std::size_t line) const = 0;
    // The first line shown and how many fit.
    virtual std::size_t top_line() const = 0;
    virtual std::size_t visible_lines() const = 0;
    // Where the caret stops either side of an index: a CR LF and a surrogate
    // pair are one character.
    virtual std::size_t previous_position(std::size_t index) const = 0;
    virtual std::size_t next_position(std::size_t index) const = 0;
    // The selection, from its anchor to the caret; nothing is selected where
    // they meet.
    virtual std::size_t anchor() const = 0;
    virtual std::size_t caret() const = 0;
    virtual bool has_focus() const = 0;
    // Selects from `anchor` to `caret` and brings the caret into view.
    virtual void select(std::size_t anchor, std::size_t caret) = 0;
    virtual void bring_into_view(std::size_t index) = 0;
    // The box of the characters [from, to) of one line in client
    // coordinates, or where the caret stands at `from` when they meet.
    virtual RECT character_box(std::size_t from, std::size_t to) const = 0;
    // The index nearest to a point in client coordinates.
    virtual std::size_t position_at(POINT point) const = 0;

  protected:
    ~TextSource() = default;
};

class TextProvider;

// The view's side: it answers WM_GETOBJECT with this, tells it of its
// changes, and lets it go when its window goes.
class TextAutomation {
  public:
    TextAutomation(TextSource& source, const app::Accessible& about);
    ~TextAutomation();
    TextAutomation(const TextAutomation&) = delete;
    TextAutomation& operator=(const TextAutomation&) = delete;

    // The answer to WM_GETOBJECT: the provider for UI Automation's request
    // (UiaRootObjectId); for Active Accessibility's, the system's object
    // with the view's name, role and description (win32/accessible_names.h);
    // 0 for any other, which the window's default handling answers.
    LRESULT get_object(WPARAM wparam, LPARAM lparam);
    // The provider, made when first asked for, with a reference for the
    // caller; null once the window has gone.
    IRawElementProviderSimple* provider();

    // The text changed; the selection or the caret moved. Each raises its
    // event once UI Automation has the provider and a client listens.
    void text_changed();
    void selection_changed();

    // The window goes: UI Automation lets go of the provider, and the
    // provider and its ranges answer UIA_E_ELEMENTNOTAVAILABLE from then on.
    void disconnect();

  private:
    void raise(EVENTID event) const;

    TextSource& source_;
    const app::Accessible& about_;
    TextProvider* provider_ = nullptr;
    bool gone_ = false;
    std::size_t anchor_ = 0;  // the selection as last told
    std::size_t caret_ = 0;
};

}  // namespace win32
