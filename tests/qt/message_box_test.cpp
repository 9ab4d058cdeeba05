// The real message box: its buttons, icon and answers for the codes used.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "qt/services.h"
#include "tests/qt/when_shown.h"

class MessageBoxTest : public QObject {
    Q_OBJECT

    plim::Services services;
    QWidget owner;

  private slots:
    void initTestCase() { owner.show(); }

    void question_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(QMessageBox::No) << plim::mb::no;
        QTest::newRow("yes") << int(QMessageBox::Yes) << plim::mb::yes;
    }
    void question() {
        QFETCH(int, button);
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title, text;
        when_shown<QMessageBox>([&](QMessageBox* box) {
            buttons = box->standardButtons();
            icon = box->icon();
            title = box->windowTitle();
            text = box->text();
            QTest::mouseClick(box->button(static_cast<QMessageBox::StandardButton>(button)),
                              Qt::LeftButton);
        });
        const int answer = services.message_box(&owner, QStringLiteral("上書きしますか"),
                                                plim::mb::yes_no | plim::mb::question,
                                                QStringLiteral("上書きの確認"));
        QTEST(answer, "answer");
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(title, QStringLiteral("上書きの確認"));
        QCOMPARE(text, QStringLiteral("上書きしますか"));
    }

    void warning() {
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        when_shown<QMessageBox>([&](QMessageBox* box) {
            buttons = box->standardButtons();
            icon = box->icon();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(services.message_box(&owner, QStringLiteral("保存できませんでした。"),
                                      plim::mb::exclamation, QStringLiteral("Plim")),
                 plim::mb::ok);
        QCOMPARE(buttons, QMessageBox::Ok);
        QCOMPARE(icon, QMessageBox::Warning);
    }

    // The window keeps its box of each kind between uses, each use with its
    // own text; one asked for while the kept one is showing is shown too.
    void keptBetweenUsesAndShownWhileInUse() {
        QWidget window;
        window.show();
        const auto warn = [&](const QString& prompt) {
            return services.message_box(&window, prompt, plim::mb::exclamation,
                                        QStringLiteral("Plim"));
        };
        QPointer<QMessageBox> first;  // null once that box is gone
        QStringList shown;
        when_shown<QMessageBox>([&](QMessageBox* box) {
            first = box;
            shown.append(box->text());
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(warn(QStringLiteral("one")), plim::mb::ok);
        bool same_box = false;
        int inner = 0;
        when_shown<QMessageBox>([&](QMessageBox* box) {
            same_box = box == first;
            shown.append(box->text());
            when_shown<QMessageBox>([&](QMessageBox* nested) {
                shown.append(nested->text());
                QTest::keyClick(nested, Qt::Key_Return);
            });
            inner = warn(QStringLiteral("three"));
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(warn(QStringLiteral("two")), plim::mb::ok);
        QCOMPARE(inner, plim::mb::ok);
        QCOMPARE(shown, (QStringList{QStringLiteral("one"), QStringLiteral("two"),
                                     QStringLiteral("three")}));
        QVERIFY(first);
        QVERIFY(same_box);
    }
};

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
