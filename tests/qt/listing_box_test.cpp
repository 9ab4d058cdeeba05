// The listing view, Text2, in its window: its text reads back exactly what was
// set and appended, whatever the user does to it, and its length, its pieces
// and its caret agree with that text.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <functional>

#include "qt/form1.h"
#include "tests/qt/test_files.h"
#include "tests/qt/window_fixture.h"

using Edit = std::function<void(plim::ListingBox*)>;
Q_DECLARE_METATYPE(Edit)

// Text with a "#" typed where the caret stands; the typing is then taken
// back.
QString marked_at_caret(plim::ListingBox* box) {
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("#"));
    const QString marked = box->Text();
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    return marked;
}

// `text` with a "#" at `index`.
QString marked(QString text, qsizetype index) {
    return text.insert(index, QLatin1Char('#'));
}

// Selects from index `from` of Text to index `to`.
void select(plim::ListingBox* box, qsizetype from, qsizetype to) {
    box->setSelStart(to);
    const int end = box->textCursor().position();
    box->setSelStart(from);
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
}

// Text, its length and the pieces that Save gets all agree with `expected`.
void check_text(const plim::ListingBox* box, const QString& expected) {
    QCOMPARE(box->Text(), expected);
    QCOMPARE(box->text_length(), expected.size());
    QString pieces;
    QVERIFY(box->write_text([&pieces](QStringView piece) {
        pieces += piece;
        return true;
    }));
    QCOMPARE(pieces, expected);
}

// Ctrl+Z, as often as there is something to undo, gives `before` back, and
// Ctrl+Shift+Z, as often as there is something to redo, gives `after`; twice.
// (Typed a key at a time, a text may take more than one undo.)
void check_undo_and_redo(plim::ListingBox* box, const QString& before, const QString& after) {
    for (int round = 0; round < 2; ++round) {
        while (box->document()->isUndoAvailable()) {
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        }
        check_text(box, before);
        while (box->document()->isRedoAvailable()) {
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        }
        check_text(box, after);
    }
}

// A page as it is appended after the file-name line.
const QString page = QStringLiteral("h\r\nr\r\nx\r\n\r\n");

class ListingBoxTest : public WindowFixture {
    Q_OBJECT

  private slots:
    void listingViewKeepsCrLf() {
        const QString text = QStringLiteral("File name=/tmp/日本語.bin\r\n\r\n");
        form->Text2->setText(text);
        QCOMPARE(form->Text2->Text(), text);
        QCOMPARE(form->Text2->text_length(), text.size());
        form->Text2->setText(QString());
        QCOMPARE(form->Text2->Text(), QString());
        QCOMPARE(form->Text2->text_length(), 0);
    }

