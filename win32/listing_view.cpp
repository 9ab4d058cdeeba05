#include "win32/listing_view.h"

#include <imm.h>
#include <ole2.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <new>

#include "win32/edit_menu.h"
#include "win32/input_method.h"
#include "win32/text_drop.h"

namespace win32 {
namespace {

constexpr wchar_t class_name[] = L"PlimListingView";
constexpr int margin = 2;  // pixels between the frame and the text
constexpr UINT_PTR release_timer = 1;
constexpr UINT_PTR drag_timer = 2;  // a drag past an edge scrolls on
constexpr UINT drag_interval = 50;  // ms

const wchar_t* wide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

bool is_high_surrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}

// The whole notches that a wheel has turned with `delta` and the part of a
// notch turned before (`kept`), which keeps what is left for the next turn.
int whole_notches(int& kept, int delta) {
    kept += delta;
    const int notches = kept / WHEEL_DELTA;
    kept -= notches * WHEEL_DELTA;
    return notches;
}

void register_class(WNDPROC window_proc) {
    static const bool registered = [window_proc] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.style = CS_DBLCLKS;
        window_class.lpfnWndProc = window_proc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
        window_class.lpszClassName = class_name;
        return RegisterClassExW(&window_class) != 0;
    }();
    (void)registered;
}

}  // namespace

// ---------------------------------------------------------------------------
// Measuring lines.

LineMeasure::LineMeasure() : dc_(CreateCompatibleDC(nullptr)) {
    if (dc_ == nullptr) {
        throw std::bad_alloc();
    }
    set_font(nullptr);
}

LineMeasure::~LineMeasure() {
    SelectObject(dc_, old_font_);
    DeleteDC(dc_);
}

void LineMeasure::set_font(HFONT font) {
    HGDIOBJ previous = SelectObject(dc_, font ? font : GetStockObject(SYSTEM_FIXED_FONT));
    if (old_font_ == nullptr) {
        old_font_ = previous;
    }
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc_, &metrics);
    line_height_ = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
    // The columns line up when every ASCII character is as wide as the next.
    fixed_ascii_ = true;
    char_width_ = 0;
    for (wchar_t c = 0x20; c < 0x7F; ++c) {
        SIZE size{};
        GetTextExtentPoint32W(dc_, &c, 1, &size);
        if (char_width_ == 0) {
            char_width_ = size.cx;
        } else if (size.cx != char_width_) {
            fixed_ascii_ = false;
        }
    }
    char_width_ = std::max(char_width_, 1);
}

int LineMeasure::width(std::u16string_view line) const {
    if (line.empty()) {
        return 0;
    }
    if (fixed_ascii_ &&
        std::all_of(line.begin(), line.end(), [](char16_t c) { return c < 0x80; })) {
        return static_cast<int>(std::min<std::size_t>(line.size(), INT_MAX / 64)) * char_width_;
    }
    SIZE size{};
    GetTextExtentPoint32W(dc_, wide(line.data()),
                          static_cast<int>(std::min<std::size_t>(line.size(), INT_MAX)), &size);
    return size.cx;
}

// ---------------------------------------------------------------------------
// The window.

ListingView::ListingView(HWND parent, int id) {
    register_class(window_proc);
    CreateWindowExW(WS_EX_CLIENTEDGE, class_name, L"",
                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | WS_CLIPSIBLINGS,
                    0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                    GetModuleHandleW(nullptr), this);
    if (hwnd_ == nullptr) {
        throw std::bad_alloc();
    }
    doc_.add_observer(*this);
    update_scroll_bars();
    // Text dropped on the view goes in where it was dropped, as one edit.
    drop_ = std::make_unique<TextDrop>(hwnd_, [this](std::u16string text, POINT at) {
        SetFocus(hwnd_);
        doc_.drop(index_at(at), text);
    });
}

ListingView::~ListingView() {
    automation_.disconnect();
    drop_.reset();
    if (hwnd_ != nullptr) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    doc_.remove_observer(*this);
}

LRESULT CALLBACK ListingView::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* view = static_cast<ListingView*>(created->lpCreateParams);
        view->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    auto* view = reinterpret_cast<ListingView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (view == nullptr || message == WM_NCCREATE || message == WM_CREATE) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    if (message == WM_NCDESTROY) {
        view->hwnd_ = nullptr;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    return view->handle(message, wparam, lparam);
}

// ---------------------------------------------------------------------------
// The text.

