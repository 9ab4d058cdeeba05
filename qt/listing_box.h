// The listing view, Text2: the multi-line text box that shows the listing
// and hands its text to Save.
//
// Its rule: Text is the document's text with each block break read as CR LF,
// each line separator (U+2028) read as CR LF too and every other character
// as itself, except a stand-in (a line separator or U+FFFD) whose character
// format records the one character that it stands for.
//
// The document keeps up to a page of CR LF lines in one block, each CR LF
// inside it as a line separator, so that a long listing holds few blocks: Qt
// keeps layout data for every block that was ever laid out, and tears the
// blocks down one by one. In a text set or appended, a line end other than
// CR LF (a path may hold a lone CR or LF, U+2028 or U+2029) is shown as a
// line separator that stands for it, and U+FDD0 and U+FDD1, which Qt's text
// insertion takes for frame breaks, as U+FFFD. What the user types or pastes
// goes in the same way, but for its line breaks, which are the user's own
// and read as CR LF. A format goes with its character through every edit,
// and through Qt's undo and redo, so Text follows them.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringView>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "qt/controls.h"

class QInputMethodEvent;
class QMimeData;
class QTextDocument;

namespace plim {

// Text reads back exactly what was set and appended, and what the user typed
// or pasted; a line that the user breaks ends in CR LF.
class ListingBox : public Control<QPlainTextEdit> {
  public:
    explicit ListingBox(QWidget* parent);
    ~ListingBox() override;

    QString Text() const;
    // Starts a new document with `text`; the old one is released once the
    // window is idle.
    void setText(const QString& text);
    // Adds `text` at the end: Text becomes the old Text followed by `text`.
    // Costs in proportion to `text`, not to what the box already holds. When
    // it fails (out of memory), Text is left as it was and the failure
    // passes on.
    void append_text(const QString& text);
    // After either, the undo history starts afresh, as the user's edits then
    // build it: Ctrl+Z takes back nothing that was set or appended, nor an
    // edit made before.

    // The length of Text, without building it.
    qsizetype text_length() const;
    // Hands Text to `sink` in consecutive pieces, line ends included, without
    // building it whole; no piece splits a surrogate pair. Stops, returning
    // false, as soon as `sink` returns false.
    bool write_text(const std::function<bool(QStringView)>& sink) const;

    // Puts the caret at that index of Text, selects nothing and scrolls it
    // into view.
    void setSelStart(qsizetype index);

    // Counts over the blocks of one document, kept by the blocks' user data.
    struct Counts {
        qsizetype separators = 0;  // line separators that read as CR LF
    };

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

  private:
    // Puts `text` where the caret stands: its line breaks as CR LF, every
    // other character as itself.
    void insert_typed(const QString& text);
    void use_document(QTextDocument* doc);
    void recount(int position, int added);
    void insert_at_end(const QString& text);

    std::shared_ptr<Counts> counts_;
    std::vector<std::unique_ptr<QTextDocument>> retired_;
    QTimer release_;
};

}  // namespace plim
