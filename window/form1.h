// Plim's one window: the file-name field, the buttons along the top, the
// listing view, and the commands behind them.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "window/common_dialog.h"
#include "window/controls.h"
#include "window/listing_box.h"

class QAction;
class QMenu;

namespace plim {

class Services;

class Form1 : public Form {
  public:
    // Makes the listing view; tests give one that can run out of memory.
    using MakeListing = ListingBox* (*)(QWidget* parent);

    explicit Form1(Services& services, QWidget* parent = nullptr,
                   MakeListing make_listing = nullptr);

    // The controls, in the order the window creates them. Each stays for
    // the window's life.
    PageBuffer* const Text3;  // the page being built
    CommandButton* const cmd_next;
    CommandButton* const Command3;
    CommandButton* const Command2;
    CommandButton* const cmd_disp;
    ListingBox* const Text2;  // the listing
    TextBox* const Text1;     // the path of the file to list
    Label* const Label1;
    CommonDialog CommonDialog1;

    QMenu* const mnu_file;
    QAction* const mnu_file_open;
    QAction* const mnu_file_save;
    QAction* const mnu_file_exit;

    // The 1-based position in the file of the next byte to list.
    std::int64_t file_pos = 0;

    // Click handlers. The Open command ends without a word whatever fails.
    void mnu_file_open_Click();
    void Command2_Click();
    void cmd_disp_Click();
    void cmd_next_Click();
    void mnu_file_save_Click();
    void mnu_file_exit_Click();
    void Command3_Click();

  protected:
    void Form_Resize() override;

  private:
    // The controls' places and sizes, the listing's font and the tab order.
    void place_controls();
    // Connects each button and menu item to its command.
    void bind_commands();

    // Why a page could not be listed: what failed, and the reason.
    struct PageFailure {
        QString what;
        QString reason;
    };
    // Appends the next page of the file named in Text1 to the listing, or
    // beeps when there is nothing to list. When the page cannot be read or
    // shown, nothing has changed and the failure is returned.
    [[nodiscard]] std::optional<PageFailure> disp_page();
    // Starts the listing afresh with its first page.
    [[nodiscard]] std::optional<PageFailure> display();
    void report_failure(const PageFailure& failure);
    // Runs a handler from the event loop, where nothing may escape: what
    // fails is shown in a message box.
    void guarded(void (Form1::*handler)());

    Services& services_;
};

}  // namespace plim
