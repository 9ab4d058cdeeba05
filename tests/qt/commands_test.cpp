// Open, Display, Next, Save and Exit through the Qt window: which button,
// menu item and key runs which command, the texts that reach the listing
// view and the caption, the caret, the system's words in a message, and the
// waits for a disk that does not answer. What each command does is in
// tests/app/commands_test.cpp.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <functional>

#include "listing/format.h"
#include "listing/page.h"
#include "qt/form1.h"
#include "qt/path_text.h"
#include "tests/app/gate.h"
#include "tests/qt/scripted_services.h"
#include "tests/qt/test_files.h"
#include "tests/qt/window_fixture.h"

namespace {

QByteArray counting_bytes(int size, int start) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((start + i) % 256);
    }
    return bytes;
}

QString file_name_line(const QString& path) {
    return QString::fromStdString(listing::file_name_line(path.toStdString()));
}

// The page of `path` at 1-based `pos`, as the engine builds it.
QString page(const QString& path, std::int64_t pos) {
    const auto result = listing::read_page(path.toStdString(), pos);
    return QString::fromStdString(result.text);
}

}  // namespace

class CommandsTest;
using Step = std::function<void(CommandsTest&)>;
Q_DECLARE_METATYPE(Step)

class CommandsTest : public WindowFixture {
    Q_OBJECT

  public:
    TempFolder dir;
    QString hello, big, other, missing;

    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void type_path(const QString& path) {
        form->Text1->clear();
        QTest::keyClicks(form->Text1, path);
    }
    void display(const QString& path) {
        type_path(path);
        click(form->cmd_disp);
    }
    // A new window whose page reads wait at `gate`, and whose clicks wait
    // for them only as long as on an ordinary disk.
    void open_window_whose_reads_wait_at(Gate& gate) {
        plim::Form1::Options options;
        options.engine.read_page = [&gate](const std::string& path, std::int64_t pos) {
            gate.pass();
            return listing::read_page(path, pos);
        };
        form = std::make_unique<plim::Form1>(*services, nullptr, std::move(options));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        hello = dir.filePath(QStringLiteral("hello.bin"));
        big = dir.filePath(QStringLiteral("big.bin"));
        other = dir.filePath(QStringLiteral("other.bin"));
        missing = dir.filePath(QStringLiteral("missing.bin"));
        write_file(hello, hello_bytes());
        write_file(big, counting_bytes(600, 0));
        write_file(other, counting_bytes(600, 7));
    }

