// The window's commands: Open, Display, Next, Save and Exit, with the page
// routine, the window's one variable and its page buffer, written once for every window that
// binds its controls and services to them.
//
// The commands run one at a time, in the order they were given. A command
// whose file work takes long (a disk that does not answer) goes on once the
// work is done, while the window keeps painting; the commands given
// meanwhile wait their turn. Exit does not wait: the window goes at once,
// but a save that has begun is finished before the program ends (see
// window_closed() and finish_saves()).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/command_queue.h"
#include "app/common_dialog.h"
#include "app/design.h"
#include "app/file_work.h"
#include "app/window.h"
#include "listing/page.h"
#include "save/save_file.h"
#include "system/same_file.h"

namespace app {

// The window's title before the first page, and of its message boxes.
inline constexpr std::u16string_view app_title = u"Plim";

// The file work the commands do; tests put work in its place that they hold
// up or make fail.
struct Engine {
    std::function<listing::PageResult(const std::string& path, std::int64_t file_pos)> read_page =
        listing::read_page;
    std::function<std::optional<save::Failure>(const std::string& path,
                                               const save::ProduceBytes& produce,
                                               save::Replace replace, save::Saved& saved)>
        save_file = [](const std::string& path, const save::ProduceBytes& produce,
                       save::Replace replace, save::Saved& saved) {
            return save::save_file(path, produce, save::stall_timeout, replace, &saved);
        };
    // Whether a name is taken (a dangling link too), before a save.
    std::function<bool(const std::string& path)> name_taken = save::name_taken;
    // Whether two paths name one file (the listed file and a save's target).
    std::function<bool(const std::string& a, const std::string& b)> same_file = sys::same_file;
};

class Commands {
  public:
    Commands(Controls& controls, Services& services, const Platform& platform, Engine engine = {},
             std::chrono::milliseconds grace = FileWork::default_grace);
    // Closes, and finishes a save that has begun (see finish_saves()).
    ~Commands();
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;

    // The 1-based position in the file of the next byte to list.
    std::int64_t file_pos = 0;
    // The page buffer: the last page built, which is never shown.
    std::u16string Text3{design::caption::Text3};
    CommonDialog CommonDialog1;

    // Click handlers. The Open command ends without a word whatever fails.
    void mnu_file_open_Click();
    void Command2_Click();
    void cmd_disp_Click();
    void cmd_next_Click();
    void mnu_file_save_Click();
    void mnu_file_exit_Click();
    void Command3_Click();

    // Lists the file whose path the field's text `path` shows, as typing it
    // into the file-name field and pressing 表示 would: the command line's
    // file and a file dropped on the window.
    void display_file(std::u16string path);

    // Whether a command is under way or waiting its turn.
    bool busy() const { return queue_.busy(); }

    // The window has closed, whatever closed it (終了, the close box, the
    // session's end): from now on no command runs and nothing is shown; the
    // commands that waited their turn are dropped. A save that has begun goes
    // on. On the window's thread; closing twice is closing once.
    void window_closed();
    // Whether a save has begun and not ended yet.
    bool saving() const { return work_.waited_for(); }
    // Closes, then waits for a save that has begun to end, so that the
    // program ends only once the file is in place, or the save has failed and
    // left the old file as it was. What the save would have shown in a
    // message box goes to Platform::report_without_window(). Returns at once
    // when no save is under way. On the window's thread.
    void finish_saves();

  private:
    using Finish = CommandQueue::Finish;
    void report_unexpected(const char* what);

    // Why a page could not be listed: what failed, and the reason.
    struct PageFailure {
        std::u16string what;
        std::u16string reason;
    };
    using PageDone = std::function<void(std::optional<PageFailure>)>;
    // Appends the next page of the file named in Text1 to the listing, or
    // beeps when there is nothing to list; `done` gets what failed, when a
    // page could not be read or shown, and then nothing has changed.
    void disp_page(PageDone done);
    std::optional<PageFailure> show_page(const listing::PageResult& page);
    // Starts the listing afresh with its first page.
    void display(PageDone done);
    void report_failure(const PageFailure& failure);
    // Shows what failed, if anything, and then ends the command.
    PageDone reported_then(const Finish& finish);

    void open(const Finish& finish);
    void save(const Finish& finish);
    // The question before a file is replaced; true on Yes. Its default
    // button is No when the file is the one being listed.
    bool replace_confirmed(bool listed_file);
    // Asks the question when the name is taken, and saves unless the answer
    // is No.
    void confirm_then_save(const std::u16string& name, const std::string& path,
                           const Finish& finish);
    // Writes the listing to `path`; over what has the name only as `replace`
    // allows.
    void save_as(const std::u16string& name, const std::string& path, save::Replace replace,
                 const Finish& finish);
    void report_save_failure(const std::u16string& name, const std::u16string& reason);
    void report_kept_copies(const std::u16string& name, const save::Saved& saved);
    // Shows `prompt` in a message box of `buttons`, or, once the window has
    // closed, reports it without one.
    void tell(const std::u16string& prompt, int buttons);

    Controls& controls_;
    Services& services_;
    const Platform& platform_;
    Engine engine_;
    FileWork work_;
    // The commands one at a time; their steps run through it.
    CommandQueue queue_;
    bool closed_ = false;  // the window has closed
};

}  // namespace app
