#include "window/controls.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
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
    release_.setSingleShot(true);
    // Soon after the new text is shown, once the window is idle.
    release_.setInterval(100);
    connect(&release_, &QTimer::timeout, this, [this] { retired_.clear(); });
    use_document(document());
}

ListingBox::~ListingBox() {
    document()->disconnect(this);
}

namespace {

// A block's end, in its user state; -1, what Qt gives a new block, is CR LF.
enum LineEnd : int { crlf = -1, lf = 1, cr = 2, paragraph = 3, line_separator = 4 };

// Lines of CR LF that one block holds at most.
constexpr qsizetype lines_per_block = 32;

QStringView line_end(const QTextBlock& block) {
    switch (block.userState()) {
        case lf:
            return u"\n";
        case cr:
            return u"\r";
        case paragraph:
            return u"\u2029";
        case line_separator:
            return u"\u2028";
        default:
            return u"\r\n";
    }
}

bool other_end(const QTextBlock& block) {
    return line_end(block).size() == 1;
}

// Writes a block's `text` to `out` with its line separators as CR LFs, and
// returns the end. `out` must have room for twice the text.
char16_t* put_expanded(char16_t* out, QStringView text) {
    qsizetype start = 0;
    for (qsizetype at; (at = text.indexOf(QChar::LineSeparator, start)) >= 0; start = at + 1) {
        out = std::copy(text.utf16() + start, text.utf16() + at, out);
        *out++ = u'\r';
        *out++ = u'\n';
    }
    return std::copy(text.utf16() + start, text.utf16() + text.size(), out);
}

// What each block adds to its document's counts; it takes that back when Qt
// removes the block, whichever edit does it.
class BlockRecord : public QTextBlockUserData {
  public:
    explicit BlockRecord(std::shared_ptr<ListingBox::Counts> counts) : counts_(std::move(counts)) {}
    ~BlockRecord() override {
        counts_->separators -= separators_;
        counts_->other_ends -= other_end_;
    }
    void update(const QTextBlock& block) {
        const qsizetype separators = block.text().count(QChar::LineSeparator);
        const bool other = other_end(block);
        counts_->separators += separators - separators_;
        counts_->other_ends += qsizetype(other) - qsizetype(other_end_);
        separators_ = separators;
        other_end_ = other;
    }
    qsizetype separators() const { return separators_; }

  private:
    std::shared_ptr<ListingBox::Counts> counts_;
    qsizetype separators_ = 0;
    bool other_end_ = false;
};

qsizetype separators_in(const QTextBlock& block) {
    const auto* record = static_cast<const BlockRecord*>(block.userData());
    return record ? record->separators() : 0;
}

// The length of a block's part of Text, its line end included.
qsizetype expanded_length(const QTextBlock& block) {
    return block.length() - 1 + separators_in(block) +
           (block.next().isValid() ? line_end(block).size() : 0);
}

}  // namespace

void ListingBox::use_document(QTextDocument* doc) {
    counts_ = std::make_shared<Counts>();
    connect(doc, &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { recount(position, added); });
    recount(0, doc->characterCount());
}

// Brings the records of the blocks that an edit touched up to date.
void ListingBox::recount(int position, int added) {
    for (QTextBlock block = document()->findBlock(position);
         block.isValid() && block.position() <= position + added; block = block.next()) {
        auto* record = static_cast<BlockRecord*>(block.userData());
        if (!record) {
            record = new BlockRecord(counts_);
            block.setUserData(record);
        }
        record->update(block);
    }
}

QString ListingBox::Text() const {
    QString text;
    text.reserve(TextLength());
    writeText([&text](QStringView piece) {
        text.append(piece);
        return true;
    });
    return text;
}

void ListingBox::setText(const QString& text) {
    QTextDocument* old = document();
    auto* fresh = new QTextDocument(this);
    fresh->setDocumentLayout(new QPlainTextDocumentLayout(fresh));
    fresh->setDefaultFont(old->defaultFont());
    fresh->setDefaultTextOption(old->defaultTextOption());
    fresh->setDocumentMargin(old->documentMargin());
    fresh->setUndoRedoEnabled(false);
    // Tearing a long listing down takes a while (most of it the system
    // taking its memory back): it waits until the new text is shown.
    old->disconnect(this);
    old->setParent(nullptr);
    retired_.emplace_back(old);
    release_.start();
    use_document(fresh);
    setDocument(fresh);
    insert_at_end(text);
    fresh->setUndoRedoEnabled(true);
}

void ListingBox::appendText(const QString& text) {
    const int end = document()->characterCount() - 1;
    try {
        insert_at_end(text);
    } catch (...) {
        QTextCursor cursor(document());
        cursor.setPosition(end);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        throw;
    }
}