void ListingView::set_text(std::u16string_view text) {
    doc_.set_text(text);
    top_ = 0;
    x_offset_ = 0;
    // The old text and lines go once the window is idle: a long listing's
    // memory takes a while to give back, and the new text shows first.
    if (hwnd_ != nullptr) {
        SetTimer(hwnd_, release_timer, 100, nullptr);
    } else {
        doc_.release_retired();
    }
    update_scroll_bars();
    redraw();
    update_caret();
}

void ListingView::append(std::u16string_view text) {
    doc_.append(text);
}

bool ListingView::write(const app::TextPiece& piece) const {
    constexpr std::size_t block = 64 * 1024;
    const std::u16string_view all(doc_.text());
    for (std::size_t at = 0; at < all.size();) {
        std::size_t size = std::min(block, all.size() - at);
        if (at + size < all.size() && is_high_surrogate(all[at + size - 1])) {
            --size;
        }
        if (!piece(all.substr(at, size))) {
            return false;
        }
        at += size;
    }
    return true;
}

void ListingView::text_changed(const textbox::Change&) {
    update_scroll_bars();
    scroll_to(static_cast<long long>(top_), x_offset_);
    redraw();
    update_caret();
    automation_.text_changed();
}

void ListingView::selection_changed() {
    if (!keep_wanted_x_) {
        wanted_x_ = -1;
    }
    bring_into_view(doc_.caret());
    redraw();
    update_caret();
    automation_.selection_changed();
}

// ---------------------------------------------------------------------------
// The font.

void ListingView::set_font(HFONT font) {
    font_ = font;
    measure_.set_font(font);
    doc_.remeasure();
    if (focused_) {
        DestroyCaret();
        create_caret();
        ShowCaret(hwnd_);
    }
    update_scroll_bars();
    scroll_to(static_cast<long long>(top_), x_offset_);
    redraw();
    update_caret();
}

// ---------------------------------------------------------------------------
// The caret.

int ListingView::width_of(std::size_t from, std::size_t to) const {
    return to <= from ? 0
                      : measure_.width(std::u16string_view(doc_.text()).substr(from, to - from));
}

int ListingView::x_of(std::size_t index) const {
    const std::size_t line = doc_.lines().line_of(index);
    return width_of(doc_.lines().start(line), std::min(index, doc_.line_end(line)));
}

std::size_t ListingView::position_in_line(std::size_t line, int x, bool nearest) const {
    const std::size_t start = doc_.lines().start(line);
    const std::size_t end = doc_.line_end(line);
    if (x <= 0 || end == start) {
        return start;
    }
    // The boundary nearest to x, or the one before the character under it.
    std::size_t best = start;
    int left = 0;
    for (std::size_t at = start; at < end;) {
        const std::size_t next = std::min(doc_.next_position(at), end);
        const int right = left + width_of(at, next);
        if (x < right) {
            best = !nearest || x - left <= right - x ? at : next;
            break;
        }
        best = next;
        left = right;
        at = next;
    }
    return best;
}

POINT ListingView::position_of(std::size_t index) const {
    const long long row =
        static_cast<long long>(doc_.lines().line_of(index)) - static_cast<long long>(top_);
    const long long y = std::clamp<long long>(row * line_height(), INT_MIN / 2, INT_MAX / 2);
    return {margin - x_offset_ + x_of(index), static_cast<LONG>(y)};
}

std::size_t ListingView::index_at(POINT point, bool nearest) const {
    const long long row =
        static_cast<long long>(top_) + (point.y < 0 ? -1 : point.y / line_height());
    const std::size_t line = static_cast<std::size_t>(
        std::clamp<long long>(row, 0, static_cast<long long>(line_count()) - 1));
    return position_in_line(line, point.x - margin + x_offset_, nearest);
}

void ListingView::move_caret(std::size_t index, bool extend, bool keep_x) {
    const std::size_t anchor = doc_.anchor();
    const std::size_t caret = doc_.caret();
    keep_wanted_x_ = keep_x;
    doc_.move_caret(index, extend);
    keep_wanted_x_ = false;
    // A caret that stays where it was is brought into view all the same
    // (selection_changed() does that for one that moved).
    if (doc_.anchor() == anchor && doc_.caret() == caret) {
        bring_into_view(caret);
    }
}

void ListingView::set_caret(std::size_t index) {
    move_caret(index, false);
}

void ListingView::select(std::size_t anchor, std::size_t caret) {
    doc_.select(anchor, caret);
    bring_into_view(doc_.caret());
}