    // Each button and menu item runs its command: the Open ones show the open
    // dialog and list the file chosen (and end without a word when the dialog
    // fails), 表示 lists the typed path, 次 adds its next page, 保存 shows the
    // save dialog, and the Exit ones close the window at once.
    void bindingsRunTheirCommands_data() {
        QTest::addColumn<Step>("press");
        QTest::addColumn<QString>("text2");
        QTest::addColumn<int>("dialog");  // -1 none, else 0 open and 1 save
        QTest::addColumn<bool>("closed");

        const QString h = hello, b = big, o = other;
        const QString listed = file_name_line(b) + page(b, 1);
        QTest::newRow("Command2") << Step([h](CommandsTest& t) {
            t.services->dialog_answers << h;
            t.click(t.form->Command2);
        }) << file_name_line(h) + page(h, 1)
                                  << 0 << false;
        QTest::newRow("Command2, its dialog failing") << Step([](CommandsTest& t) {
            t.services->dialog_fails = true;
            t.click(t.form->Command2);
        }) << listed << 0 << false;
        QTest::newRow("mnu_file_open") << Step([h](CommandsTest& t) {
            t.services->dialog_answers << h;
            t.form->mnu_file_open->trigger();
        }) << file_name_line(h) + page(h, 1)
                                       << 0 << false;
        QTest::newRow("mnu_file_open, its dialog failing") << Step([](CommandsTest& t) {
            t.services->dialog_fails = true;
            t.form->mnu_file_open->trigger();
        }) << listed << 0 << false;
        QTest::newRow("cmd_disp") << Step([o](CommandsTest& t) {
            t.type_path(o);
            t.click(t.form->cmd_disp);
        }) << file_name_line(o) + page(o, 1)
                                  << -1 << false;
        QTest::newRow("cmd_next") << Step([o](CommandsTest& t) {
            t.type_path(o);
            t.click(t.form->cmd_next);
        }) << listed + page(o, 257)
                                  << -1 << false;
        QTest::newRow("mnu_file_save") << Step([](CommandsTest& t) {
            t.services->dialog_answers << QString();
            t.form->mnu_file_save->trigger();
        }) << listed << 1 << false;
        QTest::newRow("mnu_file_exit")
            << Step([](CommandsTest& t) { t.form->mnu_file_exit->trigger(); }) << listed << -1
            << true;
        QTest::newRow("Command3") << Step([](CommandsTest& t) { t.click(t.form->Command3); })
                                  << listed << -1 << true;
    }
    void bindingsRunTheirCommands() {
        QFETCH(Step, press);
        QFETCH(QString, text2);
        QFETCH(int, dialog);
        QFETCH(bool, closed);
        display(big);
        press(*this);
        QCOMPARE(form->Text2->Text(), text2);
        QCOMPARE(services->dialogs.size(), dialog < 0 ? 0 : 1);
        if (dialog >= 0) {
            QCOMPARE(services->dialogs[0].save, dialog == 1);
        }
        QCOMPARE(form->isVisible(), !closed);
        QVERIFY(services->messages.isEmpty());
        QCOMPARE(services->beeps, 0);
    }

