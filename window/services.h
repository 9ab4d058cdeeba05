// What the window asks of the desktop: the beep, the message box and the
// file dialogs. Tests put scripted services in their place.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace plim {

// Message box button codes and answers. A code is one of the buttons
// combined with one of the icons: mb::yes_no | mb::question.
namespace mb {
inline constexpr int ok_only = 0;
inline constexpr int yes_no = 4;
inline constexpr int critical = 16;
inline constexpr int question = 32;
inline constexpr int exclamation = 48;

// The bits of a code that choose the buttons, and those that choose the icon.
inline constexpr int button_mask = 0x0F;
inline constexpr int icon_mask = 0x70;

// The answers.
inline constexpr int ok = 1;
inline constexpr int yes = 6;
inline constexpr int no = 7;
}  // namespace mb

struct FileDialogRequest {
    bool save = false;          // a save dialog rather than an open dialog
    QString title;              // the dialog's title
    QString default_extension;  // added to a typed name that has none
    QString file_name;          // the name offered to start with
};

class Services {
  public:
    virtual ~Services() = default;

    virtual void Beep();
    // A modal message box; returns the answer (mb::ok, mb::yes, mb::no).
    // The owner keeps the box of each button code for its life.
    virtual int MsgBox(QWidget* owner, const QString& prompt, int buttons, const QString& title);
    // A modal file dialog; returns the chosen path, or nothing when cancelled.
    // The owner keeps one open and one save dialog for its life; each use
    // starts from the request, not from what the user did in it last time.
    virtual std::optional<QString> FileDialog(QWidget* owner, const FileDialogRequest& request);
};

}  // namespace plim