void ListingBox::insert_at_end(const QString& text) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // The text goes in runs of CR LF lines: inside a run a CR LF is a line
    // separator, or a block break after `lines_per_block` lines and at the
    // end of the text. Any other line end breaks the block and is recorded.
    qsizetype lines = separators_in(cursor.block()) + 1;
    QString run;
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        run.append(QStringView(text).mid(start, end - start));
        cursor.insertText(run);  // "\n" makes a block break
        run.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            run.append(QStringView(text).mid(start, i - start));
            const bool last = i + 2 == text.size();
            if (last || lines == lines_per_block) {
                run.append(u'\n');
                lines = 1;
            } else {
                run.append(QChar::LineSeparator);
                ++lines;
            }
            start = i + 2;
            ++i;
            continue;
        }
        int end = 0;
        if (c == u'\r') {
            end = cr;
        } else if (c == u'\n') {
            end = lf;
        } else if (c == QChar::ParagraphSeparator) {
            end = paragraph;
        } else if (c == QChar::LineSeparator) {
            end = line_separator;
        } else {
            continue;
        }
        flush(i);
        cursor.block().setUserState(end);
        cursor.insertBlock();
        cursor.block().setUserState(crlf);
        lines = 1;
        start = i + 1;
    }
    flush(text.size());
    cursor.endEditBlock();
}

bool ListingBox::writeText(const std::function<bool(QStringView)>& sink) const {
    // Pieces of some 64 K characters: few calls, and little memory.
    constexpr qsizetype piece_size = 64 * 1024;
    std::vector<char16_t> piece(piece_size);
    qsizetype used = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const QStringView end = block.next().isValid() ? line_end(block) : QStringView();
        const auto room = static_cast<std::size_t>(used + 2 * text.size() + end.size());
        if (room > piece.size()) {
            piece.resize(room);
        }
        char16_t* out = put_expanded(piece.data() + used, text);
        out = std::copy(end.utf16(), end.utf16() + end.size(), out);
        used = out - piece.data();
        if (used >= piece_size) {
            if (!sink(QStringView(piece.data(), used))) {
                return false;
            }
            used = 0;
        }
    }
    return used == 0 || sink(QStringView(piece.data(), used));
}

qsizetype ListingBox::TextLength() const {
    // Every block break is one character in the document, and CR LF in Text
    // unless the block records another end; so is every line separator.
    const QTextDocument* doc = document();
    const QTextBlock last = doc->lastBlock();
    const qsizetype other_ends = counts_->other_ends - (other_end(last) ? 1 : 0);
    return doc->characterCount() - 1 + doc->blockCount() - 1 - other_ends + counts_->separators;
}

qsizetype ListingBox::SelStart() const {
    const QTextCursor cursor = textCursor();
    if (cursor.atEnd()) {
        return TextLength();
    }
    const QTextBlock current = cursor.block();
    qsizetype index = 0;
    for (QTextBlock block = document()->firstBlock(); block != current; block = block.next()) {
        index += expanded_length(block);
    }
    const int column = cursor.position() - current.position();
    return index + column + current.text().left(column).count(QChar::LineSeparator);
}

void ListingBox::setSelStart(qsizetype index) {
    QTextCursor cursor(document());
    if (index >= TextLength()) {
        cursor.movePosition(QTextCursor::End);
    } else {
        // Find the line that holds the index; an index inside a line end
        // stands at the end of its line.
        qsizetype start = 0;
        QTextBlock block = document()->firstBlock();
        while (block.next().isValid() && index >= start + expanded_length(block)) {
            start += expanded_length(block);
            block = block.next();
        }
        const QString text = block.text();
        int column = 0;
        for (; column < text.size() && start < index; ++column) {
            if (text[column] == QChar::LineSeparator) {
                if (index <= start + 1) {
                    break;
                }
                ++start;
            }
            ++start;
        }
        cursor.setPosition(block.position() + column);
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

void ListingBox::insert_typed(const QString& text) {
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int first = cursor.blockNumber();
    const int end = cursor.block().userState();
    cursor.insertText(text);  // each line break makes a block break
    if (cursor.blockNumber() != first) {
        document()->findBlockByNumber(first).setUserState(crlf);
        cursor.block().setUserState(end);
    }
    cursor.endEditBlock();
    // The user states changed after the edit was counted.
    const int start = document()->findBlockByNumber(first).position();
    recount(start, cursor.position() - start);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void ListingBox::keyPressEvent(QKeyEvent* event) {
    // A line break, typed with Shift or without, ends the line in CR LF
    // where the caret stands.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (enter && modifiers == Qt::NoModifier && !isReadOnly()) {
        insert_typed(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ListingBox::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    insert_typed(source->text());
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

void Form::placeClientArea(double left, double top, double width, double height) {
    const int above = menuBar()->sizeHint().height();
    QRect place(to_pixels(left, this), to_pixels(top, this) - above, to_pixels(width, this),
                to_pixels(height, this) + above);
    if (const QScreen* on = screen()) {
        place.translate(on->geometry().topLeft());
        // Where the place would put part of the window beyond the screen's
        // available area (a high scale factor, a small screen), the window
        // is moved in as far as it takes, and no further; one larger than
        // the area starts at its top-left corner. The frame that the window
        // system adds is not known before the window is shown: not counted.
        const QRect room = on->availableGeometry();
        place.moveLeft(
            std::max(room.left(), std::min(place.left(), room.right() + 1 - place.width())));
        place.moveTop(
            std::max(room.top(), std::min(place.top(), room.bottom() + 1 - place.height())));
    }
    setGeometry(place);
}

}  // namespace plim
