#include "win32/listing_view.h"

#include <imm.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <new>

namespace win32 {
namespace {

constexpr wchar_t class_name[] = L"PlimListingView";
constexpr int margin = 2;  // pixels between the frame and the text
constexpr UINT_PTR release_timer = 1;

const wchar_t* wide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

bool is_high_surrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool is_low_surrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

bool is_ascii(const char16_t* from, const char16_t* to) {
    return std::all_of(from, to, [](char16_t c) { return c < 0x80; });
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

// Text from the clipboard with every line break as CR LF.
std::u16string with_crlf(const wchar_t* text) {
    std::u16string out;
    for (const wchar_t* c = text; *c != 0; ++c) {
        if (*c == L'\r' || *c == L'\n') {
            out += u"\r\n";
            if (*c == L'\r' && c[1] == L'\n') {
                ++c;
            }
        } else {
            out += static_cast<char16_t>(*c);
        }
    }
    return out;
}

}  // namespace

ListingView::ListingView(HWND parent, int id) {
    register_class(window_proc);
    CreateWindowExW(WS_EX_CLIENTEDGE, class_name, L"",
                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | WS_CLIPSIBLINGS,
                    0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                    GetModuleHandleW(nullptr), this);
    if (hwnd_ == nullptr) {
        throw std::bad_alloc();
    }
    measure_font();
    update_scroll_bars();
}

ListingView::~ListingView() {
    automation_.disconnect();
    if (hwnd_ != nullptr) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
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
// The text and its lines.

std::size_t ListingView::line_of(std::size_t index) const {
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), index) -
                                    starts_.begin()) -
           1;
}

std::size_t ListingView::line_end(std::size_t line) const {
    if (line + 1 >= starts_.size()) {
        return text_.size();
    }
    std::size_t end = starts_[line + 1];
    if (text_[end - 1] == u'\n') {
        --end;
        if (end > starts_[line] && text_[end - 1] == u'\r') {
            --end;
        }
    } else {
        --end;  // a lone CR
    }
    return end;
}

int ListingView::width_of(HDC dc, std::size_t from, std::size_t to) const {
    if (to <= from) {
        return 0;
    }
    const char16_t* begin = text_.data() + from;
    if (fixed_ascii_ && is_ascii(begin, begin + (to - from))) {
        return static_cast<int>(std::min<std::size_t>(to - from, INT_MAX / 64)) * char_width_;
    }
    SIZE size{};
    GetTextExtentPoint32W(dc, wide(begin),
                          static_cast<int>(std::min<std::size_t>(to - from, INT_MAX)), &size);
    return size.cx;
}

void ListingView::scan_lines(std::size_t first, std::size_t end, std::vector<std::size_t>& starts,
                             std::vector<int>& widths) const {
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old_font = SelectObject(dc, font_ ? font_ : GetStockObject(SYSTEM_FIXED_FONT));
    std::size_t start = first;
    for (;;) {
        std::size_t stop = start;
        while (stop < end && text_[stop] != u'\r' && text_[stop] != u'\n') {
            ++stop;
        }
        starts.push_back(start);
        widths.push_back(width_of(dc, start, stop));
        if (stop >= end) {
            break;
        }
        std::size_t next = stop + 1;
        if (text_[stop] == u'\r' && next < text_.size() && text_[next] == u'\n') {
            ++next;
        }
        if (next >= end) {
            if (end == text_.size()) {
                starts.push_back(next);  // the empty line after the last break
                widths.push_back(0);
            }
            break;
        }
        start = next;
    }
    SelectObject(dc, old_font);
    ReleaseDC(hwnd_, dc);
}

