// The window's commands: Open, Display, Next, Save and Exit, with the page
// routine, the window's one variable and its page buffer, written once for every window that
// binds its controls and services to them.
//
// The commands run one at a time, in the order they were given. A command
// whose file work takes long (a disk that does not answer) goes on once the
// work is done, while the window keeps painting; the commands given
// meanwhile wait their turn. Exit does not wait.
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

namespace app {

// The window's title before the first page, and of its message boxes.
inline constexpr std::u16string_view app_title = u"Plim";

// The file work the commands do; tests put work in its place that they hold
// up or make fail.
struct Engine {
    std::function<listing::PageResult(const std::string& path, std::int64_t file_pos)> read_page =
        listing::read_page;
    std::function<std::optional<save::Failure>(const std::string& path,
                                               const save::ProduceBytes& produce)>
        save_file = [](const std::string& path, const save::ProduceBytes& produce) {
            return save::save_file(path, produce);
        };
    // Whether a name is taken (a dangling link too), before a save.
    std::function<bool(const std::string& path)> name_taken = save::name_taken;
};

class Commands {
  public:
    Commands(Controls& controls, Services& services, const Platform& platform, Engine engine = {},
             std::chrono::milliseconds grace = FileWork::default_grace);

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
    void save_as(const std::u16string& name, const std::string& path, const Finish& finish);
    void report_save_failure(const std::u16string& name, const std::u16string& reason);

    Controls& controls_;
    Services& services_;
    const Platform& platform_;
    Engine engine_;
    FileWork work_;
    // The commands one at a time; their steps run through it.
    CommandQueue queue_;
};

}  // namespace app
