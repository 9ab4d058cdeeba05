// What assistive technology reads of the listing view (AT-SPI on Linux): the
// text as the view shows it, each line that it shows ending in a plain line
// break ("\n"), and its lines at the rows shown.
//
// The view keeps its lines in few blocks, with line separators (U+2028)
// between the lines of a block, and shows a line end other than CR LF by a
// stand-in (ListingBox): none of that reaches a screen reader. An offset
// here is a position in the view's document, where each line break is one
// character; the text is read a few rows at a time, never whole unless it
// is asked for whole.
#pragma once

#include <QAccessibleWidget>

namespace plim {

class ListingBox;

class ListingAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit ListingAccessible(ListingBox* box);

    // The interface for `object` when it is a listing view, else null; a
    // factory for QAccessible::installFactory().
    static QAccessibleInterface* create(const QString& class_name, QObject* object);

    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // Returns what `find` (one of QAccessibleTextInterface's own ways to
    // find a piece of text around an offset) finds at `offset`, asked of
    // the rows around it alone.
    using Find = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*,
                                                       int*) const;

  private:
    ListingBox* box() const;
    QString around(Find find, int offset, QAccessible::TextBoundaryType boundaryType,
                   int* startOffset, int* endOffset) const;
};

}  // namespace plim