void ListingView::replace(std::size_t from, std::size_t to, std::u16string_view text) {
    from = std::min(from, text_.size());
    to = std::clamp(to, from, text_.size());
    // The lines from the one before the change (a lone CR there may meet an
    // LF) to the first line that starts past it, with one character to spare
    // (an LF after a CR that went); the lines after are only moved.
    const std::size_t line = line_of(from);
    const std::size_t first_line = line > 0 ? line - 1 : 0;
    const std::size_t rest = static_cast<std::size_t>(
        std::upper_bound(starts_.begin(), starts_.end(), to + 1) - starts_.begin());
    const std::size_t first = starts_[first_line];
    const std::u16string removed = text_.substr(from, to - from);
    text_.replace(from, to - from, text);
    const auto moved = [&](std::size_t index) { return index - (to - from) + text.size(); };
    try {
        std::vector<std::size_t> starts;
        std::vector<int> widths;
        scan_lines(first, rest < starts_.size() ? moved(starts_[rest]) : text_.size(), starts,
                   widths);
        const bool widest_went =
            std::find(widths_.begin() + static_cast<std::ptrdiff_t>(first_line),
                      widths_.begin() + static_cast<std::ptrdiff_t>(rest),
                      max_width_) != widths_.begin() + static_cast<std::ptrdiff_t>(rest);
        starts_.reserve(starts_.size() + starts.size());
        widths_.reserve(widths_.size() + widths.size());
        // Nothing below allocates: the view cannot be left half changed.
        for (std::size_t i = rest; i < starts_.size(); ++i) {
            starts_[i] = moved(starts_[i]);
        }
        const auto at = [first_line](auto& lines) {
            return lines.begin() + static_cast<std::ptrdiff_t>(first_line);
        };
        const auto count = static_cast<std::ptrdiff_t>(rest - first_line);
        starts_.erase(at(starts_), at(starts_) + count);
        starts_.insert(at(starts_), starts.begin(), starts.end());
        widths_.erase(at(widths_), at(widths_) + count);
        widths_.insert(at(widths_), widths.begin(), widths.end());
        if (widest_went) {
            max_width_ = *std::max_element(widths_.begin(), widths_.end());
        } else {
            max_width_ = std::max(max_width_, *std::max_element(widths.begin(), widths.end()));
        }
    } catch (...) {
        text_.replace(from, text.size(), removed);
        throw;
    }
    const auto keep = [&](std::size_t index) {
        return index <= from ? index : index >= to ? moved(index) : from;
    };
    caret_ = keep(caret_);
    anchor_ = keep(anchor_);
    update_scroll_bars();
    scroll_to(static_cast<long long>(top_), x_offset_);
    redraw();
    update_caret();
    automation_.text_changed();
}

void ListingView::set_text(std::u16string_view text) {
    std::u16string replaced(text);
    std::vector<std::size_t> starts;
    std::vector<int> widths;
    retired_.reserve(retired_.size() + 1);
    text_.swap(replaced);
    try {
        scan_lines(0, text_.size(), starts, widths);
    } catch (...) {
        text_.swap(replaced);
        throw;
    }
    starts_.swap(starts);
    widths_.swap(widths);
    // The old text and lines go once the window is idle: a long listing's
    // memory takes a while to give back, and the new text shows first.
    retired_.push_back({std::move(replaced), std::move(starts), std::move(widths)});
    if (hwnd_ != nullptr) {
        SetTimer(hwnd_, release_timer, 100, nullptr);
    } else {
        retired_.clear();
    }
    max_width_ = *std::max_element(widths_.begin(), widths_.end());
    caret_ = anchor_ = 0;
    top_ = 0;
    x_offset_ = 0;
    update_scroll_bars();
    redraw();
    update_caret();
    automation_.text_changed();
}

void ListingView::append(std::u16string_view text) {
    replace(text_.size(), text_.size(), text);
}

