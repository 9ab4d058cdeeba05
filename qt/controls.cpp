#include "qt/controls.h"

#include <QKeySequence>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcutEvent>
#include <cmath>

#include "app/layout.h"

namespace plim {

double twips_per_pixel(const QWidget* widget) {
    const int dpi = widget->logicalDpiX();
    return 1440.0 / (dpi > 0 ? dpi : 96);
}

int to_pixels(double twips, const QWidget* widget) {
    return static_cast<int>(std::lround(twips / twips_per_pixel(widget)));
}

CommandButton::CommandButton(const QString& caption, QWidget* parent)
    : Control<QPushButton>(caption, parent) {
    setAutoDefault(false);
    setDefault(false);
}

bool CommandButton::event(QEvent* event) {
    // Qt's own handling animates the click for 100 ms and drops the key
    // repeats that arrive meanwhile.
    if (event->type() == QEvent::Shortcut) {
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (!shortcut->isAmbiguous() && shortcut->key() == QKeySequence::mnemonic(text())) {
            click();
            return true;
        }
    }
    return Control<QPushButton>::event(event);
}

Label::Label(const QString& caption, QWidget* parent) : Control<QLabel>(caption, parent) {
    // Opaque, so that it stands clear of what lies beneath it.
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    adjustSize();
}

TextBox::TextBox(QWidget* parent) : Control<QLineEdit>(parent) {}

void ClientArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (on_resize) {
        on_resize();
    }
}

Form::Form(QWidget* parent) : QMainWindow(parent), client_(new ClientArea(this)) {
    setCentralWidget(client_);
    client_->on_resize = [this] { Form_Resize(); };
}

// A title may hold "[*]", which Qt would take for the modified mark;
// doubled, it is shown as it stands.
QString Form::Caption() const {
    QString caption = windowTitle();
    caption.replace(QStringLiteral("[*][*]"), QStringLiteral("[*]"));
    return caption;
}

void Form::setCaption(const QString& caption) {
    QString title = caption;
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(title);
}

double Form::ScaleWidth() const {
    return client_->width() * twips_per_pixel(this);
}
double Form::ScaleHeight() const {
    return client_->height() * twips_per_pixel(this);
}
double Form::Width() const {
    return frameGeometry().width() * twips_per_pixel(this);
}

void Form::place_client_area(double left, double top, double width, double height) {
    const int above = menuBar()->sizeHint().height();
    QRect place(to_pixels(left, this), to_pixels(top, this) - above, to_pixels(width, this),
                to_pixels(height, this) + above);
    if (const QScreen* on = screen()) {
        place.translate(on->geometry().topLeft());
        // Where part of the window would be beyond the screen's available
        // area (a high scale factor, a small screen), it is moved in, and
        // made smaller where it is larger than the area. The frame that the
        // window system adds is not known before the window is shown: not
        // counted.
        const QRect room = on->availableGeometry();
        const app::ScreenRect fitted =
            app::fit_on_screen({place.left(), place.top(), place.width(), place.height()},
                               {room.left(), room.top(), room.width(), room.height()});
        place = QRect(fitted.left, fitted.top, fitted.width, fitted.height);
    }
    setGeometry(place);
}

}  // namespace plim
