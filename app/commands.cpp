#include "app/commands.h"

#include <cerrno>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "app/byte_stream.h"
#include "app/save_reason.h"
#include "listing/format.h"

namespace app {
namespace {

constexpr std::u16string_view cannot_read = u"ファイルを読み込めませんでした。";
constexpr std::u16string_view nul_in_name = u"ファイル名に NUL 文字が含まれています。";

// The listing's own characters are ASCII.
std::u16string from_ascii(std::string_view text) {
    return {text.begin(), text.end()};
}

// A path that holds a NUL cannot be given to the system: it would name a
// different, shorter path.
bool has_nul(std::string_view path) {
    return path.find('\0') != std::string_view::npos;
}

}  // namespace

Commands::Commands(Controls& controls, Services& services, const Platform& platform, Engine engine,
                   std::chrono::milliseconds grace)
    : CommonDialog1(services),
      controls_(controls),
      services_(services),
      platform_(platform),
      engine_(std::move(engine)),
      work_([&platform](std::function<void()> task) { platform.post(std::move(task)); }, grace),
      queue_([this](const char* what) { report_unexpected(what); },
             [this](bool busy) { controls_.set_busy(busy); }) {}

Commands::~Commands() {
    finish_saves();
}

void Commands::window_closed() {
    closed_ = true;
    queue_.close();
}

void Commands::finish_saves() {
    window_closed();
    work_.finish();
}

void Commands::tell(const std::u16string& prompt, int buttons) {
    if (closed_) {
        platform_.report_without_window(prompt);
        return;
    }
    services_.message_box(prompt, buttons, app_title);
}

void Commands::report_unexpected(const char* what) {
    tell(what ? platform_.system_text(what) : std::u16string(u"予期しないエラーが発生しました。"),
         mb::ok_only | mb::critical);
}

// ---------------------------------------------------------------------------
// The page routine, Display and Next.

void Commands::disp_page(PageDone done) {
    const std::string path = platform_.path_bytes(controls_.field_text());
    if (has_nul(path)) {
        done(PageFailure{std::u16string(cannot_read), std::u16string(nul_in_name)});
        return;
    }
    const bool now = work_.run<listing::PageResult>(
        [read = engine_.read_page, path, pos = file_pos] {
            try {
                return read(path, pos);
            } catch (const std::bad_alloc&) {
                return listing::PageResult::failure(ENOMEM);
            }
        },
        [this, done](listing::PageResult page) { queue_.step([&] { done(show_page(page)); }); });
    if (!now) {
        queue_.waiting_for_disk();
    }
}

std::optional<Commands::PageFailure> Commands::show_page(const listing::PageResult& page) {
    if (page.refused()) {
        services_.beep();
        return std::nullopt;
    }
    if (page.failed()) {
        return PageFailure{std::u16string(cannot_read), platform_.system_text(page.error)};
    }
    // The window's state changes only once the page is in the view.
    std::u16string text;
    try {
        text = from_ascii(page.text);
        controls_.append_listing(text);
    } catch (const std::bad_alloc&) {
        return PageFailure{u"ページを表示できませんでした。", u"メモリが足りません。"};
    }
    Text3 = std::move(text);
    file_pos = page.file_pos;
    controls_.set_caption(platform_.path_text(page.caption));
    controls_.caret_to_end();
    return std::nullopt;
}

void Commands::display(PageDone done) {
    file_pos = 1;
    const std::u16string field = controls_.field_text();
    if (field.empty()) {
        services_.beep();
        done(std::nullopt);
        return;
    }
    // The file-name line as listing::file_name_line() writes it, but from the
    // field's text as it stands rather than from the path's bytes: a name's
    // bytes that are not UTF-8 are kept in the text (as the platform's
    // path_text() shows them), and the text is what the view holds and Save
    // converts, so that they come back as the bytes they were.
    controls_.set_listing(from_ascii(listing::file_name_label) + field + from_ascii(listing::crlf) +
                          from_ascii(listing::crlf));
    disp_page(std::move(done));
}

void Commands::report_failure(const PageFailure& failure) {
    queue_.failure_shown();
    services_.message_box(failure.what + u'\n' + controls_.field_text() + u'\n' + failure.reason,
                          mb::ok_only | mb::exclamation, app_title);
}

Commands::PageDone Commands::reported_then(const Finish& finish) {
    // Display and Next have no failure handling of their own: what stopped
    // them is shown, and the command ends.
    return [this, finish](std::optional<PageFailure> failure) {
        if (failure) {
            report_failure(*failure);
        }
        finish();
    };
}

void Commands::cmd_disp_Click() {
    queue_.start({[this](const Finish& finish) { display(reported_then(finish)); }});
}

void Commands::cmd_next_Click() {
    queue_.start({[this](const Finish& finish) { disp_page(reported_then(finish)); }});
}

void Commands::display_file(std::u16string path) {
    queue_.start({[this, path = std::move(path)](const Finish& finish) {
        controls_.set_field_text(path);
        display(reported_then(finish));
    }});
}

// ---------------------------------------------------------------------------
// Open and Exit.

void Commands::mnu_file_open_Click() {
    // Whatever fails here, a cancelled dialog included, ends the command
    // without a word, however the command was started.
    queue_.start({[this](const Finish& finish) { open(finish); }, true});
}

void Commands::open(const Finish& finish) {
    if (!CommonDialog1.ShowOpen()) {
        finish();
        return;
    }
    controls_.set_field_text(CommonDialog1.FileName());
    display([finish](std::optional<PageFailure>) { finish(); });
}

void Commands::Command2_Click() {
    mnu_file_open_Click();
}

void Commands::mnu_file_exit_Click() {
    // At once: a read that waits for the disk is left to itself, and a save
    // that has begun goes on until the program ends (finish_saves()).
    window_closed();
    controls_.end_program();
}

void Commands::Command3_Click() {
    mnu_file_exit_Click();
}

// ---------------------------------------------------------------------------
// Save.

void Commands::mnu_file_save_Click() {
    queue_.start({[this](const Finish& finish) { save(finish); }});
}

void Commands::report_save_failure(const std::u16string& name, const std::u16string& reason) {
    queue_.failure_shown();
    tell(u"保存できませんでした。\n" + name + u'\n' + reason, mb::ok_only | mb::exclamation);
}

void Commands::report_kept_copies(const std::u16string& name, const save::Saved& saved) {
    if (saved.old_copies.empty()) {
        return;
    }
    std::u16string prompt =
        u"保存しました。\n" + name +
        u"\n以前に途中で終わった保存が元の内容の控えを残しています。元の内容はそこにしか"
        u"残っていないかもしれないため、消さずに残してあります:";
    for (const std::string& copy : saved.old_copies) {
        prompt += u'\n' + platform_.path_text(copy);
    }
    tell(prompt, mb::ok_only | mb::information);
}

void Commands::save(const Finish& finish) {
    if (controls_.field_text().empty() || controls_.listing_empty()) {
        services_.beep();
        finish();
        return;
    }
    if (!CommonDialog1.ShowSave()) {
        finish();
        return;
    }
    const std::u16string name = CommonDialog1.FileName();
    const std::string path = platform_.path_bytes(name);
    if (has_nul(path)) {
        report_save_failure(name, std::u16string(nul_in_name));
        finish();
        return;
    }
    confirm_then_save(name, path, finish);
}

void Commands::confirm_then_save(const std::u16string& name, const std::string& path,
                                 const Finish& finish) {
    // Any name that is taken gets the question: a dangling link or a loop of
    // links too, whatever it points to. The file being listed (by any of its
    // names) is replaced only by a deliberate Yes.
    std::string listed = platform_.path_bytes(controls_.field_text());
    if (has_nul(listed)) {
        listed.clear();  // names no file: nothing is listed from it
    }
    struct Target {
        bool taken = false;
        bool listed = false;
    };
    const bool now = work_.run<Target>(
        [taken = engine_.name_taken, same = engine_.same_file, path, listed] {
            // Allocates nothing.
            Target target;
            target.taken = taken(path);
            target.listed = target.taken && !listed.empty() && same(path, listed);
            return target;
        },
        [this, name, path, finish](Target target) {
            queue_.step([&] {
                if (target.taken && !replace_confirmed(target.listed)) {
                    finish();
                    return;
                }
                // A free name is written only while it stays free: a file made
                // meanwhile gets the question too.
                save_as(name, path, target.taken ? save::Replace::allowed : save::Replace::never,
                        finish);
            });
        });
    if (!now) {
        queue_.waiting_for_disk();
    }
}

bool Commands::replace_confirmed(bool listed_file) {
    services_.beep();
    const int buttons = mb::yes_no | mb::question | (listed_file ? mb::default_button2 : 0);
    return services_.message_box(u"上書きしますか", buttons, u"上書きの確認") != mb::no;
}

void Commands::save_as(const std::u16string& name, const std::string& path, save::Replace replace,
                       const Finish& finish) {
    // The file is written on the worker's thread while the view's text, which
    // only the window's thread may read, is converted here and handed over
    // block by block. The dialogs were modal: the view still holds the text
    // that it held when the command started.
    auto bytes = std::make_shared<ByteStream>();
    auto conversion_failure = std::make_shared<std::optional<std::u16string>>();
    const auto convert = [this, bytes, conversion_failure](FileWork::Deadline deadline) {
        const auto listing = [this](const TextPiece& piece) {
            return controls_.write_listing(piece) && piece(u"\r\n");
        };
        *conversion_failure = platform_.write_narrow(
            listing, [&](std::string_view block) { return bytes->put(block, deadline); });
        bytes->close(!*conversion_failure);
    };
    struct Outcome {
        std::optional<save::Failure> failure;
        save::Saved saved;
    };
    // Once it has begun, the save is finished even when the window closes
    // meanwhile: cut off, it could leave the file half rewritten.
    const bool now = work_.run<Outcome>(
        [save = engine_.save_file, path, bytes, replace]() {
            Outcome outcome;
            try {
                outcome.failure = save(
                    path, [&bytes](const save::WriteBytes& write) { return bytes->drain(write); },
                    replace, outcome.saved);
            } catch (const std::bad_alloc&) {
                outcome.failure = save::Failure{save::Failure::Kind::system, ENOMEM};
            }
            bytes->stop();
            return outcome;
        },
        [this, name, path, finish, conversion_failure](Outcome outcome) {
            queue_.step([&] {
                if (outcome.failure && outcome.failure->kind == save::Failure::Kind::name_taken &&
                    !closed_) {
                    // A file took the name while the listing was written: it
                    // gets the question now (once the window has gone, none
                    // can be asked, and that file is left alone).
                    confirm_then_save(name, path, finish);
                    return;
                }
                if (outcome.failure) {
                    report_save_failure(
                        name, save_reason(*outcome.failure, *conversion_failure, platform_));
                } else {
                    report_kept_copies(name, outcome.saved);
                }
                finish();
            });
        },
        convert, FileWork::Ending::wait);
    if (!now) {
        queue_.waiting_for_disk();
    }
}

}  // namespace app
