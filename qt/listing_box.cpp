#include "qt/listing_box.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "qt/listing_accessible.h"

namespace plim {

namespace {

// Lines of CR LF that one block holds at most.
constexpr qsizetype lines_per_block = 32;

// The property of a character format that records the one character of Text
// that the stand-ins of a run in that format stand for.
constexpr int stands_for_property = QTextFormat::UserProperty;

// The format of a stand-in for `c`.
QTextCharFormat standing_for(QChar c) {
    QTextCharFormat format;
    format.setProperty(stands_for_property, int(c.unicode()));
    return format;
}

// What the stand-ins of a run in `format` stand for; 0 for what they are.
char16_t stands_for(const QTextFormat& format) {
    return static_cast<char16_t>(format.intProperty(stands_for_property));
}

// The stand-in that the view shows for `c` of a text set or appended, or a
// null character where it shows `c` itself: a line separator for a line end
// other than CR LF, and U+FFFD for the two characters that Qt's text
// insertion takes for frame breaks.
QChar stand_in(QChar c) {
    switch (c.unicode()) {
        case u'\r':
        case u'\n':
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
            return QChar::LineSeparator;
        case 0xfdd0:  // QTextBeginningOfFrame
        case 0xfdd1:  // QTextEndOfFrame
            return QChar::ReplacementCharacter;
        default:
            return {};
    }
}

bool is_stand_in(char16_t c) {
    return c == QChar::LineSeparator || c == QChar::ReplacementCharacter;
}

// The stand-in for `c` of typed or pasted text, or a null character: a line
// break typed is the user's own, a block break.
QChar typed_stand_in(QChar c) {
    return c == u'\r' || c == u'\n' ? QChar() : stand_in(c);
}

// Whether typed `text` must go in through the view rather than Qt: Qt would
// give a stand-in the format before the caret, which may record what a
// stand-in there stands for, and would break the block at U+2029.
bool needs_the_view(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return is_stand_in(c.unicode()) || !typed_stand_in(c).isNull();
    });
}

// Calls `visit(run, stands_for)` for each run of a block's `text` in one
// character format, in order.
template <class Visit>
void for_each_run(const QTextBlock& block, QStringView text, Visit visit) {
    const int start = block.position();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        visit(text.mid(fragment.position() - start, fragment.length()),
              stands_for(fragment.charFormat()));
    }
}

// Writes a run of a block's text to `out` as Text reads it, and returns the
// end: each stand-in as the character it stands for, where the run records
// one; else each line separator as CR LF. `out` must have room for twice the
// run.
char16_t* put_run(char16_t* out, QStringView run, char16_t stands) {
    const char16_t* begin = run.utf16();
    const char16_t* end = begin + run.size();
    if (stands != 0) {
        return std::transform(begin, end, out,
                              [stands](char16_t c) { return is_stand_in(c) ? stands : c; });
    }
    // QStringView's search is vectorised; std::find is not.
    qsizetype start = 0;
    for (qsizetype at; (at = run.indexOf(QChar::LineSeparator, start)) >= 0; start = at + 1) {
        out = std::copy(begin + start, begin + at, out);
        *out++ = u'\r';
        *out++ = u'\n';
    }
    return std::copy(begin + start, end, out);
}

// What each block adds to its document's counts; it takes that back when Qt
// removes the block, whichever edit does it.
class BlockCount : public QTextBlockUserData {
  public:
    explicit BlockCount(std::shared_ptr<ListingBox::Counts> counts) : counts_(std::move(counts)) {}
    ~BlockCount() override { counts_->separators -= separators_; }
    void update(const QTextBlock& block) {
        qsizetype separators = 0;
        plain_ = true;
        for_each_run(block, block.text(), [&](QStringView run, char16_t stands) {
            if (stands == 0) {
                separators += run.count(QChar::LineSeparator);
            } else {
                plain_ = false;
            }
        });
        counts_->separators += separators - separators_;
        separators_ = separators;
    }
    qsizetype separators() const { return separators_; }
    // Whether no run of the block records what its stand-ins stand for.
    bool plain() const { return plain_; }

  private:
    std::shared_ptr<ListingBox::Counts> counts_;
    qsizetype separators_ = 0;
    bool plain_ = true;
};

const BlockCount* count_of(const QTextBlock& block) {
    return static_cast<const BlockCount*>(block.userData());
}

qsizetype separators_in(const QTextBlock& block) {
    const BlockCount* count = count_of(block);
    return count ? count->separators() : 0;
}

// The length of a block's part of Text, its line end included.
qsizetype expanded_length(const QTextBlock& block) {
    return block.length() - 1 + separators_in(block) + (block.next().isValid() ? 2 : 0);
}

}  // namespace

