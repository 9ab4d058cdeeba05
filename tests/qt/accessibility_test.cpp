// What assistive technology learns of the window's controls, and how it
// reads the listing: as the user sees it, line by line.
#include <QAccessible>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include "qt/form1.h"
#include "tests/qt/scripted_services.h"
#include "tests/qt/test_files.h"
#include "tests/qt/window_fixture.h"

namespace {

// The listing's text as assistive technology reads it.
QAccessibleTextInterface* listing_text(plim::Form1& form) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(form.Text2);
    return iface != nullptr ? iface->textInterface() : nullptr;
}

// Where the row that holds `offset` of `shown` starts, and where the next
// one does (the end of `shown` after the last row).
std::pair<int, int> row_around(const QString& shown, int offset) {
    const int start = offset == 0 ? 0 : int(shown.lastIndexOf(u'\n', offset - 1)) + 1;
    const int line_break = int(shown.indexOf(u'\n', offset));
    return {start, line_break < 0 ? int(shown.size()) : line_break + 1};
}

}  // namespace

class AccessibilityTest : public WindowFixture {
    Q_OBJECT

    QWidget* control(const QString& name) const {
        const QHash<QString, QWidget*> controls = {
            {QStringLiteral("Text1"), form->Text1},
            {QStringLiteral("Text2"), form->Text2},
            {QStringLiteral("Command2"), form->Command2},
            {QStringLiteral("cmd_disp"), form->cmd_disp},
            {QStringLiteral("cmd_next"), form->cmd_next},
            {QStringLiteral("Command3"), form->Command3},
        };
        return controls.value(name);
    }

