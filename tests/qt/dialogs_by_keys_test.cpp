// The window with its real dialogs and message box, driven by keys as a
// person drives it: Enter, Enter over the listed file keeps it, and the first
// key pressed after a dialog reaches the window. Each key goes through Qt's
// own delivery (the focus window, the popup that holds the keyboard, the
// shortcuts), as the display's keys do.
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>
#include <memory>

#include "qt/form1.h"
#include "qt/services.h"
#include "tests/qt/test_files.h"
#include "tests/qt/when_shown.h"
#include "tests/qt/window_fixture.h"

namespace {

// A key pressed and released on the display, delivered to `window`.
void press(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString& text = {}) {
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text);
}

// An access key: Alt with a letter.
void alt(QWindow* window, Qt::Key key) {
    press(window, key, Qt::AltModifier, QKeySequence(key).toString().toLower());
}

// The window that takes the keys now: the popup that holds the keyboard,
// else the active one.
QWindow* keyboard_window(QWidget* dialog) {
    if (QWidget* popup = QApplication::activePopupWidget()) {
        return popup->window()->windowHandle();
    }
    return dialog->window()->windowHandle();
}

// Types `name` into the file dialog's name field key by key, waits until
// the field's completions show the name (as they do while a person types a
// name that is there), and confirms it with Return.
void type_with_completions_and_confirm(QFileDialog* dialog, const QString& name) {
    auto closing = qScopeGuard([dialog] { dialog->reject(); });  // whatever fails below
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(field && field->completer());
    field->clear();
    for (const QChar c : name) {
        const char latin = c.toLatin1();
        QVERIFY(latin != 0);
        QTest::keyClick(keyboard_window(dialog), latin);
    }
    QCOMPARE(field->text(), name);
    QTRY_VERIFY(field->completer()->popup()->isVisible());
    press(keyboard_window(dialog), Qt::Key_Return);
    if (!dialog->isVisible()) {
        closing.dismiss();
    }
}

// What the question showed, and which button Enter pressed in it.
struct Question {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton pressed = QMessageBox::NoButton;
};

// Answers the next message box with Return, noting what it showed.
void answer_with_return(Question& seen) {
    when_shown<QMessageBox>([&seen](QMessageBox* box) {
        auto closing = qScopeGuard([box] { box->reject(); });
        QApplication::setActiveWindow(box);
        QVERIFY(QTest::qWaitForWindowActive(box));
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        press(box->windowHandle(), Qt::Key_Return);
        QVERIFY(!box->isVisible());
        seen.pressed = box->standardButton(box->clickedButton());
        closing.dismiss();
    });
}

}  // namespace

class DialogsByKeysTest : public QObject {
    Q_OBJECT

    plim::Services services;  // the real dialogs and message box
    std::unique_ptr<plim::Form1> form;
    std::unique_ptr<TempFolder> dir;
    QString listed;  // 600 bytes: three pages

    QWindow* window() const { return form->windowHandle(); }

  private slots:
    void init() {
        dir = std::make_unique<TempFolder>();
        QVERIFY(dir->isValid());
        listed = dir->filePath(QStringLiteral("data.bin"));
        write_file(listed, QByteArray(600, 'x'));
        form = std::make_unique<plim::Form1>(services, nullptr, waiting_options());
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup() {
        form.reset();
        dir.reset();
    }

    // 参照, the path typed, Return; ファイル → 保存, Return in the save dialog
    // and Return in the question: the listed file is kept as it was, under
    // its own name as the dialog offers it; another existing file named in
    // the dialog is replaced.
    void enterEnterAfterOpen_data() {
        QTest::addColumn<bool>("listedFile");
        QTest::newRow("the listed file") << true;
        QTest::newRow("another file") << false;
    }
    void enterEnterAfterOpen() {
        QFETCH(bool, listedFile);
        const QString other = dir->filePath(QStringLiteral("other.txt"));
        write_file(other, "older");
        when_shown<QFileDialog>(
            [&](QFileDialog* dialog) { type_with_completions_and_confirm(dialog, listed); });
        alt(window(), Qt::Key_B);
        QTRY_COMPARE(form->commands.file_pos, 257);
        QVERIFY(QTest::qWaitForWindowActive(form.get()));

        QString offered;
        Question question;
        when_shown<QFileDialog>([&](QFileDialog* dialog) {
            auto closing = qScopeGuard([dialog] { dialog->reject(); });
            QApplication::setActiveWindow(dialog);
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(field);
            offered = field->text();
            if (!listedFile) {
                field->clear();
                QTest::keyClicks(field, other);
            }
            answer_with_return(question);
            press(keyboard_window(dialog), Qt::Key_Return);
            closing.dismiss();
        });
        alt(window(), Qt::Key_F);
        QTRY_VERIFY(form->mnu_file->isVisible());
        press(form->mnu_file->windowHandle(), Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
        QTRY_VERIFY(!QApplication::activeModalWidget());

        QCOMPARE(offered, QStringLiteral("data.bin"));
        QCOMPARE(question.text, QStringLiteral("上書きしますか"));
        QCOMPARE(question.title, QStringLiteral("上書きの確認"));
        QCOMPARE(question.icon, QMessageBox::Question);
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        if (listedFile) {
            QCOMPARE(question.pressed, QMessageBox::No);
            QCOMPARE(read_file(listed), QByteArray(600, 'x'));
        } else {
            QCOMPARE(question.pressed, QMessageBox::Yes);
            QCOMPARE(read_file(other), form->Text2->Text().toUtf8() + "\r\n");
        }
    }

    // 参照, the path typed with its completions showing, Return: the file
    // is listed, and the first Alt+N lists its second page.
    void theFirstKeyAfterOpenIsTheWindows() {
        when_shown<QFileDialog>(
            [&](QFileDialog* dialog) { type_with_completions_and_confirm(dialog, listed); });
        alt(window(), Qt::Key_B);
        QTRY_COMPARE(form->commands.file_pos, 257);
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        alt(window(), Qt::Key_N);
        QCOMPARE(form->commands.file_pos, 513);
        alt(window(), Qt::Key_N);
        QCOMPARE(form->commands.file_pos, 601);
    }

    // 保存, another file's name confirmed with its completions
    // showing, いいえ in the question: the first Alt+N after it pages on.
    void theFirstKeyAfterSaveIsTheWindows() {
        form->Text1->setText(listed);
        alt(window(), Qt::Key_D);
        QCOMPARE(form->commands.file_pos, 257);
        const QString target = dir->filePath(QStringLiteral("saved.txt"));
        write_file(target, "older");
        when_shown<QFileDialog>([&](QFileDialog* dialog) {
            when_shown<QMessageBox>([](QMessageBox* question) {
                QTest::mouseClick(question->button(QMessageBox::No), Qt::LeftButton);
            });
            type_with_completions_and_confirm(dialog, target);
        });
        form->mnu_file_save->trigger();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(read_file(target), QByteArray("older"));
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_COMPARE(QApplication::activeWindow(), form.get());
        alt(window(), Qt::Key_N);
        QCOMPARE(form->commands.file_pos, 513);
    }
};

QTEST_MAIN(DialogsByKeysTest)
#include "dialogs_by_keys_test.moc"