ListingBox::ListingBox(QWidget* parent) : Control<QPlainTextEdit>(parent) {
    // Assistive technology reads the text as shown, not the document's.
    QAccessible::installFactory(&ListingAccessible::create);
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

void ListingBox::use_document(QTextDocument* doc) {
    counts_ = std::make_shared<Counts>();
    connect(doc, &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { recount(position, added); });
    recount(0, doc->characterCount());
}

// Brings the counts of the blocks that an edit touched up to date.
void ListingBox::recount(int position, int added) {
    for (QTextBlock block = document()->findBlock(position);
         block.isValid() && block.position() <= position + added; block = block.next()) {
        auto* count = static_cast<BlockCount*>(block.userData());
        if (!count) {
            count = new BlockCount(counts_);
            block.setUserData(count);
        }
        count->update(block);
    }
}

QString ListingBox::Text() const {
    QString text;
    text.reserve(text_length());
    write_text([&text](QStringView piece) {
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

void ListingBox::append_text(const QString& text) {
    // Like setting the whole text, appending starts the undo history afresh,
    // so that Ctrl+Z cannot take back a page: turning undo off clears it, and
    // the page leaves no undo records behind.
    const int end = document()->characterCount() - 1;
    document()->setUndoRedoEnabled(false);
    try {
        insert_at_end(text);
    } catch (...) {
        QTextCursor cursor(document());
        cursor.setPosition(end);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        document()->setUndoRedoEnabled(true);
        throw;
    }
    document()->setUndoRedoEnabled(true);
}

void ListingBox::insert_at_end(const QString& text) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // The text goes in runs of CR LF lines: inside a run a CR LF is a line
    // separator, or a block break after `lines_per_block` lines and at the
    // end of the text. A character that the view shows by a stand-in is
    // that stand-in on its own, in a format that records what it stands for.
    const QTextCharFormat plain;
    qsizetype lines = separators_in(cursor.block()) + 1;
    QString run;
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        run.append(QStringView(text).mid(start, end - start));
        cursor.insertText(run, plain);  // "\n" makes a block break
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
        if (const QChar shown = stand_in(c); !shown.isNull()) {
            flush(i);
            cursor.insertText(QString(shown), standing_for(c));
            start = i + 1;
        }
    }
    flush(text.size());
    cursor.endEditBlock();
}

bool ListingBox::write_text(const std::function<bool(QStringView)>& sink) const {
    // Pieces of some 64 K characters: few calls, and little memory.
    constexpr qsizetype piece_size = 64 * 1024;
    std::vector<char16_t> piece(piece_size);
    qsizetype used = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const auto room = static_cast<std::size_t>(used + 2 * text.size() + 2);
        if (room > piece.size()) {
            piece.resize(room);
        }
        char16_t* out = piece.data() + used;
        // Most blocks are one plain run: they need not be looked at run by run.
        if (const BlockCount* count = count_of(block); count && count->plain()) {
            out = put_run(out, text, 0);
        } else {
            for_each_run(block, text, [&out](QStringView run, char16_t stands) {
                out = put_run(out, run, stands);
            });
        }
        if (block.next().isValid()) {
            *out++ = u'\r';
            *out++ = u'\n';
        }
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

qsizetype ListingBox::text_length() const {
    // Every block break is one character in the document and CR LF in Text;
    // so is every line separator that stands for CR LF.
    const QTextDocument* doc = document();
    return doc->characterCount() - 1 + doc->blockCount() - 1 + counts_->separators;
}

void ListingBox::setSelStart(qsizetype index) {
    QTextCursor cursor(document());
    if (index >= text_length()) {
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
        int column = 0;
        bool found = false;
        for_each_run(block, block.text(), [&](QStringView run, char16_t stands) {
            for (const QChar c : run) {
                const qsizetype length = c == QChar::LineSeparator && stands == 0 ? 2 : 1;
                found = found || start + length > index;
                if (found) {
                    return;
                }
                start += length;
                ++column;
            }
        });
        cursor.setPosition(block.position() + column);
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

void ListingBox::insert_typed(const QString& text) {
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // Each line break makes a block break, and each character that the view
    // shows by a stand-in gets one. The rest takes the plain format, not the
    // one of the text before the caret, which may record what a stand-in
    // there stands for.
    const QTextCharFormat plain;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const QChar shown = typed_stand_in(text[i]); !shown.isNull()) {
            cursor.insertText(text.mid(start, i - start), plain);
            cursor.insertText(QString(shown), standing_for(text[i]));
            start = i + 1;
        }
    }
    cursor.insertText(text.mid(start), plain);
    cursor.endEditBlock();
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
    // Ctrl, with Shift or without, types nothing (as in Qt's own handling).
    const bool control = event->modifiers() == Qt::ControlModifier ||
                         event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
    if (!control && !isReadOnly() && needs_the_view(event->text())) {
        insert_typed(event->text());
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ListingBox::inputMethodEvent(QInputMethodEvent* event) {
    // A commit that needs the view goes in as typed text; Qt then shows the
    // rest of the event, the text still being composed, after it.
    const QString commit = event->commitString();
    if (isReadOnly() || event->replacementLength() != 0 || !needs_the_view(commit)) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    insert_typed(commit);
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&rest);
    event->accept();
}

void ListingBox::insertFromMimeData(const QMimeData* source) {
    // Data without plain text gives nothing to insert. Qt's own handling is
    // not asked: it would insert markdown, and Qt 6.4 reads the first of the
    // formats even when there are none (an empty clipboard).
    if (isReadOnly() || !source->hasText()) {
        return;
    }
    insert_typed(source->text());
}

}  // namespace plim
