// The window as it opens, its layout on resizing, the tab order, the page
// buffer's line ends and the caption.
#include <QAccessible>
#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "app/layout.h"
#include "qt/form1.h"
#include "tests/qt/scripted_services.h"
#include "tests/qt/window_fixture.h"

class WindowTest : public WindowFixture {
    Q_OBJECT

  private slots:
    void opensAsDesigned() {
        QCOMPARE(form->logicalDpiX(), 96);
        QCOMPARE(form->Caption(), QStringLiteral("Plim"));
        QCOMPARE(form->Text1->Text(), QString());
        QCOMPARE(form->Text2->Text(), QString());
        QCOMPARE(plim::to_qstring(form->commands.Text3), QStringLiteral("Text3"));
        QCOMPARE(form->commands.file_pos, 0);
        QCOMPARE(form->Label1->text(), QStringLiteral("ファイル名"));
        QCOMPARE(form->cmd_next->text(), QStringLiteral("次(&N)"));
        QCOMPARE(form->Command3->text(), QStringLiteral("終了(&X)"));
        QCOMPARE(form->Command2->text(), QStringLiteral("参照(&B)"));
        QCOMPARE(form->cmd_disp->text(), QStringLiteral("表示(&D)"));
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

    // The window carries Plim's icon itself, at the sizes that title bars
    // and task switchers take, for window managers that do not find it
    // through the desktop entry.
    void carriesItsOwnIcon() {
        const QIcon icon = form->windowHandle()->icon();
        const QList<QSize> sizes = icon.availableSizes();
        for (const int side : {16, 24, 32, 48, 64, 256}) {
            QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
        }
        // Drawn, not empty: the corner is clear, the middle is the icon's blue
        // or its marks.
        const QImage image = icon.pixmap(QSize(64, 64)).toImage();
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(32, 32)), 255);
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

    // The page buffer, Text3, is the commands' own text (which keeps its line
    // ends: tests/app), and no control of the window: every control the
    // window has is shown.
    void pageBufferIsNeverShown() {
        const QList<QWidget*> controls =
            form->client()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(controls.size(), 7);
        for (const QWidget* control : controls) {
            QVERIFY(control->isVisible());
        }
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