RECT ListingView::character_box(std::size_t from, std::size_t to) const {
    const POINT start = position_of(from);
    const int left = margin - x_offset_;
    return {start.x, start.y, left + x_of(std::max(from, to)), start.y + line_height()};
}

// ---------------------------------------------------------------------------
// Editing.

void ListingView::copy() const {
    if (!doc_.has_selection() || !OpenClipboard(hwnd_)) {
        return;
    }
    const std::u16string_view selected = doc_.selected_text();
    EmptyClipboard();
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (selected.size() + 1) * sizeof(wchar_t))) {
        auto* out = static_cast<char16_t*>(GlobalLock(memory));
        std::copy(selected.begin(), selected.end(), out);
        out[selected.size()] = 0;
        GlobalUnlock(memory);
        if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

void ListingView::cut() {
    copy();
    doc_.delete_selection();
}

void ListingView::paste() {
    if (!OpenClipboard(hwnd_)) {
        return;
    }
    std::u16string text;
    if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* data = static_cast<const wchar_t*>(GlobalLock(memory))) {
            text = with_crlf(data);
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    doc_.paste(text);
}

void ListingView::show_menu(POINT at) {
    if (at.x == -1 && at.y == -1) {
        // From the keyboard: under the caret, or amid the view when the
        // caret is out of sight.
        RECT client{};
        GetClientRect(hwnd_, &client);
        at = position_of(doc_.caret());
        at.y += line_height();
        if (!PtInRect(&client, at)) {
            at = {client.right / 2, client.bottom / 2};
        }
        ClientToScreen(hwnd_, &at);
    }
    if (!focused_) {
        SetFocus(hwnd_);
    }
    EditMenuState state;
    state.can_undo = doc_.can_undo();
    state.has_selection = doc_.has_selection();
    state.can_paste = IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
    state.all_selected = doc_.selection_start() == 0 && doc_.selection_end() == doc_.text().size();
    switch (show_edit_menu(hwnd_, at, state)) {
        case EditCommand::undo:
            doc_.undo();
            break;
        case EditCommand::cut:
            cut();
            break;
        case EditCommand::copy:
            copy();
            break;
        case EditCommand::paste:
            paste();
            break;
        case EditCommand::clear:
            doc_.delete_selection();
            break;
        case EditCommand::select_all:
            doc_.select_all();
            break;
        case EditCommand::none:
            break;
    }
}

void ListingView::on_key(WPARAM key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const textbox::LineIndex& lines = doc_.lines();
    const std::size_t caret = doc_.caret();
    const std::size_t line = lines.line_of(caret);
    const auto to_line = [&](long long target) {
        const std::size_t to = static_cast<std::size_t>(
            std::clamp<long long>(target, 0, static_cast<long long>(lines.count()) - 1));
        if (wanted_x_ < 0) {
            wanted_x_ = x_of(caret);
        }
        move_caret(position_in_line(to, wanted_x_), shift, true);
    };
    const auto page = static_cast<long long>(std::max<std::size_t>(visible_lines(), 1));
    switch (key) {
        case VK_LEFT:
            if (control) {
                move_caret(doc_.previous_word(caret), shift);
            } else if (!shift && doc_.has_selection()) {
                move_caret(doc_.selection_start(), false);
            } else {
                move_caret(doc_.previous_position(caret), shift);
            }
            break;
        case VK_RIGHT:
            if (control) {
                move_caret(doc_.next_word(caret), shift);
            } else if (!shift && doc_.has_selection()) {
                move_caret(doc_.selection_end(), false);
            } else {
                move_caret(doc_.next_position(caret), shift);
            }
            break;
        case VK_UP:
            to_line(static_cast<long long>(line) - 1);
            break;
        case VK_DOWN:
            to_line(static_cast<long long>(line) + 1);
            break;
        case VK_PRIOR:
            to_line(static_cast<long long>(line) - page);
            break;
        case VK_NEXT:
            to_line(static_cast<long long>(line) + page);
            break;
        case VK_HOME:
            move_caret(control ? 0 : lines.start(line), shift);
            break;
        case VK_END:
            move_caret(control ? doc_.text().size() : doc_.line_end(line), shift);
            break;
        case VK_DELETE:
            if (shift && !control) {
                cut();
            } else if (!shift) {
                doc_.delete_forward(control ? textbox::Unit::word : textbox::Unit::character);
            }
            break;
        case VK_BACK:
            // Backspace alone comes as a character; with Ctrl, a word goes.
            if (control && !shift) {
                doc_.backspace(textbox::Unit::word);
            }
            break;
        case VK_INSERT:
            if (control) {
                copy();
            } else if (shift) {
                paste();
            }
            break;
        case 'A':
            if (control) {
                doc_.select_all();
            }
            break;
        case 'Z':
            // Ctrl+Z takes back, Ctrl+Shift+Z and Ctrl+Y make again.
            if (control && shift) {
                doc_.redo();
            } else if (control) {
                doc_.undo();
            }
            break;
        case 'Y':
            if (control) {
                doc_.redo();
            }
            break;
        case 'C':
            if (control) {
                copy();
            }
            break;
        case 'X':
            if (control) {
                cut();
            }
            break;
        case 'V':
            if (control) {
                paste();
            }
            break;
        default:
            break;
    }
}

void ListingView::on_char(wchar_t c) {
    if (c == L'\r') {
        doc_.line_break();
    } else if (c == L'\b') {
        // With Ctrl, the key took a word already.
        if (GetKeyState(VK_CONTROL) >= 0) {
            doc_.backspace(textbox::Unit::character);
        }
    } else if (c >= 0x20 && c != 0x7F) {
        const char16_t typed = static_cast<char16_t>(c);
        doc_.type(std::u16string_view(&typed, 1));
    }
}

// ---------------------------------------------------------------------------
// The mouse.

void ListingView::start_drag(LPARAM at) {
    dragging_ = true;
    drag_point_ = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    SetCapture(hwnd_);
}

void ListingView::drag_to(LPARAM at) {
    drag_point_ = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    move_caret(index_at(drag_point_), true);
    // Past an edge, the view scrolls on while the mouse is held still.
    RECT client{};
    GetClientRect(hwnd_, &client);
    if (!PtInRect(&client, drag_point_)) {
        SetTimer(hwnd_, drag_timer, drag_interval, nullptr);
    }
}

void ListingView::keep_dragging() {
    RECT client{};
    GetClientRect(hwnd_, &client);
    if (!dragging_ || PtInRect(&client, drag_point_)) {
        KillTimer(hwnd_, drag_timer);
        return;
    }
    // A line (or a third of the view sideways) further each time, as the
    // caret goes to the place under the pointer beyond the edge.
    POINT beyond = drag_point_;
    if (beyond.y < 0) {
        beyond.y = -1;
    } else if (beyond.y >= client.bottom) {
        beyond.y = client.bottom + 1;
    }
    move_caret(index_at(beyond), true);
}

void ListingView::end_drag() {
    dragging_ = false;
    if (hwnd_ != nullptr) {
        KillTimer(hwnd_, drag_timer);
    }
}

void ListingView::wheel(int delta) {
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const int notches = whole_notches(wheel_, delta);
    const long long step = lines == WHEEL_PAGESCROLL ? static_cast<long long>(visible_lines())
                                                     : static_cast<long long>(lines);
    scroll_to(static_cast<long long>(top_) - notches * step, x_offset_);
}

void ListingView::wheel_sideways(int delta) {
    UINT characters = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLCHARS, 0, &characters, 0);
    const int notches = whole_notches(sideways_, delta);
    scroll_to(static_cast<long long>(top_),
              x_offset_ + static_cast<long long>(notches) * characters * measure_.char_width());
}

