// What the window asks of the desktop: the beep, the message box and the
// file dialogs. Tests put scripted services in their place.
#pragma once

#include <QString>
#include <optional>

#include "app/window.h"

class QWidget;

namespace plim {

// The message box's button codes and answers are the commands' own.
namespace mb = app::mb;

struct FileDialogRequest {
    bool save = false;          // a save dialog rather than an open dialog
    QString title;              // the dialog's title
    QString default_extension;  // added to a typed name that has none
    QString file_name;          // the name offered to start with
};

class Services {
  public:
    virtual ~Services() = default;

    virtual void beep();
    // A modal message box; returns the answer (mb::ok, mb::yes, mb::no).
    // Enter presses its default button: Yes or OK, or No with
    // mb::default_button2. The owner keeps the box of each set of buttons
    // and icon for its life.
    virtual int message_box(QWidget* owner, const QString& prompt, int buttons,
                            const QString& title);
    // A modal file dialog; returns the chosen path, or nothing when cancelled.
    // The owner keeps one open and one save dialog for its life; each use
    // starts from the request, not from what the user did in it last time.
    virtual std::optional<QString> file_dialog(QWidget* owner, const FileDialogRequest& request);
};

}  // namespace plim