  private slots:
    void namesAndRoles_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("Text1") << "Text1" << int(QAccessible::EditableText) << "ファイル名";
        QTest::newRow("Text2") << "Text2" << int(QAccessible::EditableText) << "一覧";
        QTest::newRow("Command2") << "Command2" << int(QAccessible::Button) << "参照";
        QTest::newRow("cmd_disp") << "cmd_disp" << int(QAccessible::Button) << "表示";
        QTest::newRow("cmd_next") << "cmd_next" << int(QAccessible::Button) << "次";
        QTest::newRow("Command3") << "Command3" << int(QAccessible::Button) << "終了";
    }
    void namesAndRoles() {
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        QWidget* widget = this->control(control);
        QVERIFY(widget);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(iface);
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QVERIFY(!iface->text(QAccessible::Description).isEmpty());
    }

    void theLabelNamesTheField() {
        QCOMPARE(form->Label1->buddy(), form->Text1);
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(form->Text1);
        const auto labels = field->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0].first->object(), form->Label1);
    }

    void theButtonsKeepTheirAccessKeys() {
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(form->Command2);
        QAccessibleActionInterface* actions = button->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                 QStringList{QStringLiteral("Alt+B")});
    }

    // The listing reads as it is shown: each line that the view shows ends in
    // a plain line break, whichever line end (or stand-in for one) the text
    // holds there, and every other character as the view shows it.
    void theListingReadsAsShown_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("CR LF") << QStringLiteral("File name=/tmp/a\r\n\r\n | 00 01\r\n")
                               << QStringLiteral("File name=/tmp/a\n\n | 00 01\n");
        QTest::newRow("other line ends")
            << QStringLiteral("File name=/tmp/a\nb\rc\u2028d\u2029e\r\n\r\n")
            << QStringLiteral("File name=/tmp/a\nb\nc\nd\ne\n\n");
        QTest::newRow("a lone CR before CR LF")
            << QStringLiteral("a\r\r\nb") << QStringLiteral("a\n\nb");
        QTest::newRow("frame marks")
            << QStringLiteral("a\ufdd0b\ufdd1c") << QStringLiteral("a\ufffdb\ufffdc");
        QString lines;
        QString shown_lines;
        for (int i = 0; i < 100; ++i) {
            lines += QStringLiteral("line %1\r\n").arg(i);
            shown_lines += QStringLiteral("line %1\n").arg(i);
        }
        QTest::newRow("lines past a block") << lines << shown_lines;
        QTest::newRow("empty") << QString() << QString();
    }
    void theListingReadsAsShown() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        form->Text2->setText(text);
        QAccessibleTextInterface* listing = listing_text(*form);
        QVERIFY(listing);
        QCOMPARE(listing->characterCount(), int(shown.size()));
        QCOMPARE(listing->text(0, listing->characterCount()), shown);
        QCOMPARE(listing->text(2, 5), shown.mid(2, 3));
    }

    // Its lines are the rows that the view shows, each with its line break,
    // at every offset; and the lines before and after are the rows above
    // and below.
    void itsLinesAreTheRows_data() { theListingReadsAsShown_data(); }
    void itsLinesAreTheRows() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        form->Text2->setText(text);
        QAccessibleTextInterface* listing = listing_text(*form);
        QVERIFY(listing);
        for (int offset = 0; offset < shown.size(); ++offset) {
            const auto [start, end] = row_around(shown, offset);
            int from = -1;
            int to = -1;
            QCOMPARE(listing->textAtOffset(offset, QAccessible::LineBoundary, &from, &to),
                     shown.mid(start, end - start));
            QCOMPARE(std::make_pair(from, to), std::make_pair(start, end));
            from = to = -1;
            const QString after =
                listing->textAfterOffset(offset, QAccessible::LineBoundary, &from, &to);
            if (end < shown.size()) {
                const auto next = row_around(shown, end);
                QCOMPARE(after, shown.mid(next.first, next.second - next.first));
                QCOMPARE(std::make_pair(from, to), next);
            }
            from = to = -1;
            const QString before =
                listing->textBeforeOffset(offset, QAccessible::LineBoundary, &from, &to);
            if (start > 0) {
                const auto previous = row_around(shown, start - 1);
                QCOMPARE(before, shown.mid(previous.first, previous.second - previous.first));
                QCOMPARE(std::make_pair(from, to), previous);
            } else {
                QVERIFY(before.isEmpty());
            }
        }
    }

    // Characters and words within a row, as a screen reader steps through
    // them.
    void charactersAndWordsOfARow() {
        form->Text2->setText(QStringLiteral("0000000 | 48 65\r\n0000016 | 6C 6F"));
        QAccessibleTextInterface* listing = listing_text(*form);
        QVERIFY(listing);
        int from = -1;
        int to = -1;
        QCOMPARE(listing->textAtOffset(10, QAccessible::CharBoundary, &from, &to),
                 QStringLiteral("4"));
        QCOMPARE(std::make_pair(from, to), std::make_pair(10, 11));
        QCOMPARE(listing->textAtOffset(18, QAccessible::WordBoundary, &from, &to),
                 QStringLiteral("0000016"));
        QCOMPARE(std::make_pair(from, to), std::make_pair(16, 23));
        QCOMPARE(listing->textAfterOffset(10, QAccessible::CharBoundary, &from, &to),
                 QStringLiteral("8"));
        QCOMPARE(listing->textBeforeOffset(16, QAccessible::CharBoundary, &from, &to),
                 QStringLiteral("\n"));
    }

    // A listed file reads row by row as the view shows it.
    void aListedFileReadsRowByRow() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("hello.bin"));
        write_file(path, hello_bytes());
        form->display_file(path);
        QAccessibleTextInterface* listing = listing_text(*form);
        QVERIFY(listing);
        const QString shown = listing->text(0, listing->characterCount());
        QVERIFY(!shown.contains(u'\r'));
        QVERIFY(!shown.contains(QChar::LineSeparator));
        QVERIFY(!shown.contains(QChar::ParagraphSeparator));
        QCOMPARE(shown, form->Text2->Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        int from = -1;
        int to = -1;
        QCOMPARE(listing->textAtOffset(0, QAccessible::LineBoundary, &from, &to),
                 form->Text2->Text().section(QStringLiteral("\r\n"), 0, 0) + u'\n');
        const int third = int(shown.indexOf(u'\n', shown.indexOf(u'\n') + 1)) + 1;
        QCOMPARE(listing->textAtOffset(third + 3, QAccessible::LineBoundary, &from, &to),
                 form->Text2->Text().section(QStringLiteral("\r\n"), 2, 2) + u'\n');
        QCOMPARE(from, third);
    }

    // The selection and the caret, read and set, in the offsets of what is
    // read: a line break is one character.
    void selectionAndCaret() {
        form->Text2->setText(QStringLiteral("ab\r\ncd\r\nef"));
        QAccessibleTextInterface* listing = listing_text(*form);
        QVERIFY(listing);
        QTextCursor cursor = form->Text2->textCursor();
        cursor.setPosition(1);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        form->Text2->setTextCursor(cursor);
        QCOMPARE(listing->selectionCount(), 1);
        int from = -1;
        int to = -1;
        listing->selection(0, &from, &to);
        QCOMPARE(std::make_pair(from, to), std::make_pair(1, 4));
        QCOMPARE(listing->cursorPosition(), 4);

        listing->setSelection(0, 3, 5);
        QCOMPARE(form->Text2->textCursor().selectedText(), QStringLiteral("cd"));
        listing->setCursorPosition(6);
        QCOMPARE(listing->selectionCount(), 0);
        QCOMPARE(listing->cursorPosition(), 6);
        form->Text2->setSelStart(form->Text2->text_length());
        QCOMPARE(listing->cursorPosition(), listing->characterCount());
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