// ---------------------------------------------------------------------------
// The screen.

int ListingView::client_width() const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return client.right;
}

int ListingView::client_height() const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return client.bottom;
}

std::size_t ListingView::visible_lines() const {
    return static_cast<std::size_t>(std::max(client_height() / line_height(), 1));
}

void ListingView::redraw() {
    // Once until it is painted: a press that appends and scrolls asks the
    // system once.
    if (hwnd_ != nullptr && !redraw_asked_) {
        redraw_asked_ = true;
        InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

void ListingView::set_scroll_bars() {
    bars_stale_ = false;
    SCROLLINFO bars[2] = {};
    for (SCROLLINFO& bar : bars) {
        bar.cbSize = sizeof bar;
        // Both bars always shown, as a text box with both scroll bars has them.
        bar.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    }
    bars[SB_VERT].nMax = static_cast<int>(std::min<std::size_t>(line_count() - 1, INT_MAX - 1));
    bars[SB_VERT].nPage = static_cast<UINT>(visible_lines());
    bars[SB_VERT].nPos = static_cast<int>(std::min<std::size_t>(top_, INT_MAX));
    bars[SB_HORZ].nMax = doc_.lines().max_width() + 2 * margin + measure_.char_width();
    bars[SB_HORZ].nPage = static_cast<UINT>(std::max(client_width(), 0));
    bars[SB_HORZ].nPos = x_offset_;
    // Drawing a bar costs more than the rest of a page (under Wine): a bar is
    // set, and drawn, only when it changes.
    for (int bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO& shown = bars_[bar];
        if (shown.nMax != bars[bar].nMax || shown.nPage != bars[bar].nPage ||
            shown.nPos != bars[bar].nPos || shown.cbSize == 0) {
            shown = bars[bar];
            SetScrollInfo(hwnd_, bar, &bars[bar], TRUE);
        }
    }
}

void ListingView::scroll_to(long long top, long long x) {
    const long long lines = static_cast<long long>(line_count());
    const long long shown = static_cast<long long>(visible_lines());
    top = std::clamp<long long>(top, 0, std::max<long long>(lines - shown, 0));
    const long long widest = doc_.lines().max_width() + 2 * margin + measure_.char_width();
    x = std::clamp<long long>(x, 0, std::max<long long>(widest - client_width(), 0));
    if (static_cast<std::size_t>(top) == top_ && x == x_offset_) {
        return;
    }
    top_ = static_cast<std::size_t>(top);
    x_offset_ = static_cast<int>(x);
    update_scroll_bars();
    redraw();
    update_caret();
}

void ListingView::bring_into_view(std::size_t index) {
    const std::size_t line = doc_.lines().line_of(index);
    const std::size_t shown = visible_lines();
    long long top = static_cast<long long>(top_);
    if (line < top_) {
        top = static_cast<long long>(line);
    } else if (line >= top_ + shown) {
        top = static_cast<long long>(line - shown + 1);
    }
    // Sideways by a third of the view, as the system's text boxes go.
    const int x = x_of(index);
    const int width = std::max(client_width() - 2 * margin, 1);
    long long left = x_offset_;
    if (x < x_offset_) {
        left = std::max(0, x - width / 3);
    } else if (x >= x_offset_ + width) {
        left = x - width + width / 3;
    }
    scroll_to(top, left);
}

void ListingView::create_caret() {
    // As wide as the system's setting, as high as a line.
    DWORD width = 1;
    SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &width, 0);
    CreateCaret(hwnd_, nullptr, static_cast<int>(std::clamp<DWORD>(width, 1, 64)), line_height());
}

void ListingView::update_caret() {
    if (!focused_ || hwnd_ == nullptr) {
        return;
    }
    const POINT start = position_of(doc_.caret());
    // While the input method composes, at its cursor in what it composes.
    POINT at = start;
    at.x += measure_.width(std::u16string_view(composition_.text).substr(0, composition_.cursor));
    if (at.y < 0 || at.y > client_height()) {
        at.y = -line_height() * 2;
    }
    SetCaretPos(at.x, at.y);
    // The input method's windows where the caret stands, in the view's font.
    place_input_method(hwnd_, start, line_height(), font_);
}

void ListingView::paint(HDC dc, const RECT& area) {
    if (bars_stale_) {
        set_scroll_bars();
    }
    HGDIOBJ old_font = SelectObject(dc, font_ ? font_ : GetStockObject(SYSTEM_FIXED_FONT));
    const COLORREF text_colour = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF back_colour = GetSysColor(COLOR_WINDOW);
    const COLORREF selected_text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    const COLORREF selected_back = GetSysColor(COLOR_HIGHLIGHT);
    const std::size_t from = focused_ ? doc_.selection_start() : 0;
    const std::size_t to = focused_ ? doc_.selection_end() : 0;
    const int width = client_width();
    const int height = line_height();
    const textbox::LineIndex& lines = doc_.lines();
    const std::u16string& text = doc_.text();
    const std::size_t composing_line =
        composition_.text.empty() ? lines.count() : lines.line_of(doc_.caret());
    HPEN underline = composition_.text.empty() ? nullptr : CreatePen(PS_SOLID, 1, text_colour);

    RECT row{0, 0, width, 0};
    int x = 0;
    // Draws `count` characters from `characters` at x and moves x past them;
    // what the input method composes is underlined.
    const auto draw = [&](const char16_t* characters, std::size_t count, bool selected,
                          bool composed) {
        if (count == 0) {
            return;
        }
        const int run_width = measure_.width(std::u16string_view(characters, count));
        SetTextColor(dc, selected ? selected_text : text_colour);
        SetBkColor(dc, selected ? selected_back : back_colour);
        const RECT box{std::max(x, 0), row.top, std::min(x + run_width, width), row.bottom};
        if (box.right > box.left) {
            ExtTextOutW(dc, x, row.top, ETO_OPAQUE | ETO_CLIPPED, &box, wide(characters),
                        static_cast<UINT>(count), nullptr);
            if (composed && underline != nullptr) {
                HGDIOBJ old_pen = SelectObject(dc, underline);
                MoveToEx(dc, box.left, row.bottom - 1, nullptr);
                LineTo(dc, box.right, row.bottom - 1);
                SelectObject(dc, old_pen);
            }
        }
        x += run_width;
    };
    // The margin before the text, where it is in sight, for every row at once.
    const RECT before{0, area.top, std::min(margin - x_offset_, width), area.bottom};
    if (before.right > 0) {
        SetBkColor(dc, back_colour);
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &before, nullptr, 0, nullptr);
    }
    const int first_row = std::max(0L, area.top) / height;
    for (int r = first_row;; ++r) {
        row.top = r * height;
        row.bottom = row.top + height;
        if (row.top >= area.bottom) {
            break;
        }
        const std::size_t line = top_ + static_cast<std::size_t>(r);
        x = margin - x_offset_;
        if (line < lines.count()) {
            const std::size_t start = lines.start(line);
            const std::size_t end = doc_.line_end(line);
            if (line == composing_line) {
                // The line with what the input method composes at the caret,
                // its clause being converted as if selected.
                const std::size_t caret = std::clamp(doc_.caret(), start, end);
                draw(text.data() + start, caret - start, false, false);
                const Composition& composing = composition_;
                for (std::size_t i = 0; i < composing.text.size();) {
                    std::size_t next = i + 1;
                    while (next < composing.text.size() &&
                           composing.is_target(next) == composing.is_target(i)) {
                        ++next;
                    }
                    draw(composing.text.data() + i, next - i, composing.is_target(i), true);
                    i = next;
                }
                draw(text.data() + caret, end - caret, false, false);
            } else {
                // The line in up to three runs: before, inside and after the
                // selection.
                const std::size_t cuts[] = {start, std::clamp(from, start, end),
                                            std::clamp(to, start, end), end};
                for (int run = 0; run < 3; ++run) {
                    draw(text.data() + cuts[run], cuts[run + 1] - cuts[run], run == 1, false);
                }
            }
        }
        SetBkColor(dc, back_colour);
        const RECT rest{std::max(x, 0), row.top, width, row.bottom};
        if (rest.right > rest.left) {
            ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rest, nullptr, 0, nullptr);
        }
    }
    if (underline != nullptr) {
        DeleteObject(underline);
    }
    SelectObject(dc, old_font);
}

