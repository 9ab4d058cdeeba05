// The window as it opens, its layout on resizing, the tab order, and the
// text boxes' handling of line ends.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QWindow>
#include <functional>

#include "app/layout.h"
#include "tests/window/scripted_services.h"
#include "tests/window/window_fixture.h"
#include "window/form1.h"

using Edit = std::function<void(plim::ListingBox*)>;
Q_DECLARE_METATYPE(Edit)

class WindowTest : public WindowFixture {
    Q_OBJECT

  private slots:
    void opensAsDesigned() {
        QCOMPARE(form->logicalDpiX(), 96);
        QCOMPARE(form->Caption(), QStringLiteral("Plim"));
        QCOMPARE(form->Text1->Text(), QString());
        QCOMPARE(form->Text2->Text(), QString());
        QCOMPARE(form->Text3->Text(), QStringLiteral("Text3"));
        QCOMPARE(form->commands.file_pos, 0);
        QCOMPARE(form->Label1->text(), QStringLiteral("ファイル名"));
        QCOMPARE(form->cmd_next->text(), QStringLiteral("次(&N)"));
        QCOMPARE(form->Command3->text(), QStringLiteral("終了(&X)"));
        QCOMPARE(form->Command2->text(), QStringLiteral("参照(&B)"));
        QCOMPARE(form->cmd_disp->text(), QStringLiteral("表示(&D)"));
        QVERIFY(!form->Text3->isVisible());
        QCOMPARE(QApplication::focusWidget(), form->Text1);

        const auto menus = form->menuBar()->actions();
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus[0]->text(), QStringLiteral("ファイル(&F)"));
        QStringList items;
        for (QAction* item : form->mnu_file->actions()) {
            QVERIFY(!item->isSeparator());
            QVERIFY(item->shortcut().isEmpty());
            QVERIFY(item->isEnabled());
            items << item->text();
        }
        QCOMPARE(items, (QStringList{"開く(&O)", "保存(&S)", "終了(&X)"}));
        for (QPushButton* button :
             {form->cmd_next, form->Command3, form->Command2, form->cmd_disp}) {
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }

