// The Win32 listing view as a Windows text box, driven through real keys and
// the mouse: undo and redo, the text box's menu, words, the wheels, a drag
// that scrolls, the caret's width, the input method at the caret, and what
// it paints.
#include <windows.h>
// After windows.h, which they need.
#include <imm.h>
#include <ole2.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/win32/window_fixture.h"

namespace {

class ListingViewTest : public Win32Window {
  protected:
    win32::ListingView& view() { return form->listing(); }
    HWND view_window() { return form->Text2.hwnd; }

    // The view with `text`, the caret at `caret` and the focus.
    void start_with(std::u16string_view text, std::size_t caret) {
        view().set_text(text);
        SetFocus(view_window());
        ASSERT_TRUE(pump_until([&] { return GetFocus() == view_window(); }));
        view().set_caret(caret);
        pump();
    }
    bool text_becomes(std::u16string_view text) {
        return pump_until([&] { return view().text() == text; });
    }

    // A point of the view's client area on the screen.
    POINT on_screen(POINT client) {
        ClientToScreen(view_window(), &client);
        return client;
    }
};

// The mouse as a person moves it: to a point on the screen, and its buttons.
void mouse(DWORD flags, POINT at = {}, DWORD data = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    input.mi.mouseData = data;
    if (flags & MOUSEEVENTF_MOVE) {
        input.mi.dwFlags |= MOUSEEVENTF_ABSOLUTE;
        input.mi.dx = MulDiv(at.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
        input.mi.dy = MulDiv(at.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    }
    SendInput(1, &input, sizeof input);
}
void move_mouse(POINT at) {
    mouse(MOUSEEVENTF_MOVE, at);
}

// ---------------------------------------------------------------------------
// Undo.

TEST_F(ListingViewTest, TypedTextIsTakenBackWithCtrlZAndAltBackspaceAndMadeAgainWithCtrlY) {
    const std::u16string listing = u"File name=x\r\n\r\n";
    start_with(listing, listing.size());
    type_text(u"AB");
    press(VK_RETURN);
    type_text(u"日本");
    ASSERT_TRUE(text_becomes(listing + u"AB\r\n日本")) << utf8(view().text());

    press('Z', {VK_CONTROL});  // the characters typed after the line break
    EXPECT_TRUE(text_becomes(listing + u"AB\r\n")) << utf8(view().text());
    press(VK_BACK, {VK_MENU});  // the line break
    EXPECT_TRUE(text_becomes(listing + u"AB")) << utf8(view().text());
    press('Z', {VK_CONTROL});
    EXPECT_TRUE(text_becomes(listing)) << utf8(view().text());
    EXPECT_EQ(view().caret(), listing.size());

    press('Y', {VK_CONTROL});
    press('Y', {VK_CONTROL});
    press('Z', {VK_CONTROL, VK_SHIFT});
    EXPECT_TRUE(text_becomes(listing + u"AB\r\n日本")) << utf8(view().text());
    // Alt+Backspace left no menu open: typing still goes into the view.
    type_text(u"!");
    EXPECT_TRUE(text_becomes(listing + u"AB\r\n日本!")) << utf8(view().text());
}

TEST_F(ListingViewTest, ACutAPasteABackspaceAndADeleteAreEachTakenBackAsOneEdit) {
    start_with(u"0123456789", 10);
    press(VK_LEFT, {VK_SHIFT});
    press(VK_LEFT, {VK_SHIFT});
    press('X', {VK_CONTROL});
    ASSERT_TRUE(text_becomes(u"01234567"));
    press(VK_HOME);
    press('V', {VK_CONTROL});
    ASSERT_TRUE(text_becomes(u"8901234567"));
    press(VK_BACK);
    press(VK_BACK);
    ASSERT_TRUE(text_becomes(u"01234567"));
    press(VK_DELETE);
    press(VK_DELETE);
    ASSERT_TRUE(text_becomes(u"234567"));
    for (const char16_t* step : {u"01234567", u"8901234567", u"01234567", u"0123456789"}) {
        press('Z', {VK_CONTROL});
        EXPECT_TRUE(text_becomes(step)) << utf8(step) << " / " << utf8(view().text());
    }
}

TEST_F(ListingViewTest, DisplayAndNextAreNotTakenBackAndStartTheHistoryAfresh) {
    TestFolder folder;
    const std::u16string path = folder / u"ページ.bin";
    write_file(path, counting_bytes(600));
    set_field(path);
    click(form->cmd_disp);
    SetFocus(view_window());
    press(VK_END, {VK_CONTROL});
    type_text(u"typed");
    ASSERT_TRUE(pump_until([&] { return view().text().ends_with(u"typed"); }));
    click(form->cmd_next);
    const std::u16string two_pages = view().text();
    ASSERT_NE(two_pages.find(u"0000256|"), std::u16string::npos);
    SetFocus(view_window());
    press('Z', {VK_CONTROL});
    pump();
    EXPECT_EQ(view().text(), two_pages);  // neither the page nor what was typed before it

    type_text(u"again");
    ASSERT_TRUE(pump_until([&] { return view().text().ends_with(u"again"); }));
    click(form->cmd_disp);
    const std::u16string one_page = view().text();
    SetFocus(view_window());
    press('Z', {VK_CONTROL});
    pump();
    EXPECT_EQ(view().text(), one_page);
    EXPECT_FALSE(SendMessageW(view_window(), EM_CANUNDO, 0, 0));
}

// A text dragged from elsewhere and dropped: OLE's drag and drop, which the
// program starts (OleInitialize) before its window.
class ListingViewDropTest : public ListingViewTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        ListingViewTest::SetUp();
    }
    void TearDown() override {
        ListingViewTest::TearDown();
        OleUninitialize();
    }
};

// Lets the mouse button go once it is up.
class DropSource : public IDropSource {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropSource)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
        return escape ? DRAGDROP_S_CANCEL : (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

void put_on_clipboard(HWND owner, std::u16string_view text) {
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    auto* out = static_cast<char16_t*>(GlobalLock(memory));
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

POINT drop_point;  // where the drag goes, on the screen

// Drags what `data` holds from the field onto `to` (on the screen) with the
// mouse, and lets it go there.
HRESULT drag_and_drop(HWND field, IDataObject* data, POINT to) {
    drop_point = to;
    RECT from{};
    GetWindowRect(field, &from);
    move_mouse({from.left + 5, from.top + 5});
    mouse(MOUSEEVENTF_LEFTDOWN);
    pump(nullptr);
    SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        move_mouse(drop_point);
        move_mouse({drop_point.x + 1, drop_point.y});
        mouse(MOUSEEVENTF_LEFTUP);
    });
    DropSource source;
    DWORD effect = 0;
    return DoDragDrop(data, &source, DROPEFFECT_COPY, &effect);
}

TEST_F(ListingViewDropTest, ATextDroppedGoesInWhereItFallsAndIsTakenBackAsOneEdit) {
    start_with(u"first line\r\nsecond line", 0);
    put_on_clipboard(form->hwnd(), u"dropped\n");
    IDataObject* data = nullptr;
    ASSERT_EQ(OleGetClipboard(&data), S_OK);
    // Onto the start of the view's second line.
    const POINT second_line = view().position_of(12);
    EXPECT_EQ(
        drag_and_drop(form->Text1.hwnd, data,
                      on_screen({second_line.x + 1, second_line.y + view().line_height() / 2})),
        DRAGDROP_S_DROP);
    data->Release();
    EXPECT_TRUE(text_becomes(u"first line\r\ndropped\r\nsecond line")) << utf8(view().text());
    press('Z', {VK_CONTROL});
    EXPECT_TRUE(text_becomes(u"first line\r\nsecond line")) << utf8(view().text());
}

TEST_F(ListingViewDropTest, AFileDroppedOnTheViewIsListedAsOneDroppedOnTheWindow) {
    TestFolder folder;
    const std::u16string path = folder / u"落とした.bin";
    write_file(path, counting_bytes(20));
    std::u16string names = path + u'\0' + u'\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(char16_t));
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    std::copy(names.begin(), names.end(),
              reinterpret_cast<char16_t*>(reinterpret_cast<char*>(files) + sizeof(DROPFILES)));
    GlobalUnlock(memory);
    ASSERT_TRUE(OpenClipboard(form->hwnd()));
    EmptyClipboard();
    SetClipboardData(CF_HDROP, memory);
    CloseClipboard();
    IDataObject* data = nullptr;
    ASSERT_EQ(OleGetClipboard(&data), S_OK);
    EXPECT_EQ(drag_and_drop(form->Text1.hwnd, data, on_screen({50, 50})), DRAGDROP_S_DROP);
    data->Release();
    EXPECT_TRUE(pump_until([&] { return form->commands.file_pos == 21; }));
    EXPECT_EQ(field(), path);
}

// ---------------------------------------------------------------------------
// The text box's menu.

// What a menu showed: its items' texts ("" for a separator) and which were
// greyed (a separator is neither).
struct MenuItem {
    std::u16string text;
    bool greyed = false;
    bool operator==(const MenuItem&) const = default;
};
std::ostream& operator<<(std::ostream& out, const MenuItem& item) {
    return out << utf8(item.text) << (item.greyed ? " (greyed)" : "");
}

// Reads the menu that opens next, once it is shown, and then presses `key`
// in it: the menu loop runs the timers of the thread that opened it.
struct MenuReader {
    std::vector<MenuItem> items;
    WORD key = VK_ESCAPE;
    bool seen = false;
};
MenuReader* reading = nullptr;

void read_next_menu(MenuReader& reader) {
    reading = &reader;
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR timer, DWORD) {
        HWND popup = FindWindowW(L"#32768", nullptr);
        if (popup == nullptr || !IsWindowVisible(popup) || reading->seen) {
            return;
        }
        KillTimer(nullptr, timer);
        reading->seen = true;
        HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[128] = {};
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_STRING | MIIM_STATE | MIIM_FTYPE;
            info.dwTypeData = text;
            info.cch = 128;
            GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
            const bool separator = (info.fType & MFT_SEPARATOR) != 0;
            reading->items.push_back({reinterpret_cast<const char16_t*>(text),
                                      !separator && (info.fState & MFS_GRAYED) != 0});
        }
        press(reading->key);
    });
}