bool ListingView::write(const app::TextPiece& piece) const {
    constexpr std::size_t block = 64 * 1024;
    const std::u16string_view all(text_);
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

// ---------------------------------------------------------------------------
// The font.

void ListingView::set_font(HFONT font) {
    font_ = font;
    measure_font();
    std::vector<std::size_t> starts;
    std::vector<int> widths;
    scan_lines(0, text_.size(), starts, widths);
    starts_.swap(starts);
    widths_.swap(widths);
    max_width_ = *std::max_element(widths_.begin(), widths_.end());
    if (focused_) {
        DestroyCaret();
        CreateCaret(hwnd_, nullptr, 1, line_height_);
        ShowCaret(hwnd_);
    }
    update_scroll_bars();
    scroll_to(static_cast<long long>(top_), x_offset_);
    redraw();
    update_caret();
}

void ListingView::measure_font() {
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old_font = SelectObject(dc, font_ ? font_ : GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    line_height_ = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
    // The columns line up when every ASCII character is as wide as the next.
    fixed_ascii_ = true;
    char_width_ = 0;
    for (wchar_t c = 0x20; c < 0x7F; ++c) {
        SIZE size{};
        GetTextExtentPoint32W(dc, &c, 1, &size);
        if (char_width_ == 0) {
            char_width_ = size.cx;
        } else if (size.cx != char_width_) {
            fixed_ascii_ = false;
        }
    }
    char_width_ = std::max(char_width_, 1);
    SelectObject(dc, old_font);
    ReleaseDC(hwnd_, dc);
}

// ---------------------------------------------------------------------------
// The caret.

std::size_t ListingView::previous_position(std::size_t index) const {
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

std::size_t ListingView::next_position(std::size_t index) const {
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

int ListingView::x_of(std::size_t index) const {
    const std::size_t line = line_of(index);
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old_font = SelectObject(dc, font_ ? font_ : GetStockObject(SYSTEM_FIXED_FONT));
    const int x = width_of(dc, starts_[line], std::min(index, line_end(line)));
    SelectObject(dc, old_font);
    ReleaseDC(hwnd_, dc);
    return x;
}

std::size_t ListingView::position_in_line(std::size_t line, int x) const {
    const std::size_t start = starts_[line];
    const std::size_t end = line_end(line);
    if (x <= 0 || end == start) {
        return start;
    }
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old_font = SelectObject(dc, font_ ? font_ : GetStockObject(SYSTEM_FIXED_FONT));
    // The boundary nearest to x.
    std::size_t best = start;
    int left = 0;
    for (std::size_t at = start; at < end;) {
        const std::size_t next = std::min(next_position(at), end);
        const int right = left + width_of(dc, at, next);
        if (x < right) {
            best = x - left <= right - x ? at : next;
            break;
        }
        best = next;
        left = right;
        at = next;
    }
    SelectObject(dc, old_font);
    ReleaseDC(hwnd_, dc);
    return best;
}

std::size_t ListingView::position_at(int x, int y) const {
    const long long row = static_cast<long long>(top_) + (y < 0 ? -1 : y / line_height_);
    const std::size_t line =
        static_cast<std::size_t>(std::clamp<long long>(row, 0, starts_.size() - 1));
    return position_in_line(line, x - margin + x_offset_);
}

void ListingView::move_caret(std::size_t index, bool extend, bool keep_x) {
    caret_ = std::min(index, text_.size());
    if (!extend) {
        anchor_ = caret_;
    }
    if (!keep_x) {
        wanted_x_ = -1;
    }
    bring_into_view(caret_);
    redraw();
    update_caret();
    automation_.selection_changed();
}

void ListingView::set_caret(std::size_t index) {
    move_caret(index, false);
}

void ListingView::select(std::size_t anchor, std::size_t caret) {
    anchor_ = std::min(anchor, text_.size());
    move_caret(caret, true);
}

RECT ListingView::character_box(std::size_t from, std::size_t to) const {
    const long long row = static_cast<long long>(line_of(from)) - static_cast<long long>(top_);
    const int top =
        static_cast<int>(std::clamp<long long>(row * line_height_, INT_MIN / 2, INT_MAX / 2));
    const int x = margin - x_offset_;
    return {x + x_of(from), top, x + x_of(std::max(from, to)), top + line_height_};
}

// ---------------------------------------------------------------------------
// Editing.

void ListingView::type(std::u16string_view text) {
    const std::size_t from = std::min(caret_, anchor_);
    replace(from, std::max(caret_, anchor_), text);
    move_caret(from + text.size(), false);
}

void ListingView::delete_selection() {
    if (caret_ != anchor_) {
        type(u"");
    }
}

void ListingView::copy() const {
    if (caret_ == anchor_ || !OpenClipboard(hwnd_)) {
        return;
    }
    const std::size_t from = std::min(caret_, anchor_);
    const std::size_t size = std::max(caret_, anchor_) - from;
    EmptyClipboard();
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (size + 1) * sizeof(wchar_t))) {
        auto* out = static_cast<char16_t*>(GlobalLock(memory));
        std::copy_n(text_.data() + from, size, out);
        out[size] = 0;
        GlobalUnlock(memory);
        if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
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
    if (!text.empty()) {
        type(text);
    }
}

void ListingView::on_key(WPARAM key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const std::size_t line = line_of(caret_);
    const auto to_line = [&](long long target) {
        const std::size_t to =
            static_cast<std::size_t>(std::clamp<long long>(target, 0, starts_.size() - 1));
        if (wanted_x_ < 0) {
            wanted_x_ = x_of(caret_);
        }
        move_caret(position_in_line(to, wanted_x_), shift, true);
    };
    const auto page = static_cast<long long>(std::max<std::size_t>(visible_lines(), 1));
    switch (key) {
        case VK_LEFT:
            if (!shift && caret_ != anchor_) {
                move_caret(std::min(caret_, anchor_), false);
            } else {
                move_caret(previous_position(caret_), shift);
            }
            break;
        case VK_RIGHT:
            if (!shift && caret_ != anchor_) {
                move_caret(std::max(caret_, anchor_), false);
            } else {
                move_caret(next_position(caret_), shift);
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
            move_caret(control ? 0 : starts_[line], shift);
            break;
        case VK_END:
            move_caret(control ? text_.size() : line_end(line), shift);
            break;
        case VK_DELETE:
            if (shift) {
                copy();
                delete_selection();
            } else if (caret_ != anchor_) {
                delete_selection();
            } else if (caret_ < text_.size()) {
                replace(caret_, next_position(caret_), u"");
                move_caret(caret_, false);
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
                anchor_ = 0;
                move_caret(text_.size(), true);
            }
            break;
        case 'C':
            if (control) {
                copy();
            }
            break;
        case 'X':
            if (control) {
                copy();
                delete_selection();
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
        type(u"\r\n");
    } else if (c == L'\b') {
        if (caret_ != anchor_) {
            delete_selection();
        } else if (caret_ > 0) {
            const std::size_t from = previous_position(caret_);
            replace(from, caret_, u"");
            move_caret(from, false);
        }
    } else if (c >= 0x20 && c != 0x7F) {
        const char16_t typed = static_cast<char16_t>(c);
        type(std::u16string_view(&typed, 1));
    }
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
    return static_cast<std::size_t>(std::max(client_height() / line_height_, 1));
}

void ListingView::redraw() const {
    if (hwnd_ != nullptr) {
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
    bars[SB_VERT].nMax = static_cast<int>(std::min<std::size_t>(starts_.size() - 1, INT_MAX - 1));
    bars[SB_VERT].nPage = static_cast<UINT>(visible_lines());
    bars[SB_VERT].nPos = static_cast<int>(std::min<std::size_t>(top_, INT_MAX));
    bars[SB_HORZ].nMax = max_width_ + 2 * margin + char_width_;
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
    const long long lines = static_cast<long long>(starts_.size());
    const long long shown = static_cast<long long>(visible_lines());
    top = std::clamp<long long>(top, 0, std::max<long long>(lines - shown, 0));
    const long long widest = max_width_ + 2 * margin + char_width_;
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
    const std::size_t line = line_of(index);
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

void ListingView::update_caret() {
    if (!focused_ || hwnd_ == nullptr) {
        return;
    }
    const std::size_t line = line_of(caret_);
    const long long row = static_cast<long long>(line) - static_cast<long long>(top_);
    const int x = margin - x_offset_ + x_of(caret_);
    const int y =
        row < 0 || row > 1'000'000 ? -line_height_ * 2 : static_cast<int>(row) * line_height_;
    SetCaretPos(x, y);
    // The input method writes where the caret stands, in the view's font.
    if (HIMC context = ImmGetContext(hwnd_)) {
        COMPOSITIONFORM place{};
        place.dwStyle = CFS_POINT;
        place.ptCurrentPos = {x, y};
        ImmSetCompositionWindow(context, &place);
        LOGFONTW font{};
        if (font_ != nullptr && GetObjectW(font_, sizeof font, &font) != 0) {
            ImmSetCompositionFontW(context, &font);
        }
        ImmReleaseContext(hwnd_, context);
    }
}

void ListingView::paint() {
    if (bars_stale_) {
        set_scroll_bars();
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    HGDIOBJ old_font = SelectObject(dc, font_ ? font_ : GetStockObject(SYSTEM_FIXED_FONT));
    const COLORREF text_colour = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF back_colour = GetSysColor(COLOR_WINDOW);
    const COLORREF selected_text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    const COLORREF selected_back = GetSysColor(COLOR_HIGHLIGHT);
    const std::size_t from = focused_ ? std::min(caret_, anchor_) : 0;
    const std::size_t to = focused_ ? std::max(caret_, anchor_) : 0;
    const int width = client_width();

    RECT row{0, 0, width, 0};
    const int first_row = std::max(0L, ps.rcPaint.top) / line_height_;
    for (int r = first_row;; ++r) {
        row.top = r * line_height_;
        row.bottom = row.top + line_height_;
        if (row.top >= ps.rcPaint.bottom) {
            break;
        }
        const std::size_t line = top_ + static_cast<std::size_t>(r);
        int x = margin - x_offset_;
        if (line < starts_.size()) {
            const std::size_t start = starts_[line];
            const std::size_t end = line_end(line);
            // The line in up to three runs: before, inside and after the selection.
            const std::size_t cuts[] = {start, std::clamp(from, start, end),
                                        std::clamp(to, start, end), end};
            for (int run = 0; run < 3; ++run) {
                if (cuts[run + 1] <= cuts[run]) {
                    continue;
                }
                const int run_width = width_of(dc, cuts[run], cuts[run + 1]);
                const bool selected = run == 1;
                SetTextColor(dc, selected ? selected_text : text_colour);
                SetBkColor(dc, selected ? selected_back : back_colour);
                const RECT box{std::max(x, 0), row.top, std::min(x + run_width, width), row.bottom};
                if (box.right > box.left) {
                    ExtTextOutW(dc, x, row.top, ETO_OPAQUE | ETO_CLIPPED, &box,
                                wide(text_.data() + cuts[run]),
                                static_cast<UINT>(cuts[run + 1] - cuts[run]), nullptr);
                }
                x += run_width;
            }
        }
        SetBkColor(dc, back_colour);
        const RECT rest{std::max(x, 0), row.top, width, row.bottom};
        if (rest.right > rest.left) {
            ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rest, nullptr, 0, nullptr);
        }
    }
    SelectObject(dc, old_font);
    EndPaint(hwnd_, &ps);
}

LRESULT ListingView::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT:
            paint();
            return 0;
        case WM_GETOBJECT:
            if (const LRESULT provider = automation_.get_object(wparam, lparam)) {
                return provider;
            }
            return DefWindowProcW(hwnd_, message, wparam, lparam);
        case WM_DESTROY:
            automation_.disconnect();
            return 0;
        case WM_ERASEBKGND:
            return 1;  // painted whole by WM_PAINT
        case WM_TIMER:
            if (wparam == release_timer) {
                KillTimer(hwnd_, release_timer);
                retired_.clear();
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
            CreateCaret(hwnd_, nullptr, 1, line_height_);
            update_caret();
            ShowCaret(hwnd_);
            redraw();
            return 0;
        case WM_KILLFOCUS:
            focused_ = false;
            dragging_ = false;
            DestroyCaret();
            redraw();
            return 0;
        case WM_KEYDOWN:
            on_key(wparam);
            return 0;
        case WM_CHAR:
            on_char(static_cast<wchar_t>(wparam));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            SetFocus(hwnd_);
            move_caret(position_at(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)),
                       (wparam & MK_SHIFT) != 0);
            dragging_ = true;
            SetCapture(hwnd_);
            return 0;
        case WM_MOUSEMOVE:
            if (dragging_) {
                move_caret(position_at(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)), true);
            }
            return 0;
        case WM_LBUTTONUP:
            if (dragging_) {
                dragging_ = false;
                ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            dragging_ = false;
            return 0;
        case WM_MOUSEWHEEL: {
            UINT lines = 3;
            SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
            wheel_ += GET_WHEEL_DELTA_WPARAM(wparam);
            const int notches = wheel_ / WHEEL_DELTA;
            wheel_ -= notches * WHEEL_DELTA;
            const long long step = lines == WHEEL_PAGESCROLL
                                       ? static_cast<long long>(visible_lines())
                                       : static_cast<long long>(lines);
            scroll_to(static_cast<long long>(top_) - notches * step, x_offset_);
            return 0;
        }
        case WM_VSCROLL:
        case WM_HSCROLL: {
            const bool vertical = message == WM_VSCROLL;
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_ALL;
            GetScrollInfo(hwnd_, vertical ? SB_VERT : SB_HORZ, &info);
            const long long line = vertical ? 1 : char_width_;
            const long long page = vertical ? static_cast<long long>(visible_lines())
                                            : std::max(client_width() - char_width_, 1);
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
            return static_cast<LRESULT>(std::min<std::size_t>(text_.size(), INT_MAX));
        case WM_GETTEXT: {
            if (wparam == 0 || lparam == 0) {
                return 0;
            }
            const std::size_t size = std::min<std::size_t>(text_.size(), wparam - 1);
            auto* out = reinterpret_cast<char16_t*>(lparam);
            std::copy_n(text_.data(), size, out);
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
            copy();
            delete_selection();
            return 0;
        case WM_PASTE:
            paste();
            return 0;
        case WM_CLEAR:
            delete_selection();
            return 0;
        default:
            return DefWindowProcW(hwnd_, message, wparam, lparam);
    }
}

}  // namespace win32
