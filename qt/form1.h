// Plim's one window: the file-name field, the buttons along the top, the
// listing view, bound to the commands.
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

#include <QString>
#include <QTimer>
#include <chrono>

#include "app/commands.h"
#include "qt/bindings.h"
#include "qt/controls.h"
#include "qt/listing_box.h"

class QAction;
class QMenu;

namespace plim {

class Services;

// What tests change in the window: the file work, and how long a click
// waits for the file work before the window goes back to its events.
struct Form1Options {
    app::Engine engine;
    std::chrono::milliseconds grace = app::FileWork::default_grace;
};

class Form1 : public Form, private app::Controls {
  public:
    using Options = Form1Options;

    explicit Form1(Services& services, QWidget* parent = nullptr, Options options = {});
    ~Form1() override;

    // The controls, in the order the window creates them (the page buffer,
    // Text3, is the commands' own). Each stays for the window's life.
    CommandButton* const cmd_next;
    CommandButton* const Command3;
    CommandButton* const Command2;
    CommandButton* const cmd_disp;
    ListingBox* const Text2;  // the listing
    TextBox* const Text1;     // the path of the file to list
    Label* const Label1;

    QMenu* const mnu_file;
    QAction* const mnu_file_open;
    QAction* const mnu_file_save;
    QAction* const mnu_file_exit;

  private:
    ServicesBinding services_;
    PlatformBinding platform_;

  public:
    // The commands behind the buttons and the menu, with the window's one
    // variable, file_pos, its page buffer, Text3, and its file dialog
    // object, CommonDialog1.
    app::Commands commands;

    // Lists the file whose path the field's text `path` shows, as typing it
    // into the file-name field and pressing 表示 would.
    void display_file(const QString& path);

  protected:
    void Form_Resize() override;
    // Whatever closes the window (終了, the close box, Alt+F4) closes it for
    // the commands too.
    void closeEvent(QCloseEvent* event) override;

  private:
    // The controls' places and sizes, the listing's font and the tab order.
    void place_controls();
    // Connects each button and menu item to its command.
    void bind_commands();
    // Names and describes the controls for assistive technology.
    void describe_controls();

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

    QTimer busy_timer_;
    bool busy_cursor_ = false;
};

}  // namespace plim
