// The Win32 window as it opens, its places in twips, its layout on resizing
// and on a change of DPI, the tab order and the access keys, driven through
// the real controls and keys.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>

#include "app/layout.h"
#include "tests/win32/window_fixture.h"
#include "win32/listing_font.h"

namespace {

// A control's place in pixels, in its window's client area.
RECT place_of(HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

RECT client_of(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return client;
}

int pixels(double twips, int dpi) {
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

std::u16string menu_text(HMENU menu, UINT position) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, position, text, 64, MF_BYPOSITION);
    const std::wstring words(text);
    return {words.begin(), words.end()};
}

using WindowTest = Win32Window;

TEST_F(WindowTest, OpensAsDesigned) {
    EXPECT_EQ(caption(), u"Plim");
    EXPECT_EQ(field(), u"");
    EXPECT_EQ(listing(), u"");
    EXPECT_EQ(form->commands.Text3, u"Text3");
    EXPECT_EQ(form->commands.file_pos, 0);
    EXPECT_EQ(text_of(form->Label1.hwnd), u"ファイル名");
    EXPECT_EQ(text_of(form->cmd_next.hwnd), u"次(&N)");
    EXPECT_EQ(text_of(form->Command3.hwnd), u"終了(&X)");
    EXPECT_EQ(text_of(form->Command2.hwnd), u"参照(&B)");
    EXPECT_EQ(text_of(form->cmd_disp.hwnd), u"表示(&D)");
    EXPECT_EQ(GetFocus(), form->Text1.hwnd);

    // One menu of three items, none a separator, none with a shortcut key.
    HMENU bar = GetMenu(form->hwnd());
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(menu_text(bar, 0), u"ファイル(&F)");
    ASSERT_EQ(GetSubMenu(bar, 0), form->mnu_file);
    ASSERT_EQ(GetMenuItemCount(form->mnu_file), 3);
    EXPECT_EQ(menu_text(form->mnu_file, 0), u"開く(&O)");
    EXPECT_EQ(menu_text(form->mnu_file, 1), u"保存(&S)");
    EXPECT_EQ(menu_text(form->mnu_file, 2), u"終了(&X)");
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(GetMenuState(form->mnu_file, i, MF_BYPOSITION) &
                      (MF_SEPARATOR | MF_DISABLED | MF_GRAYED | MF_CHECKED),
                  0u);
    }
    // No default button: each button is a plain push button, and the
    // window names none.
    for (const win32::Control* button :
         {&form->cmd_next, &form->Command3, &form->Command2, &form->cmd_disp}) {
        EXPECT_EQ(GetWindowLongW(button->hwnd, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
        EXPECT_EQ(SendMessageW(button->hwnd, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, 0);
    }
    EXPECT_NE(HIWORD(SendMessageW(form->hwnd(), DM_GETDEFID, 0, 0)), DC_HASDEFID);

    // The listing view: both scroll bars, its font at 13.5 points in the
    // Japanese character set, regular, fixed pitch.
    const LONG style = GetWindowLongW(form->Text2.hwnd, GWL_STYLE);
    EXPECT_TRUE((style & WS_HSCROLL) && (style & WS_VSCROLL));
    auto font = reinterpret_cast<HFONT>(SendMessageW(form->Text2.hwnd, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW asked{};
    GetObjectW(font, sizeof asked, &asked);
    EXPECT_EQ(asked.lfHeight, -std::lround(13.5 * form->dpi_y() / 72));
    EXPECT_EQ(asked.lfWeight, FW_NORMAL);
    EXPECT_EQ(asked.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_FALSE(asked.lfItalic || asked.lfUnderline || asked.lfStrikeOut);
    HDC dc = GetDC(form->Text2.hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE i{}, w{};
    GetTextExtentPoint32W(dc, L"i", 1, &i);
    GetTextExtentPoint32W(dc, L"W", 1, &w);
    SelectObject(dc, old);
    ReleaseDC(form->Text2.hwnd, dc);
    EXPECT_EQ(metrics.tmCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(i.cx, w.cx);
}

TEST(ListingFont, TerminalWhereItIsElseAFixedPitchJapaneseFace) {
    using win32::Face;
    EXPECT_EQ(win32::choose_face({{L"MS Gothic", true, true}, {L"Terminal", true, false}}),
              L"Terminal");
    EXPECT_EQ(win32::choose_face({{L"@MS Gothic", true, true},
                                  {L"IPA Pゴシック", false, true},
                                  {L"Some Mono JP", true, true},
                                  {L"IPAゴシック", true, true}}),
              L"IPAゴシック");
    EXPECT_EQ(win32::choose_face({{L"Some Bitmap", true, false}, {L"Some Mono JP", true, true}}),
              L"Some Mono JP");
    EXPECT_EQ(win32::choose_face({{L"Some Bitmap", true, false}, {L"Proportional", false, true}}),
              L"Some Bitmap");
    EXPECT_EQ(win32::choose_face({}), L"Terminal");
}

TEST_F(WindowTest, ControlsStandAtTheirTwipsOnTheScreensDpi) {
    const int x = form->dpi_x();
    const int y = form->dpi_y();
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(x, GetDeviceCaps(screen, LOGPIXELSX));
    EXPECT_EQ(y, GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);

    const RECT client = client_of(form->hwnd());
    EXPECT_EQ(client.right, pixels(10170, x));
    EXPECT_EQ(client.bottom, pixels(6570, y));
    POINT corner{0, 0};
    ClientToScreen(form->hwnd(), &corner);
    EXPECT_EQ(corner.x, pixels(2820, x));
    EXPECT_EQ(corner.y, pixels(3135, y));

    struct Place {
        const win32::Control* control;
        double left, top, width, height;
    };
    for (const Place& p :
         {Place{&form->cmd_next, 2280, 0, 1005, 375}, Place{&form->Command3, 3360, 0, 975, 375},
          Place{&form->Command2, 120, 0, 975, 375}, Place{&form->cmd_disp, 1200, 0, 975, 375}}) {
        const RECT r = place_of(p.control->hwnd);
        EXPECT_EQ(r.left, pixels(p.left, x));
        EXPECT_EQ(r.top, pixels(p.top, y));
        EXPECT_EQ(r.right - r.left, pixels(p.width, x));
        EXPECT_EQ(r.bottom - r.top, pixels(p.height, y));
    }

    // After the first layout: the label at the left edge, as large as its
    // caption; the listing view across the whole client area below the
    // buttons; the field from the label's end to the window's outer width.
    const RECT label = place_of(form->Label1.hwnd);
    SIZE caption{};
    HDC dc = GetDC(form->Label1.hwnd);
    HGDIOBJ old = SelectObject(
        dc, reinterpret_cast<HFONT>(SendMessageW(form->Label1.hwnd, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(dc, L"ファイル名", 5, &caption);
    SelectObject(dc, old);
    ReleaseDC(form->Label1.hwnd, dc);
    EXPECT_EQ(label.left, 0);
    EXPECT_EQ(label.top, pixels(1440, y));
    EXPECT_EQ(label.right - label.left, caption.cx);
    EXPECT_EQ(label.bottom - label.top, caption.cy);
    EXPECT_DOUBLE_EQ(form->Label1.Width, caption.cx * 1440.0 / x);

    const RECT text2 = place_of(form->Text2.hwnd);
    EXPECT_EQ(text2.left, 0);
    EXPECT_EQ(text2.top, pixels(480, y));
    EXPECT_EQ(text2.right, client.right);
    EXPECT_EQ(text2.bottom, client.bottom);

    RECT outer{};
    GetWindowRect(form->hwnd(), &outer);
    const RECT text1 = place_of(form->Text1.hwnd);
    EXPECT_EQ(text1.left, caption.cx);
    EXPECT_EQ(text1.top, pixels(2280, y));
    EXPECT_EQ(text1.bottom - text1.top, pixels(270, y));
    EXPECT_EQ(text1.right, outer.right - outer.left);

    // The label and the field stand above the listing view.
    const auto top_child_at = [&](LONG left, LONG top) {
        return ChildWindowFromPointEx(form->hwnd(), POINT{left + 2, top + 2}, CWP_SKIPINVISIBLE);
    };
    EXPECT_EQ(top_child_at(label.left, label.top), form->Label1.hwnd);
    EXPECT_EQ(top_child_at(text1.left, text1.top), form->Text1.hwnd);
}

struct Resize {
    int dw, dh;
};
class Resizing : public Win32Window, public ::testing::WithParamInterface<Resize> {};

TEST_P(Resizing, TheListingAndTheFieldFollowTheWindowAndNothingElseMoves) {
    const Resize change = GetParam();
    const RECT buttons[] = {place_of(form->cmd_next.hwnd), place_of(form->Command3.hwnd),
                            place_of(form->Command2.hwnd), place_of(form->cmd_disp.hwnd)};
    const RECT label = place_of(form->Label1.hwnd);
    const RECT text1 = place_of(form->Text1.hwnd);
    const RECT text2 = place_of(form->Text2.hwnd);
    RECT outer{};
    GetWindowRect(form->hwnd(), &outer);

    SetWindowPos(form->hwnd(), nullptr, 0, 0, outer.right - outer.left + change.dw,
                 outer.bottom - outer.top + change.dh, SWP_NOMOVE | SWP_NOZORDER);
    pump();

    const RECT now2 = place_of(form->Text2.hwnd);
    const RECT now1 = place_of(form->Text1.hwnd);
    EXPECT_EQ(now2.right - now2.left, text2.right - text2.left + change.dw);
    EXPECT_EQ(now2.bottom - now2.top, text2.bottom - text2.top + change.dh);
    EXPECT_EQ(now2.bottom, client_of(form->hwnd()).bottom);
    EXPECT_EQ(now1.right - now1.left, text1.right - text1.left + change.dw);
    EXPECT_EQ(now2.top, text2.top);
    EXPECT_EQ(now1.top, text1.top);
    EXPECT_EQ(now1.left, text1.left);
    const RECT after[] = {place_of(form->cmd_next.hwnd), place_of(form->Command3.hwnd),
                          place_of(form->Command2.hwnd), place_of(form->cmd_disp.hwnd),
                          place_of(form->Label1.hwnd)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(EqualRect(&buttons[i], &after[i])) << i;
    }
    EXPECT_TRUE(EqualRect(&label, &after[4]));
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resizing,
                         ::testing::Values(Resize{137, 0}, Resize{-200, 0}, Resize{0, 91},
                                           Resize{33, -100}));

TEST_F(WindowTest, AClientAreaTooLowKeepsTheListingViewsHeight) {
    const auto height_for_client = [&](int client_height) {
        RECT outer{};
        GetWindowRect(form->hwnd(), &outer);
        const int frame = (outer.bottom - outer.top) - client_of(form->hwnd()).bottom;
        SetWindowPos(form->hwnd(), nullptr, 0, 0, outer.right - outer.left, client_height + frame,
                     SWP_NOMOVE | SWP_NOZORDER);
        pump();
    };
    const double before = form->Text2.Height;
    // 480 twips: the difference from Text2's top is not more than one twip.
    height_for_client(pixels(480, form->dpi_y()));
    ASSERT_EQ(client_of(form->hwnd()).bottom, pixels(480, form->dpi_y()));
    EXPECT_EQ(form->Text2.Height, before);
    // One pixel more.
    height_for_client(pixels(480, form->dpi_y()) + 1);
    EXPECT_DOUBLE_EQ(form->Text2.Height, 1440.0 / form->dpi_y());
    EXPECT_EQ(place_of(form->Text2.hwnd).bottom, client_of(form->hwnd()).bottom);
}

TEST_F(WindowTest, ANewDpiPutsEveryControlAtItsTwipsAgainAndRemakesTheFonts) {
    // As Windows sends it when the window moves to a screen of 144 DPI.
    RECT outer{};
    GetWindowRect(form->hwnd(), &outer);
    RECT suggested = outer;
    suggested.right = outer.left + (outer.right - outer.left) * 3 / 2;
    suggested.bottom = outer.top + (outer.bottom - outer.top) * 3 / 2;
    SendMessageW(form->hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
    pump();
    EXPECT_EQ(form->dpi_x(), 144);
    const RECT next = place_of(form->cmd_next.hwnd);
    EXPECT_EQ(next.left, pixels(2280, 144));
    EXPECT_EQ(next.right - next.left, pixels(1005, 144));
    EXPECT_EQ(next.bottom - next.top, pixels(375, 144));
    EXPECT_EQ(place_of(form->Text2.hwnd).top, pixels(480, 144));
    EXPECT_EQ(place_of(form->Text1.hwnd).top, pixels(2280, 144));
    EXPECT_EQ(place_of(form->Text2.hwnd).right, client_of(form->hwnd()).right);
    EXPECT_EQ(place_of(form->Text2.hwnd).bottom, client_of(form->hwnd()).bottom);
    LOGFONTW asked{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form->Text2.hwnd, WM_GETFONT, 0, 0)),
               sizeof asked, &asked);
    EXPECT_EQ(asked.lfHeight, -27);  // 13.5 points at 144 DPI
    // The label keeps to what its caption needs in the new font.
    EXPECT_EQ(place_of(form->Text1.hwnd).left, place_of(form->Label1.hwnd).right);
}

TEST_F(WindowTest, TabGoesFromTheFieldToTheListingAndThenTheButtonsInTheirOrder) {
    const HWND order[] = {form->Text2.hwnd,    form->cmd_disp.hwnd, form->Command2.hwnd,
                          form->Command3.hwnd, form->cmd_next.hwnd, form->Text1.hwnd};
    for (HWND next : order) {
        press(VK_TAB);
        ASSERT_TRUE(pump_until([&] { return GetFocus() == next; }))
            << "focus on " << GetDlgCtrlID(GetFocus()) << ", not " << GetDlgCtrlID(next);
    }
    press(VK_TAB, {VK_SHIFT});
    EXPECT_TRUE(pump_until([&] { return GetFocus() == form->cmd_next.hwnd; }));
    // Nothing was typed on the way.
    EXPECT_EQ(listing(), u"");
    EXPECT_EQ(field(), u"");
}

TEST_F(WindowTest, TheListingViewGivesBackExactlyWhatWasSetAppendedAndTyped) {
    win32::ListingView& view = form->listing();
    // Lone CRs and LFs end lines on the screen and stay as they were.
    view.set_text(u"File name=C:\\a\rb\nc\r\n\r\n");
    EXPECT_EQ(view.line_count(), 5u);
    view.append(u"\n");  // the CR LF before it stays one line end
    view.append(u"x\r");
    view.append(u"\ny");  // a CR and the LF after it are one line end
    EXPECT_EQ(view.text(), u"File name=C:\\a\rb\nc\r\n\r\n\nx\r\ny");
    EXPECT_EQ(view.line_count(), 7u);

    std::u16string written;
    EXPECT_TRUE(view.write([&](std::u16string_view piece) {
        written += piece;
        return true;
    }));
    EXPECT_EQ(written, view.text());

    // The user's typing: a line broken with Enter ends in CR LF.
    SetFocus(form->Text2.hwnd);
    press(VK_END, {VK_CONTROL});
    type_text(u"AB");
    press(VK_RETURN);
    type_text(u"日本");
    press(VK_BACK);
    EXPECT_TRUE(pump_until([&] { return view.text().ends_with(u"yAB\r\n日"); }))
        << utf8(view.text());
    // Backspace takes a CR LF as one.
    press(VK_BACK);
    press(VK_BACK);
    EXPECT_TRUE(pump_until([&] { return view.text().ends_with(u"yAB"); })) << utf8(view.text());
}

TEST_F(WindowTest, AppendingAPageDrawsTheEndOfTheListing) {
    win32::ListingView& view = form->listing();
    view.set_text(u"File name=x\r\n\r\n");
    std::u16string page;
    for (int line = 0; line < 18; ++line) {
        page += std::u16string(80, u'0' + line % 10) + u"\r\n";
    }
    for (int i = 0; i < 50; ++i) {
        view.append(page);
        view.set_caret(view.text().size());
    }
    pump();
    EXPECT_EQ(view.caret(), view.text().size());
    EXPECT_EQ(view.top_line() + view.visible_lines(), view.line_count());
    EXPECT_EQ(view.line_count(), 3u + 50 * 18);
}

}  // namespace