    // What the field holds comes back from the listing view and the caption
    // as the commands wrote it, page after page: typed names, a Japanese
    // one, one that is not UTF-8 (shown as the window shows its bytes), and
    // one with a NUL, which is refused.
    void textsComeBackFromTheView_data() {
        QTest::addColumn<QByteArray>("name");  // the file's name in the folder, as bytes
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("typed");  // typed into the field (ASCII only), else set
        QTest::addColumn<int>("nexts");   // presses of 次 after 表示
        QTest::addColumn<QString>("caption");

        QTest::newRow("ascii, typed") << QByteArray("hello.bin") << hello_bytes() << true << 0
                                      << QStringLiteral("  20 / 20 Bytes - PLIM");
        QTest::newRow("japanese, to the end")
            << QByteArray("日本語のファイル.bin") << counting_bytes(600, 0) << false << 3
            << QStringLiteral("  600 / 600 Bytes - PLIM");
        QTest::newRow("not utf-8") << QByteArray("caf\xE9-\x83t.bin") << hello_bytes() << false << 0
                                   << QStringLiteral("  20 / 20 Bytes - PLIM");
        // A NUL would end the path early and list another file.
        QTest::newRow("with a nul")
            << QByteArray("hello.bin\0x", 11) << QByteArray() << false << 0 << QString();
    }
    void textsComeBackFromTheView() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, typed);
        QFETCH(int, nexts);
        QFETCH(QString, caption);
        const QByteArray path = dir.file_bytes(name);
        const bool refused = name.contains('\0');
        if (!refused) {
            write_raw(path, content);
        }
        const QString shown = plim::path_text(path);
        if (typed) {
            type_path(shown);
        } else {
            form->Text1->setText(shown);
        }
        click(form->cmd_disp);
        for (int i = 0; i < nexts; ++i) {
            click(form->cmd_next);
        }
        QString expected = QStringLiteral("File name=") + shown + QStringLiteral("\r\n\r\n");
        std::int64_t pos = 1;
        for (int i = 0; i <= nexts && !refused; ++i) {
            const listing::PageResult result = listing::read_page(path.toStdString(), pos);
            if (result.refused()) {
                break;
            }
            expected += QString::fromLatin1(result.text);
            pos = result.file_pos;
        }
        QCOMPARE(form->Text1->Text(), shown);
        QCOMPARE(form->Text2->Text(), expected);
        QCOMPARE(form->commands.file_pos, pos);
        QCOMPARE(form->Caption(), refused ? QStringLiteral("Plim") : shown + caption);
        QCOMPARE(services->messages.size(), refused ? 1 : 0);
        QVERIFY(form->Text2->textCursor().atEnd() || refused);
    }

    // After every page the caret stands behind the listing's last character,
    // with nothing selected, wherever it was before.
    void everyPageLeavesTheCaretAtTheEnd() {
        display(big);
        QVERIFY(form->Text2->textCursor().atEnd());
        form->Text2->setSelStart(3);
        click(form->cmd_next);
        QVERIFY(form->Text2->textCursor().atEnd());
        QVERIFY(!form->Text2->textCursor().hasSelection());
    }

    // A file that cannot be read is reported with the system's reason in the
    // locale's words.
    void theSystemsReasonIsInItsOwnWords_data() {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("error");
        QTest::newRow("missing file") << false << ENOENT;
        QTest::newRow("a folder") << true << EISDIR;
    }
    void theSystemsReasonIsInItsOwnWords() {
        QFETCH(bool, folder);
        QFETCH(int, error);
        const QString path = folder ? dir.path() : missing;
        display(path);
        QCOMPARE(services->messages.size(), 1);
        const ShownMessage& shown = services->messages[0];
        QCOMPARE(shown.title, QStringLiteral("Plim"));
        const QStringList lines = shown.prompt.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("ファイルを読み込めませんでした。"));
        QCOMPARE(lines[1], path);
        QCOMPARE(lines[2], QString::fromLocal8Bit(std::strerror(error)));
        QVERIFY(shown.prompt.endsWith(QString::fromLocal8Bit(std::strerror(error))));
        QCOMPARE(shown.buttons, plim::mb::exclamation);
    }

    void openAsksWithTheDialogsSettings() {
        services->dialog_answers << hello;
        click(form->Command2);
        QCOMPARE(services->dialogs.size(), 1);
        const plim::FileDialogRequest& request = services->dialogs[0];
        QVERIFY(!request.save);
        QCOMPARE(request.title, QStringLiteral("ファイルを選択"));
        QCOMPARE(request.default_extension, QStringLiteral("PLM"));
        QCOMPARE(request.file_name, QString());
        // The next dialog starts from the name chosen last.
        services->dialog_answers << QString();
        form->mnu_file_open->trigger();
        QCOMPARE(services->dialogs[1].file_name, hello);
    }

    // An access key acts at once, for its press and for every key repeat.
    void accessKeys() {
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        type_path(big);
        const auto alt = [this](Qt::Key key, bool repeat = false) {
            qt_handleKeyEvent(form->windowHandle(), QEvent::KeyPress, key, Qt::AltModifier,
                              QKeySequence(key).toString().toLower(), repeat);
        };
        alt(Qt::Key_D);
        QCOMPARE(form->commands.file_pos, 257);
        alt(Qt::Key_N);
        QCOMPARE(form->commands.file_pos, 513);
        alt(Qt::Key_N, true);
        QCOMPARE(form->commands.file_pos, 601);
        QCOMPARE(form->Text2->Text(),
                 file_name_line(big) + page(big, 1) + page(big, 257) + page(big, 513));
        alt(Qt::Key_N, true);  // nothing left: a beep
        QCOMPARE(services->beeps, 1);
        services->dialog_answers << hello;
        alt(Qt::Key_B);
        QCOMPARE(form->Text1->Text(), hello);
        QCOMPARE(form->commands.file_pos, 21);
        // Enter and Esc start nothing.
        form->Text1->setFocus();
        QTest::keyClick(form->Text1, Qt::Key_Return);
        QTest::keyClick(form->Text1, Qt::Key_Escape);
        QTest::qWait(300);
        QCOMPARE(form->commands.file_pos, 21);
        QCOMPARE(services->beeps, 1);
        alt(Qt::Key_X);
        QVERIFY(!form->isVisible());
    }

    // A mouse click still presses the button down while the button is held.
    void mouseClickShowsThePress() {
        type_path(big);
        QTest::mousePress(form->cmd_disp, Qt::LeftButton);
        QVERIFY(form->cmd_disp->isDown());
        QCOMPARE(form->commands.file_pos, 0);
        QTest::mouseRelease(form->cmd_disp, Qt::LeftButton);
        QVERIFY(!form->cmd_disp->isDown());
        QCOMPARE(form->commands.file_pos, 257);
    }

    void menuByKeys_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("open") << int(Qt::Key_O);
        QTest::newRow("save") << int(Qt::Key_S);
        QTest::newRow("exit") << int(Qt::Key_X);
    }
    void menuByKeys() {
        QFETCH(int, key);
        display(big);
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        services->dialog_answers << QString();  // cancel whichever dialog comes
        QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(form->mnu_file->isVisible());
        QTest::keyClick(form->mnu_file, static_cast<Qt::Key>(key));
        if (key == Qt::Key_X) {
            QTRY_VERIFY(!form->isVisible());
            QVERIFY(services->dialogs.isEmpty());
        } else {
            QTRY_COMPARE(services->dialogs.size(), 1);
            QCOMPARE(services->dialogs[0].save, key == Qt::Key_S);
        }
        QCOMPARE(services->beeps, 0);
    }

    // A disk that does not answer: the click returns, the window goes on
    // with its events, shows that it is busy, and the clicks meanwhile run
    // once the page is in.
    void aReadThatWaitsHoldsNeitherTheWindowNorTheClicks() {
        Gate gate;
        open_window_whose_reads_wait_at(gate);
        display(big);
        QVERIFY(gate.reached(1));
        QCOMPARE(form->Text2->Text(), file_name_line(big));
        click(form->cmd_next);
        click(form->cmd_next);
        // The window paints and takes events while the read waits.
        bool painted = false;
        QTimer::singleShot(0, [&] {
            form->Text2->viewport()->repaint();
            painted = true;
        });
        QTRY_VERIFY(painted);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::overrideCursor() != nullptr, 2000);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QCOMPARE(form->commands.file_pos, 1);

        gate.open();
        QTRY_COMPARE(form->commands.file_pos, 601);
        QCOMPARE(form->Text2->Text(),
                 file_name_line(big) + page(big, 1) + page(big, 257) + page(big, 513));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(services->messages.isEmpty());
    }

    // Ten clicks on 次 while the read waits, and the file is removed before
    // it is read: one message, and the clicks queued behind it are dropped.
    void clicksQueuedBehindAShownFailureAreDropped() {
        Gate gate;
        open_window_whose_reads_wait_at(gate);
        const QString going = dir.filePath(QStringLiteral("going.bin"));
        write_file(going, counting_bytes(600, 0));
        display(going);
        QVERIFY(gate.reached(1));
        for (int i = 0; i < 10; ++i) {
            click(form->cmd_next);
        }
        QVERIFY(QFile::remove(going));
        gate.open();
        QTRY_VERIFY(!form->commands.busy());
        QCOMPARE(services->messages.size(), 1);
        QVERIFY(services->messages[0].prompt.startsWith(
            QStringLiteral("ファイルを読み込めませんでした。\n") + going));
        QCOMPARE(form->Text2->Text(), file_name_line(going));
        QCOMPARE(services->beeps, 0);
    }

    // Closing the window does not wait for a read that is held up; the read's
    // end, when it comes, finds no window and changes nothing.
    void theWindowClosesAtOnceWhileAReadWaits() {
        Gate gate;
        open_window_whose_reads_wait_at(gate);
        display(big);
        QVERIFY(gate.reached(1));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::overrideCursor() != nullptr, 2000);
        click(form->Command3);
        QVERIFY(!form->isVisible());
        form.reset();
        gate.open();
        QTest::qWait(100);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }
};

QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
