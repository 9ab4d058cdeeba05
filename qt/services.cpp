#include "qt/services.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <memory>

#include "qt/path_text.h"

namespace plim {

namespace {

// The dialogs and message boxes are made once for each window and kept for
// its life, hidden between uses. Qt gives every dialog that it makes icons of
// its own, and every icon that is painted leaves pixmaps in the application's
// pixmap cache under the icon's own key: on X11 a new dialog for each Save
// grew the heap by some 22 KB a Save until the cache was full, and after that
// by some 3 KB a Save without end, since Qt 6.4 keeps the key of every pixmap
// that leaves the cache. A kept dialog paints the same icons again, found in
// the cache (bench/save_dialogs_bench.cpp).
//
// Returns the dialog of that name that `owner` keeps, made and set up by
// `make` on first use. Without an owner, or while the kept one is showing
// (asked for again from inside its own event loop), one for this call alone,
// held by `alone`.
template <class Dialog, class Make>
Dialog* kept(QWidget* owner, const QString& name, std::unique_ptr<Dialog>& alone,
             const Make& make) {
    Dialog* const found =
        owner ? owner->findChild<Dialog*>(name, Qt::FindDirectChildrenOnly) : nullptr;
    if (found && !found->isVisible()) {
        return found;
    }
    auto dialog = std::make_unique<Dialog>(owner);
    make(*dialog);
    if (owner && !found) {
        dialog->setObjectName(name);
        return dialog.release();  // the owner's child from now on
    }
    alone = std::move(dialog);
    return alone.get();
}

// The file dialog's model as it is, but for the picture that indents the
// first column's header like the names below it: Qt's file-system model makes
// a new one for every paint of the header, and each leaves its own entries in
// the pixmap cache. This one is made once.
class HeaderIndent : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (section == 0 && role == Qt::DecorationRole) {
            return indent_;
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

  private:
    const QIcon indent_{[] {
        QPixmap blank(16, 1);  // the width of a file's icon
        blank.fill(Qt::transparent);
        return blank;
    }()};
};

// Shows `dialog` until it closes, and leaves the keyboard to the window as
// the dialog found it. A kept dialog is only hidden, not destroyed: a popup of
// its own that was open as it closed (the completions of the file dialog's
// name field, when Return confirmed a name while they showed) would stay
// open, holding the keyboard, and the first key pressed in the window would
// only close it. And nothing but a window manager gives the focus back to
// the window that the dialog came from.
int exec_and_give_back_the_keyboard(QDialog& dialog) {
    const int result = dialog.exec();
    while (QWidget* popup = QApplication::activePopupWidget()) {
        const QWidget* owner = popup->focusProxy() ? popup->focusProxy() : popup;
        if (owner != &dialog && !dialog.isAncestorOf(owner)) {
            break;
        }
        popup->hide();
    }
    // The dialog that is still showing, if this one was shown from inside
    // it, else the window that this dialog belongs to.
    QWidget* next = QApplication::activeModalWidget();
    if (next == nullptr && dialog.parentWidget() != nullptr) {
        next = dialog.parentWidget()->window();
    }
    if (next != nullptr && next->isVisible()) {
        next->activateWindow();
    }
    return result;
}

QMessageBox::Icon message_icon(int buttons) {
    switch (buttons & mb::icon_mask) {
        case mb::critical:
            return QMessageBox::Critical;
        case mb::question:
            return QMessageBox::Question;
        case mb::exclamation:
            return QMessageBox::Warning;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

void Services::beep() {
    QApplication::beep();
}

int Services::message_box(QWidget* owner, const QString& prompt, int buttons,
                          const QString& title) {
    const bool yes_no = (buttons & mb::button_mask) == mb::yes_no;
    // One box for each set of buttons and icon; the default button is set
    // for each use.
    const int kind = buttons & (mb::button_mask | mb::icon_mask);
    std::unique_ptr<QMessageBox> alone;
    QMessageBox* box = kept<QMessageBox>(
        owner, QStringLiteral("plim-message-box-%1").arg(kind), alone, [&](QMessageBox& made) {
            made.setIcon(message_icon(buttons));
            made.setStandardButtons(yes_no ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
        });
    box->setWindowTitle(title);
    box->setText(prompt);
    const int enter = mb::default_answer(buttons);
    box->setDefaultButton(enter == mb::yes  ? QMessageBox::Yes
                          : enter == mb::no ? QMessageBox::No
                                            : QMessageBox::Ok);
    const int answer = exec_and_give_back_the_keyboard(*box);
    if (yes_no) {
        return answer == QMessageBox::Yes ? mb::yes : mb::no;
    }
    return mb::ok;
}

std::optional<QString> Services::file_dialog(QWidget* owner, const FileDialogRequest& request) {
    std::unique_ptr<QFileDialog> alone;
    QFileDialog* dialog = kept<QFileDialog>(
        owner,
        request.save ? QStringLiteral("plim-save-dialog") : QStringLiteral("plim-open-dialog"),
        alone, [&](QFileDialog& made) {
            made.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            // A typed name goes through whether or not a file of that name
            // exists, and saving asks about replacing a file itself.
            made.setFileMode(QFileDialog::AnyFile);
            made.setOption(QFileDialog::DontConfirmOverwrite, true);
            // Qt's own dialog: a desktop's native one may insist on an
            // existing file.
            made.setOption(QFileDialog::DontUseNativeDialog, true);
            made.setProxyModel(new HeaderIndent(&made));
        });
    dialog->setWindowTitle(request.title);
    // Saving always adds the extension to a name without one. Opening adds
    // it only when the name as typed names nothing: an existing file such as
    // "Makefile" is opened as it is.
    dialog->setDefaultSuffix(request.save ? request.default_extension : QString());
    // The dialog starts from the name given, whatever the user did in it
    // last time; with none, from the working folder with no name, as a new
    // dialog would (selectFile() takes no empty name: the field is Qt's own).
    if (request.file_name.isEmpty()) {
        dialog->setDirectory(QDir::currentPath());
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            name->clear();
        }
    } else {
        const QFileInfo start(request.file_name);
        dialog->setDirectory(start.absolutePath());
        dialog->selectFile(start.fileName());
    }
    if (exec_and_give_back_the_keyboard(*dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty()) {
        return std::nullopt;
    }
    QString chosen = files.first();
    if (!request.save && !request.default_extension.isEmpty()) {
        struct stat info {};
        const QFileInfo typed(chosen);
        if (::lstat(path_bytes(chosen).constData(), &info) != 0 &&
            !typed.fileName().contains(QLatin1Char('.')) && !typed.fileName().isEmpty()) {
            chosen += QLatin1Char('.') + request.default_extension;
        }
    }
    return chosen;
}

}  // namespace plim