        const auto font = form->Text2->font();
        QCOMPARE(font.pointSizeF(), 13.5);
        QCOMPARE(font.weight(), QFont::Normal);
        QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
        // Fixed pitch, so that the columns line up.
        const QFontMetrics metrics(font);
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')),
                 metrics.horizontalAdvance(QLatin1Char('W')));
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('.')),
                 metrics.horizontalAdvance(QLatin1Char('0')));
        QCOMPARE(form->Text2->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(form->Text2->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form->Text2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void controlsStandWhereDesigned() {
        QCOMPARE(form->ScaleWidth(), 10170.0);
        QCOMPARE(form->ScaleHeight(), 6570.0);
        const QPoint client =
            form->client()->mapToGlobal(QPoint(0, 0)) - form->screen()->geometry().topLeft();
        QCOMPARE(client, QPoint(2820 / 15, 3135 / 15));

        struct Place {
            plim::Control<QPushButton>* control;
            double left, top, width, height;
        };
        for (const Place& p :
             {Place{form->cmd_next, 2280, 0, 1005, 375}, Place{form->Command3, 3360, 0, 975, 375},
              Place{form->Command2, 120, 0, 975, 375}, Place{form->cmd_disp, 1200, 0, 975, 375}}) {
            QCOMPARE(p.control->Left(), p.left);
            QCOMPARE(p.control->Top(), p.top);
            QCOMPARE(p.control->Width(), p.width);
            QCOMPARE(p.control->Height(), p.height);
        }
        // After the first layout.
        const double label = form->Label1->Width();
        QCOMPARE(label, form->Label1->sizeHint().width() * 15.0);
        QCOMPARE(form->Label1->Left(), 0.0);
        QCOMPARE(form->Label1->Top(), 1440.0);
        QCOMPARE(form->Text2->Left(), 0.0);
        QCOMPARE(form->Text2->Top(), 480.0);
        QCOMPARE(form->Text2->Width(), 10170.0);
        QCOMPARE(form->Text2->Height(), 6570.0 - 480);
        QCOMPARE(form->Text1->Left(), label);
        QCOMPARE(form->Text1->Top(), 2280.0);
        QCOMPARE(form->Text1->Height(), 270.0);
        QCOMPARE(form->Text1->Width(), form->Width() - label);
    }

    void layoutRules_data() {
        QTest::addColumn<double>("scaleWidth");
        QTest::addColumn<double>("scaleHeight");
        QTest::addColumn<double>("formWidth");
        QTest::addColumn<double>("margin");  // Text2's Left
        QTest::addColumn<double>("label1Left");
        QTest::addColumn<double>("text2Width");
        QTest::addColumn<double>("text1Left");
        QTest::addColumn<double>("text1Width");
        QTest::addColumn<double>("text2Height");
        // Label1 is 960 wide, Text2 stands at 480 and is 3000 high. The
        // listing view keeps its height unless the client area leaves it
        // more than one twip; the field reaches to the outer width.
        QTest::newRow("design") << 10170.0 << 6570.0 << 10290.0 << 0.0 << 0.0 << 10170.0 << 960.0
                                << 9330.0 << 6090.0;
        QTest::newRow("one twip") << 10170.0 << 481.0 << 10290.0 << 0.0 << 0.0 << 10170.0 << 960.0
                                  << 9330.0 << 3000.0;
        QTest::newRow("two twips")
            << 10170.0 << 482.0 << 10290.0 << 0.0 << 0.0 << 10170.0 << 960.0 << 9330.0 << 2.0;
        QTest::newRow("none") << 10170.0 << 0.0 << 10290.0 << 0.0 << 0.0 << 10170.0 << 960.0
                              << 9330.0 << 3000.0;
        // A window narrower than the label gives the field no width at all.
        QTest::newRow("narrower than the label")
            << 600.0 << 3000.0 << 600.0 << 0.0 << 0.0 << 600.0 << 960.0 << 0.0 << 2520.0;
        QTest::newRow("with a margin") << 10170.0 << 6570.0 << 10290.0 << 60.0 << 120.0 << 10050.0
                                       << 1080.0 << 9150.0 << 6090.0;
    }
    void layoutRules() {
        QFETCH(double, scaleWidth);
        QFETCH(double, scaleHeight);
        QFETCH(double, formWidth);
        QFETCH(double, margin);
        QFETCH(double, label1Left);
        QFETCH(double, text2Width);
        QFETCH(double, text1Left);
        QFETCH(double, text1Width);
        QFETCH(double, text2Height);
        const app::Layout out = app::layout_rules({.scale_width = scaleWidth,
                                                   .scale_height = scaleHeight,
                                                   .form_width = formWidth,
                                                   .text2_left = margin,
                                                   .text2_top = 480,
                                                   .text2_height = 3000,
                                                   .label1_width = 960});
        QCOMPARE(out.label1_left, label1Left);
        QCOMPARE(out.text2_width, text2Width);
        QCOMPARE(out.text1_left, text1Left);
        QCOMPARE(out.text1_width, text1Width);
        QCOMPARE(out.text2_height, text2Height);
    }

    void resizing_data() {
        QTest::addColumn<int>("dw");
        QTest::addColumn<int>("dh");
        QTest::newRow("wider") << 137 << 0;
        QTest::newRow("narrower") << -200 << 0;
        QTest::newRow("taller") << 0 << 91;
        QTest::newRow("both") << 33 << -100;
    }
    void resizing() {
        QFETCH(int, dw);
        QFETCH(int, dh);
        const double text1_width = form->Text1->Width();
        const double text2_width = form->Text2->Width();
        const double text2_height = form->Text2->Height();
        const QRect buttons[] = {form->cmd_next->geometry(), form->Command3->geometry(),
                                 form->Command2->geometry(), form->cmd_disp->geometry()};
        const QRect label = form->Label1->geometry();

        form->resize(form->width() + dw, form->height() + dh);
        QTRY_COMPARE(form->client()->width(), 678 + dw);

        QCOMPARE(form->Text2->Width(), text2_width + dw * 15);
        QCOMPARE(form->Text1->Width(), text1_width + dw * 15);
        QCOMPARE(form->Text2->Height(), text2_height + dh * 15);
        QCOMPARE(form->Text2->Height(), form->ScaleHeight() - 480);
        QCOMPARE(form->cmd_next->geometry(), buttons[0]);
        QCOMPARE(form->Command3->geometry(), buttons[1]);
        QCOMPARE(form->Command2->geometry(), buttons[2]);
        QCOMPARE(form->cmd_disp->geometry(), buttons[3]);
        QCOMPARE(form->Label1->geometry(), label);
        QCOMPARE(form->Text2->Top(), 480.0);
        QCOMPARE(form->Text1->Top(), 2280.0);
    }

    void clientAreaTooLowKeepsTheListingViewsHeight() {
        const double before = form->Text2->Height();
        form->resize(form->width(), form->menuBar()->height() + 32);  // 480 twips
        QTRY_COMPARE(form->client()->height(), 32);
        QCOMPARE(form->Text2->Height(), before);
        form->resize(form->width(), form->menuBar()->height() + 33);
        QTRY_COMPARE(form->client()->height(), 33);
        QCOMPARE(form->Text2->Height(), 15.0);
    }

    void tabOrder() {
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->Text1->setFocus();
        QList<QWidget*> visited;
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        const QList<QWidget*> expected{form->Text2,    form->cmd_disp, form->Command2,
                                       form->Command3, form->cmd_next, form->Text1};
        QCOMPARE(visited, expected);
    }

    void pageBufferKeepsLineEnds() {
        const QString page = QStringLiteral("a\r\nb\r\n\r\n\rc\n");
        form->Text3->setText(page);
        QCOMPARE(form->Text3->Text(), page);
        form->Text3->show();
        QVERIFY(!form->Text3->isVisible());
    }

    void listingViewKeepsCrLf() {
        const QString text = QStringLiteral("File name=/tmp/日本語.bin\r\n\r\n");
        form->Text2->setText(text);
        QCOMPARE(form->Text2->Text(), text);
        QCOMPARE(form->Text2->TextLength(), text.size());
        form->Text2->setText(QString());
        QCOMPARE(form->Text2->Text(), QString());
        QCOMPARE(form->Text2->TextLength(), 0);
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
        QCOMPARE(form->Text2->TextLength(), set.size());
        form->Text2->appendText(appended);
        QCOMPARE(form->Text2->Text(), set + appended);
        QCOMPARE(form->Text2->TextLength(), (set + appended).size());
        form->Text2->setSelStart(form->Text2->TextLength());
        QCOMPARE(form->Text2->SelStart(), (set + appended).size());
        // The caret lands on the character at each index outside a line end.
        const QString text = set + appended;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\n' || text[i] == u'\r' || text[i] == QChar::ParagraphSeparator) {
                continue;
            }
            form->Text2->setSelStart(i);
            QCOMPARE(form->Text2->SelStart(), i);
        }
    }

    void appendingToALongListing() {
        QString expected = QStringLiteral("File name=x\r\n\r\n");
        form->Text2->setText(expected);
        const QString page = QStringLiteral("header\r\nrule\r\n0000000| 00  | \r\n\r\n");
        for (int i = 0; i < 2000; ++i) {
            form->Text2->appendText(page);
            expected += page;
        }
        QCOMPARE(form->Text2->Text(), expected);
        QCOMPARE(form->Text2->TextLength(), expected.size());
        form->Text2->setSelStart(form->Text2->TextLength());
        QCOMPARE(form->Text2->SelStart(), expected.size());
        QVERIFY(!form->Text2->textCursor().hasSelection());
        form->Text2->setSelStart(17);  // "File name=x\r\n\r\nh|eader"
        QCOMPARE(form->Text2->SelStart(), 17);
    }

    void typedLineBreaksReadAsCrLf() {
        form->Text2->setText(QStringLiteral("ab\r\n"));
        form->Text2->setFocus();
        form->Text2->setSelStart(1);
        QTest::keyClick(form->Text2, Qt::Key_Return);
        QTest::keyClick(form->Text2, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(form->Text2, QStringLiteral("x"));
        QCOMPARE(form->Text2->Text(), QStringLiteral("a\r\n\r\nxb\r\n"));
        QCOMPARE(form->Text2->SelStart(), 6);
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
        QCOMPARE(form->Text2->TextLength(), expected.size());
        QCOMPARE(form->Text2->SelStart(), caret + 2);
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
        QCOMPARE(form->Text2->TextLength(), form->Text2->Text().size());
        QCOMPARE(form->Text2->SelStart(), 8);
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
        box->appendText(QStringLiteral("h\r\nr\r\nx\r\n\r\n"));
        box->setFocus();
        edit(box);
        QCOMPARE(box->Text(), expected);
        QCOMPARE(box->TextLength(), expected.size());
        QString pieces;
        QVERIFY(box->writeText([&pieces](QStringView piece) {
            pieces += piece;
            return true;
        }));
        QCOMPARE(pieces, expected);
        box->setSelStart(expected.size());
        QCOMPARE(box->SelStart(), expected.size());
        box->setSelStart(1);
        QCOMPARE(box->SelStart(), 1);
    }

    // Display starts a new document: the old one goes once the window is
    // idle, and the view keeps its settings.
    void settingTextStartsAFreshDocument() {
        plim::ListingBox* box = form->Text2;
        box->appendText(QStringLiteral("old\r\n"));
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

    // A path may hold "[*]", which Qt takes for the place of the modified
    // mark: the title bar, and assistive technology, show the caption as it
    // stands, modified or not.
    void captionShowsBracketsAsTheyStand_data() {
        QTest::addColumn<QString>("caption");
        QTest::newRow("one") << QStringLiteral("/tmp/[*]x  1 / 1 Bytes - PLIM");
        QTest::newRow("two together") << QStringLiteral("/tmp/[*][*]x  1 / 1 Bytes - PLIM");
        QTest::newRow("three together") << QStringLiteral("[*][*][*]");
        QTest::newRow("apart") << QStringLiteral("/a[*]b/[*]c  1 / 1 Bytes - PLIM");
    }
    void captionShowsBracketsAsTheyStand() {
        QFETCH(QString, caption);
        form->setCaption(caption);
        QCOMPARE(form->Caption(), caption);
        for (const bool modified : {false, true}) {
            form->setWindowModified(modified);
            QCOMPARE(form->windowHandle()->title(), caption);
            QCOMPARE(QAccessible::queryAccessibleInterface(form.get())->text(QAccessible::Name),
                     caption);
        }
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