// The menu of the file-name field, a real EDIT control, opened with a right
// click: what the listing view's has to show.
std::vector<std::u16string> texts(const std::vector<MenuItem>& items) {
    std::vector<std::u16string> out;
    for (const MenuItem& item : items) {
        out.push_back(item.text);
    }
    return out;
}

TEST_F(ListingViewTest, TheTextBoxMenuOpensWithTheMouseShiftF10AndTheMenuKeyAndDoesWhatItSays) {
    // The field's own menu, for its texts.
    RECT field{};
    GetWindowRect(form->Text1.hwnd, &field);
    MenuReader fields;
    read_next_menu(fields);
    move_mouse({field.left + 5, field.top + 5});
    mouse(MOUSEEVENTF_RIGHTDOWN);
    mouse(MOUSEEVENTF_RIGHTUP);
    ASSERT_TRUE(pump_until([&] { return fields.seen; }));

    // Nothing to undo, select or paste: only すべて選択 applies.
    put_on_clipboard(form->hwnd(), u"");
    OpenClipboard(form->hwnd());
    EmptyClipboard();
    CloseClipboard();
    start_with(u"abc", 1);
    MenuReader first;
    read_next_menu(first);
    move_mouse(on_screen({20, 5}));
    mouse(MOUSEEVENTF_RIGHTDOWN);
    mouse(MOUSEEVENTF_RIGHTUP);
    ASSERT_TRUE(pump_until([&] { return first.seen; }));
    const std::vector<MenuItem> expected = {
        {u"元に戻す(&U)", true},
        {u"", false},
        {u"切り取り(&T)", true},
        {u"コピー(&C)", true},
        {u"貼り付け(&P)", true},
        {u"削除(&D)", true},
        {u"", false},
        {u"すべて選択(&A)", false},
    };
    EXPECT_EQ(first.items, expected);
    EXPECT_EQ(texts(first.items), texts(fields.items));
    EXPECT_EQ(view().text(), u"abc");

    // Something typed, selected and on the clipboard: all apply; A selects
    // everything.
    type_text(u"x");
    press(VK_LEFT, {VK_SHIFT});
    put_on_clipboard(form->hwnd(), u"clip");
    MenuReader second;
    second.key = 'A';
    read_next_menu(second);
    press(VK_F10, {VK_SHIFT});
    ASSERT_TRUE(pump_until([&] { return second.seen; }));
    ASSERT_EQ(second.items.size(), expected.size());
    for (const MenuItem& item : second.items) {
        EXPECT_FALSE(item.greyed) << item;
    }
    EXPECT_TRUE(pump_until([&] { return view().document().selection_end() == 4; }));
    EXPECT_EQ(view().document().selection_start(), 0u);

    // Everything selected: すべて選択 is greyed; D deletes it, and Ctrl+Z
    // brings it back.
    MenuReader third;
    third.key = 'D';
    read_next_menu(third);
    press(VK_APPS);
    ASSERT_TRUE(pump_until([&] { return third.seen; }));
    ASSERT_EQ(third.items.size(), expected.size());
    EXPECT_TRUE(third.items.back().greyed);
    EXPECT_TRUE(text_becomes(u""));
    press('Z', {VK_CONTROL});
    EXPECT_TRUE(text_becomes(u"axbc"));
}