    void listingViewKeepsOtherLineEnds_data() {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("appended");
        // A file's name may hold a lone LF or CR, or a paragraph separator.
        QTest::newRow("lf") << QStringLiteral("File name=/tmp/a\nb\r\n\r\n")
                            << QStringLiteral("x\r\n\r\n");
        QTest::newRow("cr") << QStringLiteral("File name=/tmp/a\rb\r\n\r\n")
                            << QStringLiteral("page\r\n\r\n");
        QTest::newRow("cr before crlf")
            << QStringLiteral("a\r\r\n\n\r\n") << QStringLiteral("b\u2029c\r\n");
        QTest::newRow("appended") << QStringLiteral("File name=x\r\n\r\n")
                                  << QStringLiteral("y\nz\r\n");
    }
    void listingViewKeepsOtherLineEnds() {
        QFETCH(QString, set);
        QFETCH(QString, appended);
        form->Text2->setText(set);
        QCOMPARE(form->Text2->Text(), set);
        QCOMPARE(form->Text2->text_length(), set.size());
        form->Text2->append_text(appended);
        QCOMPARE(form->Text2->Text(), set + appended);
        QCOMPARE(form->Text2->text_length(), (set + appended).size());
        form->Text2->setSelStart(form->Text2->text_length());
        QVERIFY(form->Text2->textCursor().atEnd());
        // The caret lands on the character at each index outside a line end.
        const QString text = set + appended;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\n' || text[i] == u'\r' || text[i] == QChar::ParagraphSeparator) {
                continue;
            }
            form->Text2->setSelStart(i);
            QCOMPARE(marked_at_caret(form->Text2), marked(text, i));
        }
    }

    // Every UTF-16 code unit, lone surrogates included, comes back as itself
    // from a name, whether the text is set or appended.
    void everyCodeUnitComesBack_data() {
        QTest::addColumn<bool>("appended");
        QTest::newRow("set") << false;
        QTest::newRow("appended") << true;
    }
    void everyCodeUnitComesBack() {
        QFETCH(bool, appended);
        QString name;
        for (int unit = 0; unit <= 0xffff; ++unit) {
            name += QChar(char16_t(unit));
        }
        QString expected = QStringLiteral("File name=") + name + QStringLiteral("\r\n\r\n");
        if (appended) {
            form->Text2->setText(page);
            form->Text2->append_text(expected);
            expected.prepend(page);
        } else {
            form->Text2->setText(expected);
        }
        // Where they part, in a few characters that QCOMPARE can show.
        const QString text = form->Text2->Text();
        const auto at = std::mismatch(text.begin(), text.end(), expected.begin(), expected.end());
        const qsizetype from = std::max<qsizetype>(0, at.first - text.begin() - 4);
        QCOMPARE(text.mid(from, 8), expected.mid(from, 8));
        check_text(form->Text2, expected);
    }

    void appendingToALongListing() {
        QString expected = QStringLiteral("File name=x\r\n\r\n");
        form->Text2->setText(expected);
        const QString page = QStringLiteral("header\r\nrule\r\n0000000| 00  | \r\n\r\n");
        for (int i = 0; i < 2000; ++i) {
            form->Text2->append_text(page);
            expected += page;
        }
        QCOMPARE(form->Text2->Text(), expected);
        QCOMPARE(form->Text2->text_length(), expected.size());
        form->Text2->setSelStart(form->Text2->text_length());
        QVERIFY(form->Text2->textCursor().atEnd());
        QVERIFY(!form->Text2->textCursor().hasSelection());
        form->Text2->setSelStart(17);  // "File name=x\r\n\r\nh|eader"
        QCOMPARE(marked_at_caret(form->Text2), marked(expected, 17));
    }

    void typedLineBreaksReadAsCrLf() {
        form->Text2->setText(QStringLiteral("ab\r\n"));
        form->Text2->setFocus();
        form->Text2->setSelStart(1);
        QTest::keyClick(form->Text2, Qt::Key_Return);
        QTest::keyClick(form->Text2, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(form->Text2, QStringLiteral("x"));
        QCOMPARE(form->Text2->Text(), QStringLiteral("a\r\n\r\nxb\r\n"));
    }

    // The typed line end goes where the caret stands; a lone end that the
    // line had stays at its end.
    void enterSplitsTheLineAtTheCaret_data() {
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lone lf") << QStringLiteral("ab\ncd\r\n") << 1 << false
                                 << QStringLiteral("a\r\nb\ncd\r\n");
        QTest::newRow("lone cr, shift")
            << QStringLiteral("ab\rcd\r\n") << 1 << true << QStringLiteral("a\r\nb\rcd\r\n");
        QTest::newRow("at the end of a lone-lf line")
            << QStringLiteral("ab\ncd") << 2 << false << QStringLiteral("ab\r\n\ncd");
        QTest::newRow("inside a page") << QStringLiteral("ab\r\ncd\r\nef\r\n") << 5 << false
                                       << QStringLiteral("ab\r\nc\r\nd\r\nef\r\n");
    }
    void enterSplitsTheLineAtTheCaret() {
        QFETCH(QString, set);
        QFETCH(int, caret);
        QFETCH(bool, shift);
        QFETCH(QString, expected);
        form->Text2->setText(set);
        form->Text2->setFocus();
        form->Text2->setSelStart(caret);
        QTest::keyClick(form->Text2, Qt::Key_Return, shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(form->Text2->Text(), expected);
        QCOMPARE(form->Text2->text_length(), expected.size());
        QCOMPARE(marked_at_caret(form->Text2), marked(expected, caret + 2));
        QTest::keyClick(form->Text2, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->Text2->Text(), set);
    }

    // Pasted lines end in CR LF; the line pasted into keeps its own end.
    void pastedLinesEndInCrLf() {
        form->Text2->setText(QStringLiteral("ab\ncd\r\n"));
        form->Text2->setFocus();
        form->Text2->setSelStart(1);
        QApplication::clipboard()->setText(QStringLiteral("x\r\ny\nz"));
        QTest::keyClick(form->Text2, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->Text2->Text(), QStringLiteral("ax\r\ny\r\nzb\ncd\r\n"));
        QCOMPARE(form->Text2->text_length(), form->Text2->Text().size());
        QCOMPARE(marked_at_caret(form->Text2), marked(form->Text2->Text(), 8));
    }

    // Data without plain text pastes nothing: an empty clipboard (no formats
    // at all, as just after logging in), or only an image or markdown.
    void pastingDataWithoutTextChangesNothing_data() {
        QTest::addColumn<QStringList>("formats");
        QTest::newRow("no formats") << QStringList();
        QTest::newRow("an image") << QStringList{QStringLiteral("image/png")};
        QTest::newRow("markdown") << QStringList{QStringLiteral("text/markdown")};
    }
    void pastingDataWithoutTextChangesNothing() {
        QFETCH(QStringList, formats);
        const QString set = QStringLiteral("ab\ncd\r\n");
        form->Text2->setText(set);
        form->Text2->setFocus();
        form->Text2->setSelStart(1);
        auto* data = new QMimeData;
        for (const QString& format : formats) {
            data->setData(format, QByteArrayLiteral("# x\n\x89PNG"));
        }
        QApplication::clipboard()->setMimeData(data);
        QTest::keyClick(form->Text2, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->Text2->Text(), set);
        QVERIFY(!form->Text2->document()->isUndoAvailable());
        QCOMPARE(marked_at_caret(form->Text2), marked(set, 1));
    }

    // What the user types or pastes comes back as itself, U+2028 and U+2029
    // included: only a line break of its own reads as CR LF. The same after
    // a lone LF, whose stand-in's format Qt would give to what follows.
    void typedAndPastedCharactersComeBack_data() {
        QTest::addColumn<Edit>("enter");
        QTest::addColumn<QString>("typed");
        const std::pair<const char*, Edit> ways[] = {
            {"pasted", Edit([](plim::ListingBox* box) {
                 QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
             })},
            {"typed", Edit([](plim::ListingBox* box) {
                 for (const QChar c : QApplication::clipboard()->text()) {
                     QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                     QApplication::sendEvent(box, &press);
                 }
             })},
            {"from an input method", Edit([](plim::ListingBox* box) {
                 QInputMethodEvent commit;
                 commit.setCommitString(QApplication::clipboard()->text());
                 QApplication::sendEvent(box, &commit);
             })},
        };
        const QString texts[] = {QStringLiteral("R1\u2028R2"), QStringLiteral("\u2029"),
                                 QStringLiteral("\ufffd"), QStringLiteral("x\ufdd0\ufdd1")};
        for (const auto& [way, enter] : ways) {
            for (const QString& typed : texts) {
                QTest::addRow("%s %s", way, qPrintable(typed.toUtf8().toHex())) << enter << typed;
            }
        }
    }
    void typedAndPastedCharactersComeBack() {
        QFETCH(Edit, enter);
        QFETCH(QString, typed);
        const QString set = QStringLiteral("File name=a\nb\r\n\r\n");
        for (const qsizetype caret : {1, 12}) {  // in "File", and just after the lone LF
            plim::ListingBox* box = form->Text2;
            box->setText(set);
            box->setFocus();
            box->setSelStart(caret);
            QApplication::clipboard()->setText(typed);
            enter(box);
            const QString expected = QString(set).insert(caret, typed);
            check_text(box, expected);
            check_undo_and_redo(box, set, expected);
        }
    }

    // Whatever the user does to the text, its length, its pieces and the
    // caret agree with the text itself.
    void editsKeepTextLengthAndPiecesRight_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("expected");
        const QString set = QStringLiteral("File name=a\nb\r\n\r\nh\r\nr\r\nx\r\n\r\n");
        QTest::newRow("join across a lone lf") << Edit([](plim::ListingBox* box) {
            box->setSelStart(12);  // "File name=a\n|b"
            QTest::keyClick(box, Qt::Key_Backspace);
        }) << QStringLiteral("File name=ab\r\n\r\nh\r\nr\r\nx\r\n\r\n");
        QTest::newRow("delete a selection over pages") << Edit([](plim::ListingBox* box) {
            box->setSelStart(15);  // the empty line
            QTextCursor cursor = box->textCursor();
            cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 2);
            box->setTextCursor(cursor);
            QTest::keyClick(box, Qt::Key_Delete);
        }) << QStringLiteral("File name=a\nb\r\nr\r\nx\r\n\r\n");
        QTest::newRow("type, then undo") << Edit([](plim::ListingBox* box) {
            box->setSelStart(0);
            QTest::keyClicks(box, QStringLiteral("zz"));
            QTest::keyClick(box, Qt::Key_Return);
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        }) << QStringLiteral("zzFile name=a\nb\r\n\r\nh\r\nr\r\nx\r\n\r\n");
        QTest::newRow("replace everything") << Edit([](plim::ListingBox* box) {
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QStringLiteral("q"));
        }) << QStringLiteral("q");
    }
    void editsKeepTextLengthAndPiecesRight() {
        QFETCH(Edit, edit);
        QFETCH(QString, expected);
        plim::ListingBox* box = form->Text2;
        box->setText(QStringLiteral("File name=a\nb\r\n\r\n"));
        box->append_text(QStringLiteral("h\r\nr\r\nx\r\n\r\n"));
        box->setFocus();
        edit(box);
        check_text(box, expected);
        if (QTest::currentTestFailed()) {
            return;
        }
        box->setSelStart(expected.size());
        QVERIFY(box->textCursor().atEnd());
        box->setSelStart(1);
        QCOMPARE(marked_at_caret(box), marked(expected, 1));
    }

    // Every edit, taken back and done again, gives back the text as it was
    // at each step, its line ends of every kind included.
    void undoAndRedoFollowEveryEdit_data() {
        QTest::addColumn<QString>("set");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("expected");
        // "File name=/tmp/a" ends at 16; then "\nb\rc\u2028d\u2029e", CR LF at 24.
        const QString set = QStringLiteral("File name=/tmp/a\nb\rc\u2028d\u2029e\r\n\r\n");
        const auto after = [&set](qsizetype from, qsizetype to, const QString& typed) {
            return QString(set).replace(from, to - from, typed) + page;
        };
        const auto at = [](qsizetype index, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
            return Edit([=](plim::ListingBox* box) {
                box->setSelStart(index);
                QTest::keyClick(box, key, modifiers);
            });
        };
        QTest::newRow("backspace after a lone lf, by the keys")
            << set << Edit([](plim::ListingBox* box) {
                   QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
                   QTest::keyClick(box, Qt::Key_Down);
                   QTest::keyClick(box, Qt::Key_Home);
                   QTest::keyClick(box, Qt::Key_Backspace);
               })
            << after(16, 17, {});
        QTest::newRow("delete at the start of a lone lf")
            << QStringLiteral("\na\r\n\r\n") << at(0, Qt::Key_Delete)
            << QStringLiteral("a\r\n\r\n") + page;
        QTest::newRow("delete a lone lf") << set << at(16, Qt::Key_Delete) << after(16, 17, {});
        QTest::newRow("backspace after a lone cr")
            << set << at(19, Qt::Key_Backspace) << after(18, 19, {});
        QTest::newRow("delete a line separator")
            << set << at(20, Qt::Key_Delete) << after(20, 21, {});
        QTest::newRow("delete a paragraph separator")
            << set << at(22, Qt::Key_Delete) << after(22, 23, {});
        QTest::newRow("delete a crlf") << set << at(24, Qt::Key_Delete) << after(24, 26, {});
        QTest::newRow("enter before a lone lf")
            << set << at(16, Qt::Key_Return) << after(16, 16, QStringLiteral("\r\n"));
        QTest::newRow("type over lone ends") << set << Edit([](plim::ListingBox* box) {
            select(box, 15, 24);
            QTest::keyClicks(box, QStringLiteral("q"));
        }) << after(15, 24, QStringLiteral("q"));
        QTest::newRow("paste over lone ends") << set << Edit([](plim::ListingBox* box) {
            select(box, 17, 23);
            QApplication::clipboard()->setText(QStringLiteral("p\r\nq"));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        }) << after(17, 23, QStringLiteral("p\r\nq"));
        QTest::newRow("cut across the page") << set << Edit([](plim::ListingBox* box) {
            select(box, 10, 31);
            QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        }) << QString(set + page).remove(10, 21);
        QTest::newRow("select all and delete") << set << Edit([](plim::ListingBox* box) {
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Delete);
        }) << QString();
    }
    void undoAndRedoFollowEveryEdit() {
        QFETCH(QString, set);
        QFETCH(Edit, edit);
        QFETCH(QString, expected);
        plim::ListingBox* box = form->Text2;
        box->setText(set);
        box->append_text(page);
        box->setFocus();
        const QString before = set + page;
        check_text(box, before);
        edit(box);
        check_text(box, expected);
        check_undo_and_redo(box, before, expected);
    }

    // Setting the text and appending to it start the undo history afresh:
    // Ctrl+Z takes back the user's edits made since, and nothing that was set
    // or appended, nor an edit made before.
    void undoTakesBackOnlyEditsSinceTheTextWasSetOrAppended_data() {
        QTest::addColumn<Edit>("steps");
        QTest::addColumn<QString>("expected");
        const QString set = QStringLiteral("File name=x\r\n\r\n");
        QTest::newRow("set") << Edit([](plim::ListingBox*) {}) << set;
        QTest::newRow("set, append")
            << Edit([](plim::ListingBox* box) { box->append_text(page); }) << set + page;
        QTest::newRow("set, append twice") << Edit([](plim::ListingBox* box) {
            box->append_text(page);
            box->append_text(page);
        }) << set + page + page;
        QTest::newRow("set, edit, append") << Edit([](plim::ListingBox* box) {
            box->setSelStart(0);
            QTest::keyClicks(box, QStringLiteral("q"));
            QTest::keyClick(box, Qt::Key_Return);
            box->append_text(page);
        }) << QStringLiteral("q\r\n") + set + page;
    }
    void undoTakesBackOnlyEditsSinceTheTextWasSetOrAppended() {
        QFETCH(Edit, steps);
        QFETCH(QString, expected);
        plim::ListingBox* box = form->Text2;
        box->setFocus();
        box->setText(QStringLiteral("File name=x\r\n\r\n"));
        steps(box);
        QCOMPARE(box->Text(), expected);
        QVERIFY(!box->document()->isUndoAvailable());
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->Text(), expected);
        box->setSelStart(1);
        QTest::keyClicks(box, QStringLiteral("#"));
        QCOMPARE(box->Text(), marked(expected, 1));
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->Text(), expected);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->Text(), expected);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(box->Text(), marked(expected, 1));
    }

    // The same through the window: 表示, 次, then Ctrl+Z in the listing.
    void undoAfterNextKeepsTheListing() {
        TempFolder dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("600.bin"));
        write_file(path, QByteArray(600, 'a'));
        QTest::keyClicks(form->Text1, path);
        QTest::mouseClick(form->cmd_disp, Qt::LeftButton);
        QTest::mouseClick(form->cmd_next, Qt::LeftButton);
        const QString listed = form->Text2->Text();
        QVERIFY(listed.contains(QStringLiteral("0000256")));
        QTest::mouseClick(form->Text2->viewport(), Qt::LeftButton);
        QTest::keyClick(form->Text2, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->Text2->Text(), listed);
    }

    // Display starts a new document: the old one goes once the window is
    // idle, and the view keeps its settings.
    void settingTextStartsAFreshDocument() {
        plim::ListingBox* box = form->Text2;
        box->append_text(QStringLiteral("old\r\n"));
        QPointer<QTextDocument> old = box->document();
        const QFont font = old->defaultFont();
        box->setText(QStringLiteral("new\r\n"));
        QVERIFY(box->document() != old);
        QCOMPARE(box->document()->defaultFont(), font);
        QCOMPARE(box->document()->defaultTextOption().wrapMode(), QTextOption::NoWrap);
        QVERIFY(box->document()->isUndoRedoEnabled());
        QVERIFY(!box->document()->isUndoAvailable());
        QCOMPARE(box->Text(), QStringLiteral("new\r\n"));
        QTRY_VERIFY(old.isNull());
    }
};

QTEST_MAIN(ListingBoxTest)
#include "listing_box_test.moc"
