#include "win32/form1.h"

#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "app/accessibility.h"
#include "app/design.h"
#include "app/layout.h"
#include "win32/accessible_names.h"
#include "win32/listing_font.h"

namespace win32 {
namespace {

constexpr wchar_t class_name[] = L"PlimForm1";
constexpr UINT wm_run_posted = WM_APP + 1;  // the post queue has tasks
constexpr UINT_PTR busy_timer = 1;

// The client area when the window opens, in twips from the screen's corner.
constexpr app::Place design = app::design::client_area;

constexpr DWORD form_style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD child_style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;

std::wstring wide(std::u16string_view text) {
    return {text.begin(), text.end()};
}

std::u16string text_of(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return {text.begin(), text.end()};
}

HWND create_child(const wchar_t* kind, const wchar_t* caption, DWORD style, DWORD ex_style,
                  HWND parent, int id) {
    HWND child = CreateWindowExW(ex_style, kind, caption, child_style | style, 0, 0, 0, 0, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
    if (child == nullptr) {
        throw std::bad_alloc();
    }
    return child;
}

void register_class(WNDPROC window_proc) {
    static const bool registered = [window_proc] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = window_proc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        // The program's icon (plim.rc), where the program has one.
        window_class.hIcon = LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(1));
        window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        window_class.lpszClassName = class_name;
        return RegisterClassExW(&window_class) != 0;
    }();
    (void)registered;
}

}  // namespace

Form1::Form1(win32::Services& services, Options options)
    : services_(services),
      queue_(std::make_shared<PostQueue>()),
      platform_(queue_),
      commands(*this, services_, platform_, std::move(options.engine), options.grace),
      quit_when_closed_(options.quit_when_closed) {
    HDC screen = GetDC(nullptr);
    dpi_x_ = GetDeviceCaps(screen, LOGPIXELSX);
    dpi_y_ = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    create_window();
    services_.set_owner(hwnd_);
    queue_->attach(hwnd_, wm_run_posted);
    create_controls();
    make_fonts();
    place_controls();
    layout();
    DragAcceptFiles(hwnd_, TRUE);
}

Form1::~Form1() {
    if (hwnd_ != nullptr) {
        quit_when_closed_ = false;
        DestroyWindow(hwnd_);
    }
    DeleteObject(ui_font_);
    DeleteObject(listing_font_);
}

// ---------------------------------------------------------------------------
// The window and its controls.

int Form1::to_pixels_x(double twips) const {
    return static_cast<int>(std::lround(twips * dpi_x_ / 1440.0));
}

int Form1::to_pixels_y(double twips) const {
    return static_cast<int>(std::lround(twips * dpi_y_ / 1440.0));
}

