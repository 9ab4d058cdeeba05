// What the commands ask of the window they run in. A window (the Qt one, the
// Win32 one, a test's scripted one) gives them its controls, the desktop's
// dialogs, message box and beep, and the platform's conversions; the
// commands themselves know no toolkit.
//
// Texts are UTF-16, as both toolkits keep them. Every call comes on the
// window's thread, except Platform::post().
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// Hands a text over in consecutive pieces, none splitting a surrogate pair;
// stops, returning false, as soon as `piece` returns false.
using TextPiece = std::function<bool(std::u16string_view piece)>;

// The controls that hold the state the commands share.
class Controls {
  public:
    virtual ~Controls() = default;

    // The file-name field, Text1.
    virtual std::u16string field_text() const = 0;
    virtual void set_field_text(std::u16string_view text) = 0;

    // The listing view, Text2. Its text reads back exactly as it was set and
    // appended, with what the user typed.
    virtual void set_listing(std::u16string_view text) = 0;
    // Adds `text` at the end. When it fails (std::bad_alloc), the text is as
    // it was and the failure passes on.
    virtual void append_listing(std::u16string_view text) = 0;
    virtual bool listing_empty() const = 0;
    // Hands the listing's text to `piece`, piece by piece; false when
    // `piece` stopped it.
    virtual bool write_listing(const TextPiece& piece) const = 0;
    // Puts the caret behind the last character, selects nothing, and brings
    // it into view.
    virtual void caret_to_end() = 0;

    // The window itself.
    virtual void set_caption(std::u16string_view caption) = 0;
    // Closes the window and ends the program, at once.
    virtual void end_program() = 0;
    // A command has been waiting for the disk for a while (true), or no
    // longer waits (false): the window shows that it is busy.
    virtual void set_busy(bool busy) = 0;
};

// Message box button codes and answers. A code is one of the buttons
// combined with one of the icons, and with the default button when it is not
// the first: mb::yes_no | mb::question | mb::default_button2.
namespace mb {
inline constexpr int ok_only = 0;
inline constexpr int yes_no = 4;
inline constexpr int critical = 16;
inline constexpr int question = 32;
inline constexpr int exclamation = 48;
inline constexpr int information = 64;
// The second button (No) is the one that Enter presses.
inline constexpr int default_button2 = 256;

// The bits of a code that choose the buttons, the icon and the default button.
inline constexpr int button_mask = 0x0F;
inline constexpr int icon_mask = 0x70;
inline constexpr int default_mask = 0xF00;

// The answers.
inline constexpr int ok = 1;
inline constexpr int yes = 6;
inline constexpr int no = 7;

// The answer of the button that Enter presses in a box of code `buttons`.
constexpr int default_answer(int buttons) {
    if ((buttons & button_mask) != yes_no) {
        return ok;
    }
    return (buttons & default_mask) == default_button2 ? no : yes;
}
}  // namespace mb

struct FileDialogRequest {
    bool save = false;                 // a save dialog rather than an open dialog
    std::u16string title;              // the dialog's title
    std::u16string default_extension;  // added to a typed name that has none
    std::u16string file_name;          // the name offered to start with
};

// What the desktop offers: the beep, the message box and the file dialogs.
class Services {
  public:
    virtual ~Services() = default;

    virtual void beep() = 0;
    // A modal message box; returns the answer (mb::ok, mb::yes, mb::no).
    virtual int message_box(std::u16string_view prompt, int buttons, std::u16string_view title) = 0;
    // A modal file dialog; returns the chosen path, or nothing when cancelled.
    virtual std::optional<std::u16string> file_dialog(const FileDialogRequest& request) = 0;
};

// Takes the next piece of the bytes of a saved file; false once writing failed.
using WriteBytes = std::function<bool(std::string_view bytes)>;

// What differs from one system to the next: how a path is shown, how the
// system words its errors and which character set a saved file is in.
class Platform {
  public:
    virtual ~Platform() = default;

    // The path, as the system takes it, that the field's text names.
    virtual std::string path_bytes(std::u16string_view text) const = 0;
    // The text that shows a path's bytes (or a text that holds one).
    virtual std::u16string path_text(std::string_view bytes) const = 0;
    // The system's reason for its error number `error`.
    virtual std::u16string system_reason(int error) const = 0;
    // A text that the system gave in its own character set (a reason).
    virtual std::u16string system_text(std::string_view text) const = 0;
    // Converts the text that `text` hands over to the character set of saved
    // files and hands the bytes to `write`. Returns the reason when the text
    // could not be converted.
    virtual std::optional<std::u16string> write_narrow(
        const std::function<bool(const TextPiece& piece)>& text, const WriteBytes& write) const = 0;

    // Runs `task` on the window's thread as soon as it is free. May be
    // called from any thread.
    virtual void post(std::function<void()> task) const = 0;

    // Tells the user `message` where no window is left to show it in: what
    // a save that ended after the window had closed has to say.
    virtual void report_without_window(std::u16string_view message) const = 0;
};

}  // namespace app
