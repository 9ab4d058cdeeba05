#include "qt/listing_accessible.h"

#include <QFontMetrics>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "qt/listing_box.h"

namespace plim {
namespace {

// A piece of text on its own, for QAccessibleTextInterface's own ways to
// find lines, words and characters in it.
class TextPiece final : public QAccessibleTextInterface {
  public:
    explicit TextPiece(QString text) : text_(std::move(text)) {}

    QString text(int startOffset, int endOffset) const override {
        return text_.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(text_.size()); }

    // Nothing else is asked of a piece.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = -1;
        return {};
    }

  private:
    QString text_;
};

// A row that the view shows, from its first character to its line break or
// the document's end.
struct Row {
    int start;
    int end;
};

// The row that holds `position` of the document: rows end at block breaks
// and at line separators, whether these stand for CR LF or for another line
// end (ListingBox).
Row row_at(const QTextDocument* doc, int position) {
    const QTextBlock block = doc->findBlock(position);
    const QString text = block.text();
    const int at = position - block.position();
    const int start = at == 0 ? 0 : int(text.lastIndexOf(QChar::LineSeparator, at - 1)) + 1;
    const int end = int(text.indexOf(QChar::LineSeparator, at));
    return {block.position() + start, block.position() + (end < 0 ? int(text.size()) : end)};
}

}  // namespace

ListingAccessible::ListingAccessible(ListingBox* box)
    : QAccessibleWidget(box, QAccessible::EditableText) {}

QAccessibleInterface* ListingAccessible::create(const QString&, QObject* object) {
    auto* box = dynamic_cast<ListingBox*>(object);
    return box != nullptr ? new ListingAccessible(box) : nullptr;
}

ListingBox* ListingAccessible::box() const {
    return static_cast<ListingBox*>(widget());
}

QAccessible::State ListingAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !box()->isReadOnly();
    state.readOnly = box()->isReadOnly();
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    return state;
}

void* ListingAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

int ListingAccessible::characterCount() const {
    return box()->document()->characterCount() - 1;
}

QString ListingAccessible::text(int startOffset, int endOffset) const {
    const int count = characterCount();
    startOffset = std::clamp(startOffset, 0, count);
    endOffset = std::clamp(endOffset, startOffset, count);
    if (startOffset == endOffset) {
        return {};
    }
    QTextCursor cursor(box()->document());
    cursor.setPosition(startOffset);
    cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
    // Between blocks the cursor gives a paragraph separator. Every line
    // separator ends a row too, whatever it stands for.
    QString text = cursor.selectedText();
    std::replace_if(
        text.begin(), text.end(),
        [](QChar c) { return c == QChar::LineSeparator || c == QChar::ParagraphSeparator; },
        QChar(u'\n'));
    return text;
}

QString ListingAccessible::around(Find find, int offset, QAccessible::TextBoundaryType boundaryType,
                                  int* startOffset, int* endOffset) const {
    const int count = characterCount();
    if (offset == -1) {
        offset = count;  // the end, as Qt asks for it
    }
    *startOffset = *endOffset = -1;
    if (offset < 0 || offset > count) {
        return {};
    }
    // The row before the one at the offset, that row and the one after, with
    // its line break: no word, character or line that the offset asks for
    // goes past them.
    const QTextDocument* doc = box()->document();
    const Row row = row_at(doc, offset);
    const int first = row.start > 0 ? row_at(doc, row.start - 1).start : 0;
    const int next_end = row.end < count ? row_at(doc, row.end + 1).end : row.end;
    const int last = std::min(next_end + 1, count);
    const TextPiece piece(text(first, last));
    const QString found = (piece.*find)(offset - first, boundaryType, startOffset, endOffset);
    if (*startOffset >= 0) {
        *startOffset += first;
    }
    if (*endOffset >= 0) {
        *endOffset += first;
    }
    return found;
}

QString ListingAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    if (boundaryType == QAccessible::NoBoundary) {
        return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset,
                                                          endOffset);
    }
    return around(&QAccessibleTextInterface::textBeforeOffset, offset, boundaryType, startOffset,
                  endOffset);
}

QString ListingAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    if (boundaryType == QAccessible::NoBoundary) {
        return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset,
                                                         endOffset);
    }
    return around(&QAccessibleTextInterface::textAfterOffset, offset, boundaryType, startOffset,
                  endOffset);
}

QString ListingAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
    if (boundaryType == QAccessible::NoBoundary) {
        // The whole text, as asked.
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    }
    return around(&QAccessibleTextInterface::textAtOffset, offset, boundaryType, startOffset,
                  endOffset);
}

void ListingAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = box()->textCursor();
    if (selectionIndex == 0 && cursor.hasSelection()) {
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
}

int ListingAccessible::selectionCount() const {
    return box()->textCursor().hasSelection() ? 1 : 0;
}

void ListingAccessible::addSelection(int startOffset, int endOffset) {
    // One selection at most, as in any text box.
    setSelection(0, startOffset, endOffset);
}

void ListingAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0) {
        return;
    }
    QTextCursor cursor = box()->textCursor();
    cursor.clearSelection();
    box()->setTextCursor(cursor);
}

void ListingAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) {
        return;
    }
    const int count = characterCount();
    QTextCursor cursor = box()->textCursor();
    cursor.setPosition(std::clamp(startOffset, 0, count));
    cursor.setPosition(std::clamp(endOffset, 0, count), QTextCursor::KeepAnchor);
    box()->setTextCursor(cursor);
}

int ListingAccessible::cursorPosition() const {
    return box()->textCursor().position();
}

void ListingAccessible::setCursorPosition(int position) {
    QTextCursor cursor = box()->textCursor();
    cursor.setPosition(std::clamp(position, 0, characterCount()));
    box()->setTextCursor(cursor);
}

QRect ListingAccessible::characterRect(int offset) const {
    QTextCursor cursor(box()->document());
    cursor.setPosition(std::clamp(offset, 0, characterCount()));
    QRect rect = box()->cursorRect(cursor);
    const QString shown = text(offset, offset + 1);
    rect.setWidth(shown == u"\n" ? 0 : box()->fontMetrics().horizontalAdvance(shown));
    rect.moveTopLeft(box()->viewport()->mapToGlobal(rect.topLeft()));
    return rect;
}

int ListingAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = box()->viewport()->mapFromGlobal(point);
    if (!box()->viewport()->rect().contains(local)) {
        return -1;
    }
    return box()->cursorForPosition(local).position();
}

void ListingAccessible::scrollToSubstring(int, int) {
    // The view scrolls only to its caret, which this must not move (nor does
    // Qt's own interface of a QPlainTextEdit scroll).
}

QString ListingAccessible::attributes(int, int* startOffset, int* endOffset) const {
    // The whole text in the view's one font and colours.
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

}  // namespace plim