void Form1::create_window() {
    register_class(window_proc);
    HMENU menu_bar = CreateMenu();
    mnu_file = CreatePopupMenu();
    namespace caption = app::design::caption;
    AppendMenuW(mnu_file, MF_STRING, id_mnu_file_open, wide(caption::mnu_file_open).c_str());
    AppendMenuW(mnu_file, MF_STRING, id_mnu_file_save, wide(caption::mnu_file_save).c_str());
    AppendMenuW(mnu_file, MF_STRING, id_mnu_file_exit, wide(caption::mnu_file_exit).c_str());
    AppendMenuW(menu_bar, MF_POPUP, reinterpret_cast<UINT_PTR>(mnu_file),
                wide(caption::mnu_file).c_str());

    // The outer rectangle around the designed client area, on the screen's
    // work area: moved in as far as it takes where part of it would be off
    // the area (a high DPI, a small screen), and no larger than the area.
    const auto outer = [this] {
        RECT place{to_pixels_x(design.left), to_pixels_y(design.top),
                   to_pixels_x(design.left + design.width),
                   to_pixels_y(design.top + design.height)};
        AdjustWindowRectExForDpi(&place, form_style, TRUE, 0, static_cast<UINT>(dpi_y_));
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        const POINT corner{to_pixels_x(design.left), to_pixels_y(design.top)};
        if (GetMonitorInfoW(MonitorFromPoint(corner, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
            const RECT& room = monitor.rcWork;
            const app::ScreenRect fitted = app::fit_on_screen(
                {place.left, place.top, place.right - place.left, place.bottom - place.top},
                {room.left, room.top, room.right - room.left, room.bottom - room.top});
            place = {fitted.left, fitted.top, fitted.left + fitted.width,
                     fitted.top + fitted.height};
        }
        return place;
    };
    const RECT place = outer();
    CreateWindowExW(0, class_name, wide(app::app_title).c_str(), form_style, place.left, place.top,
                    place.right - place.left, place.bottom - place.top, nullptr, menu_bar,
                    GetModuleHandleW(nullptr), this);
    if (hwnd_ == nullptr) {
        DestroyMenu(menu_bar);
        throw std::bad_alloc();
    }
    // The window may be on a screen of another DPI than the system's.
    const UINT dpi = GetDpiForWindow(hwnd_);
    if (dpi != 0 && (static_cast<int>(dpi) != dpi_x_ || static_cast<int>(dpi) != dpi_y_)) {
        dpi_x_ = dpi_y_ = static_cast<int>(dpi);
        const RECT again = outer();
        SetWindowPos(hwnd_, nullptr, again.left, again.top, again.right - again.left,
                     again.bottom - again.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A menu bar that takes more than one row makes the client area lower:
    // the window grows by what is missing.
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int missing = to_pixels_y(design.height) - client.bottom;
    if (missing != 0) {
        RECT window{};
        GetWindowRect(hwnd_, &window);
        SetWindowPos(hwnd_, nullptr, 0, 0, window.right - window.left,
                     window.bottom - window.top + missing,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
}

void Form1::create_controls() {
    namespace caption = app::design::caption;
    const auto button = [this](std::u16string_view caption, int id) {
        return create_child(L"BUTTON", wide(caption).c_str(), WS_TABSTOP | BS_PUSHBUTTON, 0, hwnd_,
                            id);
    };
    cmd_next.hwnd = button(caption::cmd_next, id_cmd_next);
    Command3.hwnd = button(caption::Command3, id_Command3);
    Command2.hwnd = button(caption::Command2, id_Command2);
    cmd_disp.hwnd = button(caption::cmd_disp, id_cmd_disp);
    listing_ = std::make_unique<ListingView>(hwnd_, id_Text2);
    Text2.hwnd = listing_->hwnd();
    Text1.hwnd =
        create_child(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, hwnd_, id_Text1);
    // No length limit of its own.
    SendMessageW(Text1.hwnd, EM_SETLIMITTEXT, 0, 0);
    // The caption has no access key: an "&" would be shown as it is.
    Label1.hwnd = create_child(L"STATIC", wide(caption::Label1).c_str(), SS_LEFT | SS_NOPREFIX, 0,
                               hwnd_, id_Label1);

    // Tab goes through the controls in their order from the top of the
    // z-order: the field, the listing, then the buttons. The label, which
    // takes no focus, comes right before the field, which it names for
    // assistive technology. The label and the field stand above the listing
    // view where they overlap it.
    for (const Control* control :
         {&Label1, &Text1, &Text2, &cmd_disp, &Command2, &Command3, &cmd_next}) {
        SetWindowPos(control->hwnd, HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    focus_ = Text1.hwnd;
    // The listing view describes itself.
    for (const auto& [control, about] : {std::pair{&Text1, &app::accessible::Text1},
                                         {&Label1, &app::accessible::Label1},
                                         {&Command2, &app::accessible::Command2},
                                         {&cmd_disp, &app::accessible::cmd_disp},
                                         {&cmd_next, &app::accessible::cmd_next},
                                         {&Command3, &app::accessible::Command3}}) {
        describe_control(control->hwnd, *about);
    }
}

void Form1::make_fonts() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    HFONT ui_font = nullptr;
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0,
                                   static_cast<UINT>(dpi_y_))) {
        ui_font = CreateFontIndirectW(&metrics.lfMessageFont);
    }
    HFONT listing_font = create_listing_font(dpi_y_);
    // The controls take the new fonts before the old ones go.
    for (HWND control :
         {cmd_next.hwnd, Command3.hwnd, Command2.hwnd, cmd_disp.hwnd, Text1.hwnd, Label1.hwnd}) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(ui_font), TRUE);
    }
    listing_->set_font(listing_font);
    DeleteObject(ui_font_);
    DeleteObject(listing_font_);
    ui_font_ = ui_font;
    listing_font_ = listing_font;
}

void Form1::measure_label() {
    const std::u16string caption = text_of(Label1.hwnd);
    HDC dc = GetDC(Label1.hwnd);
    HGDIOBJ old_font = SelectObject(dc, ui_font_ ? ui_font_ : GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(caption.c_str()),
                          static_cast<int>(caption.size()), &size);
    SelectObject(dc, old_font);
    ReleaseDC(Label1.hwnd, dc);
    Label1.Width = size.cx * 1440.0 / dpi_x_;
    Label1.Height = size.cy * 1440.0 / dpi_y_;
}

void Form1::place_controls() {
    const auto set = [](Control& control, const app::Place& place) {
        control.Left = place.left;
        control.Top = place.top;
        control.Width = place.width;
        control.Height = place.height;
    };
    if (Text2.Width == 0) {
        // As designed; the layout rules take over from here.
        set(Text2, app::design::Text2);
        set(Text1, app::design::Text1);
        Label1.Left = app::design::label1_left;
        Label1.Top = app::design::label1_top;
    }
    set(cmd_next, app::design::cmd_next);
    set(Command3, app::design::Command3);
    set(Command2, app::design::Command2);
    set(cmd_disp, app::design::cmd_disp);
    measure_label();
    for (const Control* control :
         {&cmd_next, &Command3, &Command2, &cmd_disp, &Text2, &Text1, &Label1}) {
        move(*control);
    }
}

void Form1::move(const Control& control) const {
    // A width below zero (a window narrower than the label) is none.
    const int left = to_pixels_x(control.Left);
    const int top = to_pixels_y(control.Top);
    SetWindowPos(control.hwnd, nullptr, left, top, std::max(to_pixels_x(control.Width), 0),
                 std::max(to_pixels_y(control.Height), 0), SWP_NOZORDER | SWP_NOACTIVATE);
}

double Form1::ScaleWidth() const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return client.right * 1440.0 / dpi_x_;
}

double Form1::ScaleHeight() const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return client.bottom * 1440.0 / dpi_y_;
}

double Form1::Width() const {
    RECT window{};
    GetWindowRect(hwnd_, &window);
    return (window.right - window.left) * 1440.0 / dpi_x_;
}

void Form1::layout() {
    if (!listing_ || Label1.hwnd == nullptr) {
        return;  // WM_SIZE while the window is made
    }
    app::LayoutInput in{};
    in.scale_width = ScaleWidth();
    in.scale_height = ScaleHeight();
    in.form_width = Width();
    in.text2_left = Text2.Left;
    in.text2_top = Text2.Top;
    in.text2_height = Text2.Height;
    in.label1_width = Label1.Width;
    const app::Layout out = app::layout_rules(in);
    Label1.Left = out.label1_left;
    Text2.Width = out.text2_width;
    Text1.Left = out.text1_left;
    Text1.Width = out.text1_width;
    Text2.Height = out.text2_height;
    move(Label1);
    move(Text2);
    move(Text1);
}

void Form1::show(int how) {
    ShowWindow(hwnd_, how);
    UpdateWindow(hwnd_);
    SetFocus(Text1.hwnd);
}

// ---------------------------------------------------------------------------
// Events.

LRESULT CALLBACK Form1::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form1*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        form->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Form1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (form == nullptr) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        form->hwnd_ = nullptr;
        for (Control* control : {&form->cmd_next, &form->Command3, &form->Command2, &form->cmd_disp,
                                 &form->Text2, &form->Text1, &form->Label1}) {
            control->hwnd = nullptr;
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    return form->handle(message, wparam, lparam);
}

LRESULT Form1::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND:
            on_command(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
            return 0;
        case WM_SIZE:
            layout();
            return 0;
        case WM_DPICHANGED:
            on_dpi_changed(LOWORD(wparam), HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
            return 0;
        case WM_DROPFILES:
            on_drop(reinterpret_cast<HDROP>(wparam));
            return 0;
        case wm_run_posted:
            queue_->run_waiting();
            return 0;
        case WM_TIMER:
            if (wparam == busy_timer) {
                KillTimer(hwnd_, busy_timer);
                busy_cursor_ = true;
                refresh_cursor();
            }
            return 0;
        case WM_SETCURSOR:
            if (busy_cursor_ && LOWORD(lparam) == HTCLIENT) {
                // Busy, yet taking clicks: the arrow with the hourglass.
                SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
                return TRUE;
            }
            break;
        case WM_ACTIVATE:
            // The focus goes back to the control that had it.
            if (LOWORD(wparam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus != nullptr && IsChild(hwnd_, focus)) {
                    focus_ = focus;
                }
            } else if (focus_ != nullptr && IsWindow(focus_)) {
                SetFocus(focus_);
                return 0;
            }
            break;
        case WM_NEXTDLGCTL: {
            // Tab from a control that moves the focus on by itself.
            HWND next = LOWORD(lparam) != 0 ? reinterpret_cast<HWND>(wparam)
                                            : GetNextDlgTabItem(hwnd_, GetFocus(), wparam != 0);
            if (next != nullptr) {
                SetFocus(next);
            }
            return 0;
        }
        case WM_QUERYENDSESSION:
            // The session may end. A save that has begun holds it up once it
            // ends (WM_ENDSESSION), and the system shows why.
            if (commands.saving()) {
                ShutdownBlockReasonCreate(hwnd_, L"ファイルを保存しています。");
            }
            return TRUE;
        case WM_ENDSESSION:
            if (wparam != FALSE) {
                // The session ends, and the program with it once this returns:
                // as 終了, but the save that has begun ends first.
                commands.finish_saves();
                ShutdownBlockReasonDestroy(hwnd_);
                commands.mnu_file_exit_Click();
            } else {
                ShutdownBlockReasonDestroy(hwnd_);
            }
            return 0;
        case WM_DESTROY:
            // Whatever closes the window (終了, the close box, Alt+F4) closes
            // it for the commands too.
            commands.window_closed();
            KillTimer(hwnd_, busy_timer);
            queue_->close();
            if (quit_when_closed_) {
                PostQuitMessage(0);
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

void Form1::on_command(int id, int code, HWND from) {
    // Menu items come with no control; buttons with BN_CLICKED. Enter and
    // Esc send IDOK and IDCANCEL, which nothing here answers.
    const bool menu = from == nullptr && code == 0;
    const bool clicked = from != nullptr && code == BN_CLICKED;
    struct Handler {
        int id;
        bool menu_item;
        void (app::Commands::*click)();
    };
    static constexpr Handler handlers[] = {
        {id_mnu_file_open, true, &app::Commands::mnu_file_open_Click},
        {id_mnu_file_save, true, &app::Commands::mnu_file_save_Click},
        {id_mnu_file_exit, true, &app::Commands::mnu_file_exit_Click},
        {id_Command2, false, &app::Commands::Command2_Click},
        {id_cmd_disp, false, &app::Commands::cmd_disp_Click},
        {id_cmd_next, false, &app::Commands::cmd_next_Click},
        {id_Command3, false, &app::Commands::Command3_Click},
    };
    for (const Handler& handler : handlers) {
        if (handler.id == id && (handler.menu_item ? menu : clicked)) {
            (commands.*handler.click)();
            return;
        }
    }
}

void Form1::on_dpi_changed(int dpi_x, int dpi_y, const RECT& suggested) {
    dpi_x_ = dpi_x;
    dpi_y_ = dpi_y;
    make_fonts();
    place_controls();
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    layout();
}

void Form1::on_drop(HDROP drop) {
    // The first of the files dropped.
    std::u16string path;
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
        const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
        std::vector<wchar_t> name(length + 1, L'\0');
        DragQueryFileW(drop, 0, name.data(), length + 1);
        path.assign(name.begin(), name.begin() + length);
    }
    DragFinish(drop);
    if (!path.empty()) {
        display_file(std::move(path));
    }
}

void Form1::refresh_cursor() const {
    POINT at{};
    GetCursorPos(&at);
    HWND under = WindowFromPoint(at);
    if (under != nullptr && (under == hwnd_ || IsChild(hwnd_, under))) {
        const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
        SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                     MAKELPARAM(hit, WM_MOUSEMOVE));
    }
}

bool Form1::translate(MSG& msg) {
    if (hwnd_ == nullptr) {
        return false;
    }
    // A character typed on a control that takes none (a button) is, to the
    // dialog manager, the access key of a button, pressed without Alt: a
    // stray x would end the program. Here only Alt and the letter press a
    // button; the character goes to the control, which leaves it alone.
    if (msg.message == WM_CHAR && msg.hwnd != nullptr && IsChild(hwnd_, msg.hwnd) &&
        (SendMessageW(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) &
         (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) == 0) {
        return false;
    }
    return IsDialogMessageW(hwnd_, &msg);
}

void Form1::display_file(std::u16string path) {
    commands.display_file(std::move(path));
}

void Form1::post_display_file(std::u16string path) {
    queue_->post([this, path = std::move(path)]() mutable { display_file(std::move(path)); });
}

// ---------------------------------------------------------------------------
// What the commands read and set.

std::u16string Form1::field_text() const {
    return text_of(Text1.hwnd);
}

void Form1::set_field_text(std::u16string_view text) {
    SetWindowTextW(Text1.hwnd, wide(text).c_str());
}

void Form1::set_listing(std::u16string_view text) {
    listing_->set_text(text);
}

void Form1::append_listing(std::u16string_view text) {
    listing_->append(text);
}

bool Form1::listing_empty() const {
    return listing_->text().empty();
}

bool Form1::write_listing(const app::TextPiece& piece) const {
    return listing_->write(piece);
}

void Form1::caret_to_end() {
    listing_->set_caret(listing_->text().size());
}

void Form1::set_caption(std::u16string_view caption) {
    if (hwnd_ != nullptr) {
        SetWindowTextW(hwnd_, wide(caption).c_str());
    }
}

void Form1::end_program() {
    if (hwnd_ != nullptr) {
        DestroyWindow(hwnd_);
    }
}

void Form1::set_busy(bool busy) {
    if (hwnd_ == nullptr) {
        return;
    }
    if (busy) {
        SetTimer(hwnd_, busy_timer, static_cast<UINT>(app::design::busy_delay.count()), nullptr);
        return;
    }
    KillTimer(hwnd_, busy_timer);
    if (busy_cursor_) {
        busy_cursor_ = false;
        refresh_cursor();
    }
}

}  // namespace win32
