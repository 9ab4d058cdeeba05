// Plim's one window on Win32: the menu, the buttons along the top, the
// file-name field with its label and the listing view, at their places in
// twips on a screen of any DPI, bound to the commands.
// Its controls keep the names of the window's design:
//   Text1      the file-name field, with its label Label1 (ファイル名)
//   Text2      the listing view
//   Command2   参照 (Browse): opens a file, as mnu_file_open does
//   cmd_disp   表示 (Display)
//   cmd_next   次 (Next)
//   Command3   終了 (Exit), as mnu_file_exit
//   mnu_file   the ファイル menu: mnu_file_open 開く, mnu_file_save 保存,
//              mnu_file_exit 終了
// The page buffer, Text3, the window's one variable, file_pos, and its file
// dialog object, CommonDialog1, are the commands' (app::Commands).
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/commands.h"
#include "win32/bindings.h"
#include "win32/listing_view.h"
#include "win32/post_queue.h"
#include "win32/services.h"

namespace win32 {

// What tests change in the window: the file work, how long a click waits for
// it, and whether closing the window ends the message loop.
struct Form1Options {
    app::Engine engine;
    std::chrono::milliseconds grace = app::FileWork::default_grace;
    bool quit_when_closed = true;  // PostQuitMessage once the window is gone
};

// A child control and its place in twips, from the client area's top-left
// corner.
struct Control {
    HWND hwnd = nullptr;
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
};

class Form1 : private app::Controls {
  public:
    using Options = Form1Options;

    // The control ids; the menu items' ids are their commands'. None is
    // IDOK or IDCANCEL, which Enter and Esc send.
    enum Id : int {
        id_Text1 = 101,
        id_Text2,
        id_Label1,
        id_cmd_disp,
        id_Command2,
        id_Command3,
        id_cmd_next,
        id_mnu_file_open = 201,
        id_mnu_file_save,
        id_mnu_file_exit,
    };

    // Creates the window, hidden, at its designed place.
    explicit Form1(win32::Services& services, Options options = {});
    ~Form1() override;
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // Shows the window and gives the focus to the file-name field.
    void show(int how = SW_SHOWNORMAL);
    // The window; null once it is gone.
    HWND hwnd() const { return hwnd_; }

    // The controls, in the order the window creates them (the page buffer,
    // Text3, is the commands' own).
    Control cmd_next;
    Control Command3;
    Control Command2;
    Control cmd_disp;
    Control Text2;
    Control Text1;
    Control Label1;
    HMENU mnu_file = nullptr;
    ListingView& listing() const { return *listing_; }

  private:
    ServicesBinding services_;
    std::shared_ptr<PostQueue> queue_;
    PlatformBinding platform_;

  public:
    // The commands behind the buttons and the menu, with the window's one
    // variable, file_pos, its page buffer, Text3, and its file dialog
    // object, CommonDialog1.
    app::Commands commands;

    // Lists the file whose path the field's text `path` shows, as typing it
    // into the file-name field and pressing 表示 would.
    void display_file(std::u16string path);
    // The same once the window reads its messages.
    void post_display_file(std::u16string path);

    // What the message loop does first with each message: the keyboard's
    // ways through the window (Tab, the access keys). True when it took
    // the message.
    bool translate(MSG& msg);

    // The client area's size, and the window's outer width, in twips.
    double ScaleWidth() const;
    double ScaleHeight() const;
    double Width() const;
    // The screen's pixels an inch, across and down.
    int dpi_x() const { return dpi_x_; }
    int dpi_y() const { return dpi_y_; }

    // Whether the window shows the busy cursor.
    bool busy_cursor() const { return busy_cursor_; }

  private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

    void create_window();
    void create_controls();
    // The fonts for the screen's DPI: the system's for the controls, the
    // listing's for Text2.
    void make_fonts();
    // The controls at their designed places, the label at its caption's size.
    void place_controls();
    void measure_label();
    void move(const Control& control) const;
    void layout();
    void on_command(int id, int code, HWND from);
    void on_dpi_changed(int dpi_x, int dpi_y, const RECT& suggested);
    void on_drop(HDROP drop);
    void refresh_cursor() const;

    int to_pixels_x(double twips) const;
    int to_pixels_y(double twips) const;

    // What the commands read and set.
    std::u16string field_text() const override;
    void set_field_text(std::u16string_view text) override;
    void set_listing(std::u16string_view text) override;
    void append_listing(std::u16string_view text) override;
    bool listing_empty() const override;
    bool write_listing(const app::TextPiece& piece) const override;
    void caret_to_end() override;
    void set_caption(std::u16string_view caption) override;
    void end_program() override;
    void set_busy(bool busy) override;

    HWND hwnd_ = nullptr;
    std::unique_ptr<ListingView> listing_;
    HFONT ui_font_ = nullptr;
    HFONT listing_font_ = nullptr;
    int dpi_x_ = 96;
    int dpi_y_ = 96;
    bool quit_when_closed_;
    HWND focus_ = nullptr;  // the control that had the focus when the window was left
    bool busy_cursor_ = false;
};

}  // namespace win32