// ---------------------------------------------------------------------------
// Words and motion.

// A click (or two) of the left button at `at` on the screen.
void click_at(POINT at, int clicks = 1) {
    move_mouse(at);
    for (int i = 0; i < clicks; ++i) {
        mouse(MOUSEEVENTF_LEFTDOWN);
        mouse(MOUSEEVENTF_LEFTUP);
    }
}

TEST_F(ListingViewTest, ADoubleClickSelectsTheWordUnderThePointerWithItsSpaces) {
    start_with(u"0000016| 7F 41 7E FF | .A~. | \r\n日本語のファイル", 0);
    const int middle = view().line_height() / 2;
    const auto point_in = [&](std::size_t index) {
        const POINT at = view().position_of(index);
        return on_screen({at.x + 2, at.y + middle});
    };
    click_at(point_in(10), 2);  // on the F of 7F
    EXPECT_TRUE(pump_until([&] { return view().document().selected_text() == u"7F "; }))
        << utf8(view().document().selected_text());
    Sleep(GetDoubleClickTime() + 50);  // not a third click
    click_at(point_in(33), 2);         // on 本
    EXPECT_TRUE(pump_until([&] { return view().document().selected_text() == u"本"; }))
        << utf8(view().document().selected_text());
}

TEST_F(ListingViewTest, CtrlArrowsGoByWordsShiftSelectsAndCtrlBackspaceAndCtrlDeleteTakeAWord) {
    start_with(u"0000016| 7F 41 | .A | \r\nnext", 0);
    const auto caret_becomes = [&](std::size_t index) {
        return pump_until([&] { return view().caret() == index; });
    };
    press(VK_RIGHT, {VK_CONTROL});
    EXPECT_TRUE(caret_becomes(9));  // at 7F
    press(VK_RIGHT, {VK_CONTROL});
    EXPECT_TRUE(caret_becomes(12));  // at 41
    press(VK_RIGHT, {VK_CONTROL, VK_SHIFT});
    EXPECT_TRUE(caret_becomes(15));
    EXPECT_EQ(view().document().selected_text(), u"41 ");
    press(VK_END);
    press(VK_RIGHT, {VK_CONTROL});
    EXPECT_TRUE(caret_becomes(24));  // from the end of a line to the start of the next
    press(VK_LEFT, {VK_CONTROL});
    EXPECT_TRUE(caret_becomes(22));  // and back to the end of the line before
    press(VK_LEFT, {VK_CONTROL});
    EXPECT_TRUE(caret_becomes(20));

    press(VK_BACK, {VK_CONTROL});  // ".A " goes
    EXPECT_TRUE(text_becomes(u"0000016| 7F 41 | | \r\nnext")) << utf8(view().text());
    press(VK_HOME);
    press(VK_DELETE, {VK_CONTROL});  // and "0000016| "
    EXPECT_TRUE(text_becomes(u"7F 41 | | \r\nnext")) << utf8(view().text());
    press('Z', {VK_CONTROL});
    press('Z', {VK_CONTROL});
    EXPECT_TRUE(text_becomes(u"0000016| 7F 41 | .A | \r\nnext")) << utf8(view().text());
}