// ---------------------------------------------------------------------------
// The input method.

void ListingView::on_composition(LPARAM what) {
    if ((what & GCS_RESULTSTR) != 0) {
        // What the input method composed goes in as one edit.
        composition_ = {};
        doc_.paste(read_result(hwnd_));
    }
    if ((what & GCS_COMPSTR) != 0) {
        composition_ = read_composition(hwnd_);
    } else if ((what & GCS_RESULTSTR) == 0) {
        composition_ = {};
    }
    bring_into_view(doc_.caret());
    redraw();
    update_caret();
}

LRESULT ListingView::on_input_method_request(WPARAM request, LPARAM data) {
    const std::size_t start = doc_.selection_start();
    const std::size_t line = doc_.lines().line_of(start);
    const std::size_t line_start = doc_.lines().start(line);
    switch (request) {
        case IMR_COMPOSITIONWINDOW: {
            auto* form = reinterpret_cast<COMPOSITIONFORM*>(data);
            form->dwStyle = CFS_POINT;
            form->ptCurrentPos = position_of(doc_.caret());
            return 1;
        }
        case IMR_CANDIDATEWINDOW: {
            auto* form = reinterpret_cast<CANDIDATEFORM*>(data);
            const POINT at = position_of(doc_.caret());
            form->dwStyle = CFS_EXCLUDE;
            form->ptCurrentPos = at;
            form->rcArea = {at.x, at.y, at.x + 1, at.y + line_height()};
            return 1;
        }
        case IMR_QUERYCHARPOSITION: {
            // A character of what is composed, or of the selection.
            auto* position = reinterpret_cast<IMECHARPOSITION*>(data);
            POINT at;
            if (!composition_.text.empty()) {
                at = position_of(doc_.caret());
                at.x +=
                    measure_.width(std::u16string_view(composition_.text)
                                       .substr(0, std::min<std::size_t>(position->dwCharPos,
                                                                        composition_.text.size())));
            } else {
                at = position_of(std::min(start + position->dwCharPos, doc_.line_end(line)));
            }
            RECT client{};
            GetClientRect(hwnd_, &client);
            ClientToScreen(hwnd_, &at);
            MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&client), 2);
            position->pt = at;
            position->cLineHeight = static_cast<UINT>(line_height());
            position->rcDocument = client;
            return 1;
        }
        case IMR_RECONVERTSTRING:
            // The selection's line, the selection to convert again; none
            // over more than one line.
            if (doc_.selection_end() > doc_.line_end(line)) {
                return 0;
            }
            return reconvert_string(doc_.line_text(line), start - line_start,
                                    doc_.selection_end() - line_start,
                                    reinterpret_cast<RECONVERTSTRING*>(data));
        case IMR_CONFIRMRECONVERTSTRING: {
            // The input method's choice of what to convert becomes the
            // selection, which the composition then replaces.
            const auto* wanted = reinterpret_cast<const RECONVERTSTRING*>(data);
            const std::size_t from = line_start + wanted->dwCompStrOffset / sizeof(char16_t);
            const std::size_t to = from + wanted->dwCompStrLen;
            if (to > doc_.line_end(line)) {
                return FALSE;
            }
            doc_.select(from, to);
            return TRUE;
        }
        default:
            return 0;
    }
}

