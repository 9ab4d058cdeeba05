#include "controls.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcutEvent>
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

ListingBox::ListingBox(QWidget* parent) : Control<QPlainTextEdit>(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control, as in any other text box.
    setTabChangesFocus(true);
}

// The document keeps lines as blocks. A line ends in CR LF unless its block
// records another line end, as a path may hold a lone CR or LF.
namespace {

enum LineEnd : int { crlf = -1, lf = 1, cr = 2, paragraph = 3 };

bool has_other_line_ends(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar::ParagraphSeparator || (c == u'\n' && (i == 0 || text[i - 1] != u'\r')) ||
            (c == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))) {
            return true;
        }
    }
    return false;
}

QStringView line_end(const QTextBlock& block) {
    switch (block.userState()) {
        case lf:
            return u"\n";
        case cr:
            return u"\r";
        case paragraph:
            return u"\u2029";
        default:
            return u"\r\n";
    }
}

// Line ends that are not CR LF before `stop` (or in the whole document).
qsizetype other_line_ends(const QTextDocument* doc, const QTextBlock& stop = {}) {
    qsizetype count = 0;
    for (QTextBlock block = doc->firstBlock(); block.isValid() && block != stop;
         block = block.next()) {
        count += block.next().isValid() && line_end(block).size() == 1;
    }
    return count;
}

}  // namespace

QString ListingBox::Text() const {
    if (other_line_ends_ == 0) {
        // In the raw text every block but the last ends in a paragraph separator.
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
    QString text;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        text.append(block.text());
        if (block.next().isValid()) {
            text.append(line_end(block));
        }
    }
    return text;
}

void ListingBox::setText(const QString& text) {
    other_line_ends_ = 0;
    if (!has_other_line_ends(text)) {
        setPlainText(text);
        return;
    }
    document()->setUndoRedoEnabled(false);
    setPlainText(QString());
    appendText(text);
    document()->setUndoRedoEnabled(true);
}

void ListingBox::appendText(const QString& text) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!has_other_line_ends(text)) {
        cursor.insertText(text);  // CR LF makes one block break
        return;
    }
    cursor.beginEditBlock();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        int end = 0;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            end = crlf;
        } else if (c == u'\r') {
            end = cr;
        } else if (c == u'\n') {
            end = lf;
        } else if (c == QChar::ParagraphSeparator) {
            end = paragraph;
        } else {
            continue;
        }
        cursor.insertText(text.mid(start, i - start));
        cursor.block().setUserState(end);
        cursor.insertBlock();
        cursor.block().setUserState(crlf);
        other_line_ends_ += end != crlf;
        i += end == crlf ? 1 : 0;
        start = i + 1;
    }
    cursor.insertText(text.mid(start));
    cursor.endEditBlock();
}

bool ListingBox::writeText(const std::function<bool(QStringView)>& sink) const {
    QString piece;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        piece = block.text();
        if (block.next().isValid()) {
            piece.append(line_end(block));
        }
        if (!sink(piece)) {
            return false;
        }
    }
    return true;
}

qsizetype ListingBox::TextLength() const {
    // Every block break is one character in the document, and CR LF in Text.
    const QTextDocument* doc = document();
    qsizetype length = doc->characterCount() - 1 + doc->blockCount() - 1;
    if (other_line_ends_ > 0) {
        length -= other_line_ends(doc);
    }
    return length;
}

qsizetype ListingBox::SelStart() const {
    const QTextCursor cursor = textCursor();
    qsizetype index = cursor.position() + cursor.blockNumber();
    if (other_line_ends_ > 0) {
        index -= other_line_ends(document(), cursor.block());
    }
    return index;
}

void ListingBox::setSelStart(qsizetype index) {
    QTextCursor cursor(document());
    if (index >= TextLength()) {
        cursor.movePosition(QTextCursor::End);
    } else {
        // Find the line that holds the index; an index inside a line end
        // stands at the end of its line.
        qsizetype line_start = 0;
        for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
            const qsizetype length = block.length() - 1;
            const qsizetype end_length = line_end(block).size();
            if (index < line_start + length + end_length) {
                const qsizetype column =
                    std::min(std::max<qsizetype>(index - line_start, 0), length);
                cursor.setPosition(static_cast<int>(block.position() + column));
                break;
            }
            line_start += length + end_length;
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