std::u16string long_lines(int count, std::size_t width) {
    std::u16string text;
    for (int i = 0; i < count; ++i) {
        text += std::u16string(width, static_cast<char16_t>(u'0' + i % 10)) + u"\r\n";
    }
    return text;
}

TEST_F(ListingViewTest, TheWheelWithShiftAndTheHorizontalWheelScrollSideways) {
    start_with(long_lines(100, 400), 0);
    move_mouse(on_screen({50, 50}));
    const auto left = [&] { return view().position_of(0).x; };  // the text's left edge
    const LONG start = left();
    send_keys({{VK_SHIFT}});
    mouse(MOUSEEVENTF_WHEEL, {}, static_cast<DWORD>(-WHEEL_DELTA));  // down: to the right
    send_keys({{VK_SHIFT, true}});
    EXPECT_TRUE(pump_until([&] { return left() < start; }));
    EXPECT_EQ(view().top_line(), 0u);
    const LONG after_shift = left();
    mouse(MOUSEEVENTF_HWHEEL, {}, WHEEL_DELTA);  // tilted right
    EXPECT_TRUE(pump_until([&] { return left() < after_shift; }));
    mouse(MOUSEEVENTF_HWHEEL, {}, static_cast<DWORD>(-2 * WHEEL_DELTA));  // and back left
    EXPECT_TRUE(pump_until([&] { return left() == start; }));
    mouse(MOUSEEVENTF_WHEEL, {}, static_cast<DWORD>(-WHEEL_DELTA));  // without Shift: down
    EXPECT_TRUE(pump_until([&] { return view().top_line() > 0; }));
    EXPECT_EQ(left(), start);
}

