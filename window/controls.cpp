#include "controls.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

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

Label::Label(const QString& caption, QWidget* parent) : Control<QLabel>(caption, parent) {
    // Opaque, so that it stands clear of what lies beneath it.
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    adjustSize();
}

TextBox::TextBox(QWidget* parent) : Control<QLineEdit>(parent) {}

ListingBox::ListingBox(QWidget* parent) : Control<QPlainTextEdit>(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control, as in any other text box.
    setTabChangesFocus(true);
}

// The document keeps lines as blocks; in the raw text each block but the
// last is ended by a paragraph separator, which Text reads as CR LF.
QString ListingBox::Text() const {
    const QString raw = document()->toRawText();
    QString text;
    text.reserve(raw.size() + document()->blockCount());
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = raw.indexOf(QChar::ParagraphSeparator, start);
        if (end < 0) {
            text.append(QStringView(raw).mid(start));
            return text;
        }
        text.append(QStringView(raw).mid(start, end - start));
        text.append(u"\r\n");
        start = end + 1;
    }
}

void ListingBox::setText(const QString& text) {
    setPlainText(text);
}

void ListingBox::appendText(const QString& text) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

qsizetype ListingBox::TextLength() const {
    // Every block separator is one character in the document and two in Text.
    const QTextDocument* doc = document();
    return doc->characterCount() - 1 + doc->blockCount() - 1;
}

qsizetype ListingBox::SelStart() const {
    const QTextCursor cursor = textCursor();
    return cursor.position() + cursor.blockNumber();
}

void ListingBox::setSelStart(qsizetype index) {
    QTextCursor cursor(document());
    if (index >= TextLength()) {
        cursor.movePosition(QTextCursor::End);
    } else {
        // Find the block that holds the index; an index between CR and LF
        // stands at the end of its line.
        qsizetype line_start = 0;
        QTextBlock block = document()->firstBlock();
        while (block.isValid()) {
            const qsizetype length = block.length() - 1;
            if (index <= line_start + length + 1) {
                const qsizetype column =
                    std::min(std::max<qsizetype>(index - line_start, 0), length);
                cursor.setPosition(static_cast<int>(block.position() + column));
                break;
            }
            line_start += length + 2;
            block = block.next();
        }
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

void ListingBox::keyPressEvent(QKeyEvent* event) {
    // A line break typed with Shift starts a new line like any other.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & Qt::ShiftModifier) && !isReadOnly()) {
        textCursor().insertBlock();
        ensureCursorVisible();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

PageBuffer::PageBuffer(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setFocusPolicy(Qt::NoFocus);
    setVisible(false);
}

void PageBuffer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    hide();
}

void ClientArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (on_resize) {
        on_resize();
    }
}

Form::Form(QWidget* parent) : QMainWindow(parent), client_(new ClientArea(this)) {
    setCentralWidget(client_);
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

void Form::placeClientArea(double left, double top, double width, double height) {
    const int above = menuBar()->sizeHint().height();
    const QPoint origin = screen() ? screen()->geometry().topLeft() : QPoint();
    setGeometry(origin.x() + to_pixels(left, this), origin.y() + to_pixels(top, this) - above,
                to_pixels(width, this), to_pixels(height, this) + above);
}

}  // namespace plim