LRESULT ListingView::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd_, &ps);
            redraw_asked_ = false;
            paint(dc, ps.rcPaint);
            EndPaint(hwnd_, &ps);
            return 0;
        }
        case WM_GETOBJECT:
            if (const LRESULT provider = automation_.get_object(wparam, lparam)) {
                return provider;
            }
            break;
        case WM_PRINTCLIENT: {
            RECT client{};
            GetClientRect(hwnd_, &client);
            paint(reinterpret_cast<HDC>(wparam), client);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // painted whole by WM_PAINT
        case WM_TIMER:
            if (wparam == release_timer) {
                KillTimer(hwnd_, release_timer);
                doc_.release_retired();
            } else if (wparam == drag_timer) {
                keep_dragging();
            }
            return 0;
        case WM_SIZE:
            update_scroll_bars();
            scroll_to(static_cast<long long>(top_), x_offset_);
            redraw();
            return 0;
        case WM_SETFONT:
            set_font(reinterpret_cast<HFONT>(wparam));
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font_);
        case WM_GETDLGCODE: {
            // Characters and arrows; Enter breaks the line. Tab moves on.
            LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
            const auto* msg = reinterpret_cast<const MSG*>(lparam);
            if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
                code |= DLGC_WANTMESSAGE;
            }
            return code;
        }
        case WM_SETFOCUS:
            focused_ = true;
            create_caret();
            update_caret();
            ShowCaret(hwnd_);
            redraw();
            return 0;
        case WM_KILLFOCUS:
            focused_ = false;
            end_drag();
            DestroyCaret();
            redraw();
            return 0;
        case WM_KEYDOWN:
            on_key(wparam);
            return 0;
        case WM_CHAR:
            on_char(static_cast<wchar_t>(wparam));
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+Backspace takes back, as in the system's text boxes.
            if (wparam == VK_BACK && (lparam & (1 << 29)) != 0) {
                doc_.undo();
                return 0;
            }
            if (wparam == VK_F10 && GetKeyState(VK_SHIFT) < 0) {
                show_menu({-1, -1});
                return 0;
            }
            break;
        case WM_KEYUP:
            if (wparam == VK_APPS) {
                show_menu({-1, -1});
                return 0;
            }
            break;
        case WM_CONTEXTMENU:
            show_menu({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
            return 0;
        case WM_IME_SETCONTEXT:
            // The view shows what is composed itself.
            if (wparam) {
                lparam &= ~static_cast<LPARAM>(ISC_SHOWUICOMPOSITIONWINDOW);
            }
            break;
        case WM_IME_STARTCOMPOSITION:
            // What is composed takes the place of the selection.
            doc_.delete_selection();
            composition_ = {};
            update_caret();
            return 0;
        case WM_IME_COMPOSITION:
            on_composition(lparam);
            return 0;
        case WM_IME_ENDCOMPOSITION:
            composition_ = {};
            redraw();
            update_caret();
            return 0;
        case WM_IME_REQUEST:
            return on_input_method_request(wparam, lparam);
        case WM_SYSCHAR:
            if (wparam == VK_BACK) {
                return 0;  // the character of Alt+Backspace: no menu, no beep
            }
            break;
        case WM_DESTROY:
            automation_.disconnect();
            drop_.reset();
            // The font goes with the window that gave it (the caller deletes
            // it next): it must not stay chosen in the measuring context.
            font_ = nullptr;
            measure_.set_font(nullptr);
            break;
        case WM_LBUTTONDOWN:
            SetFocus(hwnd_);
            move_caret(index_at({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}),
                       (wparam & MK_SHIFT) != 0);
            start_drag(lparam);
            return 0;
        case WM_LBUTTONDBLCLK: {
            // The word under the pointer, its spaces after it included.
            SetFocus(hwnd_);
            const auto [from, to] =
                doc_.word_at(index_at({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, false));
            doc_.select(from, to);
            start_drag(lparam);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (dragging_) {
                drag_to(lparam);
            }
            return 0;
        case WM_LBUTTONUP:
            if (dragging_) {
                end_drag();
                ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            end_drag();
            return 0;
        case WM_MOUSEWHEEL:
            // With Shift, sideways, as the system's text boxes go.
            if ((GET_KEYSTATE_WPARAM(wparam) & MK_SHIFT) != 0) {
                wheel_sideways(-GET_WHEEL_DELTA_WPARAM(wparam));
            } else {
                wheel(GET_WHEEL_DELTA_WPARAM(wparam));
            }
            return 0;
        case WM_MOUSEHWHEEL:
            wheel_sideways(GET_WHEEL_DELTA_WPARAM(wparam));
            return 0;
        case WM_VSCROLL:
        case WM_HSCROLL: {
            const bool vertical = message == WM_VSCROLL;
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_ALL;
            GetScrollInfo(hwnd_, vertical ? SB_VERT : SB_HORZ, &info);
            const long long line = vertical ? 1 : measure_.char_width();
            const long long page = vertical ? static_cast<long long>(visible_lines())
                                            : std::max(client_width() - measure_.char_width(), 1);
            long long at = vertical ? static_cast<long long>(top_) : x_offset_;
            switch (LOWORD(wparam)) {
                case SB_LINEUP:
                    at -= line;
                    break;
                case SB_LINEDOWN:
                    at += line;
                    break;
                case SB_PAGEUP:
                    at -= page;
                    break;
                case SB_PAGEDOWN:
                    at += page;
                    break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION:
                    at = info.nTrackPos;
                    break;
                case SB_TOP:
                    at = 0;
                    break;
                case SB_BOTTOM:
                    at = LLONG_MAX / 2;
                    break;
                default:
                    return 0;
            }
            if (vertical) {
                scroll_to(at, x_offset_);
            } else {
                scroll_to(static_cast<long long>(top_), at);
            }
            return 0;
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(std::min<std::size_t>(doc_.text().size(), INT_MAX));
        case WM_GETTEXT: {
            if (wparam == 0 || lparam == 0) {
                return 0;
            }
            const std::size_t size = std::min<std::size_t>(doc_.text().size(), wparam - 1);
            auto* out = reinterpret_cast<char16_t*>(lparam);
            std::copy_n(doc_.text().data(), size, out);
            out[size] = 0;
            return static_cast<LRESULT>(size);
        }
        case WM_SETTEXT:
            set_text(lparam != 0 ? std::u16string_view(reinterpret_cast<const char16_t*>(lparam))
                                 : std::u16string_view());
            return TRUE;
        case WM_COPY:
            copy();
            return 0;
        case WM_CUT:
            cut();
            return 0;
        case WM_PASTE:
            paste();
            return 0;
        case WM_CLEAR:
            doc_.delete_selection();
            return 0;
        case WM_UNDO:
        case EM_UNDO:
            return doc_.undo() ? TRUE : FALSE;
        case EM_CANUNDO:
            return doc_.can_undo() ? TRUE : FALSE;
        case EM_GETSEL:
            if (wparam != 0) {
                *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(doc_.selection_start());
            }
            if (lparam != 0) {
                *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(doc_.selection_end());
            }
            return MAKELRESULT(std::min<std::size_t>(doc_.selection_start(), 0xFFFF),
                               std::min<std::size_t>(doc_.selection_end(), 0xFFFF));
        case EM_SETSEL: {
            // -1 for the start: nothing selected; -1 for the end: to the end.
            const auto start = static_cast<long long>(static_cast<INT_PTR>(wparam));
            const auto end = static_cast<long long>(lparam);
            if (start < 0) {
                move_caret(doc_.caret(), false);
            } else {
                doc_.select(static_cast<std::size_t>(start),
                            end < 0 ? doc_.text().size() : static_cast<std::size_t>(end));
            }
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace win32