TEST_F(ListingViewTest, ADragPastTheBottomKeepsScrollingWhileTheMouseIsHeldStill) {
    start_with(long_lines(300, 20), 0);
    RECT client{};
    GetClientRect(view_window(), &client);
    move_mouse(on_screen({1, 5}));  // before the first character
    mouse(MOUSEEVENTF_LEFTDOWN);
    move_mouse(on_screen({10, client.bottom / 2}));
    move_mouse(on_screen({10, client.bottom + 10}));  // below the view, then still
    ASSERT_TRUE(pump_until([&] { return view().top_line() > 0; }));
    const std::size_t first = view().top_line();
    const auto until = GetTickCount64() + 500;
    while (GetTickCount64() < until) {
        pump();
        Sleep(10);
    }
    const std::size_t later = view().top_line();
    EXPECT_GT(later, first + 3);
    EXPECT_EQ(view().document().selection_start(), 0u);
    EXPECT_GT(view().document().selection_end(), 0u);
    mouse(MOUSEEVENTF_LEFTUP);
    pump();
    const std::size_t released = view().top_line();
    Sleep(300);
    pump();
    EXPECT_EQ(view().top_line(), released);  // no more once the button is up
}

TEST_F(ListingViewTest, TheCaretIsAsWideAsTheSystemsSetting) {
    DWORD width = 1;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &width, 0));
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETCARETWIDTH, 0, reinterpret_cast<void*>(3), 0));
    SetFocus(form->Text1.hwnd);
    start_with(u"abc", 1);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &info));
    SystemParametersInfoW(SPI_SETCARETWIDTH, 0, reinterpret_cast<void*>(std::uintptr_t{width}), 0);
    EXPECT_EQ(info.hwndCaret, view_window());
    EXPECT_EQ(info.rcCaret.right - info.rcCaret.left, 3);
    EXPECT_EQ(info.rcCaret.bottom - info.rcCaret.top, view().line_height());
}

// ---------------------------------------------------------------------------
// The input method.

// The pixels of `window`'s client area as the screen shows them, row by row.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> colours;  // 0x00RRGGBB

    COLORREF at(int x, int y) const { return colours[static_cast<std::size_t>(y) * width + x]; }
    // How many pixels of the rectangle differ from `colour`.
    int differing(const RECT& area, COLORREF colour) const {
        int count = 0;
        for (int y = std::max(0L, area.top); y < std::min<LONG>(area.bottom, height); ++y) {
            for (int x = std::max(0L, area.left); x < std::min<LONG>(area.right, width); ++x) {
                count += at(x, y) != colour;
            }
        }
        return count;
    }
};

// Copies `window`'s client area from `from` (the window's own device context
// by default: what the screen shows), or what `paint` draws into a bitmap
// filled with `fill` beforehand.
Pixels pixels_of(HWND window, const std::function<void(HDC)>& paint = {},
                 COLORREF fill = RGB(255, 0, 255)) {
    RECT client{};
    GetClientRect(window, &client);
    Pixels pixels;
    pixels.width = client.right;
    pixels.height = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = pixels.width;
    info.bmiHeader.biHeight = -pixels.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (paint) {
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(memory, &client, brush);
        DeleteObject(brush);
        paint(memory);
    } else {
        BitBlt(memory, 0, 0, pixels.width, pixels.height, screen, 0, 0, SRCCOPY);
    }
    GdiFlush();
    const auto* words = static_cast<const DWORD*>(bits);
    for (int i = 0; i < pixels.width * pixels.height; ++i) {
        const DWORD bgr = words[i] & 0xFFFFFF;  // 0x00RRGGBB in a DIB
        pixels.colours.push_back(bgr);
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return pixels;
}

// COLOR_WINDOW as a DIB holds it.
COLORREF window_colour() {
    const COLORREF c = GetSysColor(COLOR_WINDOW);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// The input method of `window` composing `text`, as a Japanese one does
// while the user types.
void compose(HWND window, std::u16string_view text) {
    HIMC context = ImmGetContext(window);
    ImmSetOpenStatus(context, TRUE);
    ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<char16_t*>(text.data()),
                             static_cast<DWORD>(text.size() * sizeof(char16_t)), nullptr, 0);
    ImmReleaseContext(window, context);
}
void finish_composing(HWND window, DWORD how = CPS_COMPLETE) {
    HIMC context = ImmGetContext(window);
    ImmNotifyIME(context, NI_COMPOSITIONSTR, how, 0);
    ImmReleaseContext(window, context);
}

TEST_F(ListingViewTest, WhenTheInputMethodStartsComposingItsWindowsGoToTheCaret) {
    start_with(u"abc\r\ndef", 6);
    compose(view_window(), u"にほんご");
    pump();
    const POINT caret = view().position_of(6);
    HIMC context = ImmGetContext(view_window());
    COMPOSITIONFORM composition{};
    ASSERT_TRUE(ImmGetCompositionWindow(context, &composition));
    EXPECT_EQ(composition.dwStyle, static_cast<DWORD>(CFS_POINT));
    EXPECT_EQ(composition.ptCurrentPos.x, caret.x);
    EXPECT_EQ(composition.ptCurrentPos.y, caret.y);
    CANDIDATEFORM candidates{};
    ASSERT_TRUE(ImmGetCandidateWindow(context, 0, &candidates));
    EXPECT_EQ(candidates.dwStyle, static_cast<DWORD>(CFS_EXCLUDE));
    EXPECT_EQ(candidates.ptCurrentPos.x, caret.x);
    EXPECT_EQ(candidates.rcArea.bottom - candidates.rcArea.top, view().line_height());
    ImmReleaseContext(view_window(), context);
    finish_composing(view_window(), CPS_CANCEL);
    pump();
    EXPECT_EQ(view().text(), u"abc\r\ndef");
}

TEST_F(ListingViewTest, WhatTheInputMethodComposesShowsAtTheCaretAndItsResultIsOneEdit) {
    start_with(u"abc", 3);
    UpdateWindow(view_window());
    const POINT caret = view().position_of(3);
    // Where four wide characters go after the caret, on its line.
    const RECT after{caret.x + 2, caret.y, caret.x + 8 * view().line_height(),
                     caret.y + view().line_height() - 2};
    EXPECT_EQ(pixels_of(view_window()).differing(after, window_colour()), 0);

    compose(view_window(), u"にほんご");
    pump();
    UpdateWindow(view_window());
    HideCaret(view_window());  // the glyphs alone
    EXPECT_GT(pixels_of(view_window()).differing(after, window_colour()), 40)
        << "nothing drawn at the caret while composing";
    ShowCaret(view_window());
    EXPECT_EQ(view().text(), u"abc");  // not in the text until it is done
    POINT shown{};
    GetCaretPos(&shown);
    EXPECT_GT(shown.x, caret.x);  // at the end of what is composed

    finish_composing(view_window());
    EXPECT_TRUE(text_becomes(u"abcにほんご")) << utf8(view().text());
    press('Z', {VK_CONTROL});
    EXPECT_TRUE(text_becomes(u"abc")) << utf8(view().text());
    press('Y', {VK_CONTROL});
    EXPECT_TRUE(text_becomes(u"abcにほんご")) << utf8(view().text());
}

TEST_F(ListingViewTest, TheInputMethodMayConvertTheSelectionAgain) {
    start_with(u"first\r\n日本語の文", 0);
    view().document().select(8, 10);  // 本語
    const auto size = SendMessageW(view_window(), WM_IME_REQUEST, IMR_RECONVERTSTRING, 0);
    ASSERT_GT(size, static_cast<LRESULT>(sizeof(RECONVERTSTRING)));
    std::vector<BYTE> memory(static_cast<std::size_t>(size));
    auto* reconvert = reinterpret_cast<RECONVERTSTRING*>(memory.data());
    reconvert->dwSize = static_cast<DWORD>(size);
    ASSERT_EQ(SendMessageW(view_window(), WM_IME_REQUEST, IMR_RECONVERTSTRING,
                           reinterpret_cast<LPARAM>(reconvert)),
              size);
    const auto* line = reinterpret_cast<const char16_t*>(memory.data() + reconvert->dwStrOffset);
    EXPECT_EQ(std::u16string(line, reconvert->dwStrLen), u"日本語の文");
    EXPECT_EQ(reconvert->dwCompStrOffset, 2u);  // bytes
    EXPECT_EQ(reconvert->dwCompStrLen, 2u);     // characters

    IMECHARPOSITION position{};
    position.dwSize = sizeof position;
    position.dwCharPos = 1;
    ASSERT_TRUE(SendMessageW(view_window(), WM_IME_REQUEST, IMR_QUERYCHARPOSITION,
                             reinterpret_cast<LPARAM>(&position)));
    const POINT expected = on_screen(view().position_of(9));
    EXPECT_EQ(position.pt.x, expected.x);
    EXPECT_EQ(position.pt.y, expected.y);
    EXPECT_EQ(position.cLineHeight, static_cast<UINT>(view().line_height()));

    // The input method's own choice of what to convert becomes the selection.
    reconvert->dwCompStrOffset = 0;
    reconvert->dwCompStrLen = 3;
    EXPECT_TRUE(SendMessageW(view_window(), WM_IME_REQUEST, IMR_CONFIRMRECONVERTSTRING,
                             reinterpret_cast<LPARAM>(reconvert)));
    EXPECT_EQ(view().document().selected_text(), u"日本語");
}

// ---------------------------------------------------------------------------
// Painting.

TEST_F(ListingViewTest, EveryPixelIsPaintedTheMarginBeforeTheTextIncluded) {
    // Glyphs that reach their cell's left edge.
    start_with(long_lines(60, 300), 0);
    const auto background_columns = [&](const Pixels& shown, int columns) {
        int wrong = 0;
        for (int y = 0; y < shown.height; ++y) {
            for (int x = 0; x < columns; ++x) {
                wrong += shown.at(x, y) != window_colour();
            }
        }
        return wrong;
    };
    const auto print = [&] {
        return pixels_of(view_window(),
                         [&](HDC dc) { PrintWindow(view_window(), dc, PW_CLIENTONLY); });
    };
    // Painted into a bitmap filled with magenta: none of it is left.
    const Pixels printed = print();
    const RECT all{0, 0, printed.width, printed.height};
    EXPECT_EQ(printed.differing(all, RGB(255, 0, 255)), printed.width * printed.height)
        << "the fill shows through";
    EXPECT_EQ(background_columns(printed, 2), 0);

    // Scrolled right so that glyphs cross the left edge, and back: no
    // fragment of them stays in the margin on the screen, where the label
    // and the field that stand over the view are out of the way.
    ShowWindow(form->Label1.hwnd, SW_HIDE);
    ShowWindow(form->Text1.hwnd, SW_HIDE);
    HideCaret(view_window());
    SendMessageW(view_window(), WM_HSCROLL, SB_PAGEDOWN, 0);
    UpdateWindow(view_window());
    EXPECT_GT(background_columns(pixels_of(view_window()), 2), 0) << "no glyph at the edge";
    SendMessageW(view_window(), WM_HSCROLL, SB_TOP, 0);
    UpdateWindow(view_window());
    EXPECT_EQ(background_columns(pixels_of(view_window()), 2), 0);
    ShowCaret(view_window());
}

}  // namespace
