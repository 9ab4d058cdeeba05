// Open, Display, Next and Exit, through the real buttons, menu and keys.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <new>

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

QString summary(const QString& path, int listed, int length) {
    return QStringLiteral("%1  %2 / %3 Bytes - PLIM").arg(path).arg(listed).arg(length);
}

// A listing view that can run out of memory while a page is appended.
class FullListingBox : public plim::ListingBox {
  public:
    using ListingBox::ListingBox;
    bool full = false;
    void appendText(const QString& text) override {
        if (full) {
            throw std::bad_alloc();
        }
        ListingBox::appendText(text);
    }
};

}  // namespace

class CommandsTest;
using Step = std::function<void(CommandsTest&)>;
Q_DECLARE_METATYPE(Step)

class CommandsTest : public WindowFixture {
    Q_OBJECT

  public:
    TempFolder dir;
    QString hello, big, other, empty, missing;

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
        empty = dir.filePath(QStringLiteral("empty.bin"));
        missing = dir.filePath(QStringLiteral("missing.bin"));
        write_file(hello, hello_bytes());
        write_file(big, counting_bytes(600, 0));
        write_file(other, counting_bytes(600, 7));
        write_file(empty, QByteArray());
    }

    void stateAfterCommand_data() {
        QTest::addColumn<Step>("steps");
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("text2");
        QTest::addColumn<qint64>("filePos");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("beeps");

        const QString h = hello, b = big, o = other, e = empty, m = missing;
        QTest::newRow("open, file confirmed") << Step([h](CommandsTest& t) {
            t.services->dialog_answers << h;
            t.form->mnu_file_open->trigger();
        }) << h << file_name_line(h) + page(h, 1)
                                              << qint64(21) << summary(h, 20, 20) << 0;
        QTest::newRow("open, dialog cancelled") << Step([b](CommandsTest& t) {
            t.display(b);
            t.services->dialog_answers << QString();
            t.click(t.form->Command2);
        }) << b << file_name_line(b) + page(b, 1)
                                                << qint64(257) << summary(b, 256, 600) << 0;
        QTest::newRow("open, dialog fails, from the menu") << Step([b](CommandsTest& t) {
            t.display(b);
            t.services->dialog_fails = true;
            t.form->mnu_file_open->trigger();
        }) << b << file_name_line(b) + page(b, 1) << qint64(257)
                                                           << summary(b, 256, 600) << 0;
        QTest::newRow("open, dialog fails, from the button") << Step([b](CommandsTest& t) {
            t.display(b);
            t.services->dialog_fails = true;
            t.click(t.form->Command2);
        }) << b << file_name_line(b) + page(b, 1) << qint64(257)
                                                             << summary(b, 256, 600) << 0;
        QTest::newRow("open, no such file") << Step([b, m](CommandsTest& t) {
            t.display(b);
            t.services->dialog_answers << m;
            t.click(t.form->Command2);
        }) << m << file_name_line(m) << qint64(1)
                                            << summary(b, 256, 600) << 0;
        QTest::newRow("open, empty file") << Step([e](CommandsTest& t) {
            t.services->dialog_answers << e;
            t.form->mnu_file_open->trigger();
        }) << e << file_name_line(e) << qint64(1)
                                          << QStringLiteral("Plim") << 1;
        QTest::newRow("display, path typed")
            << Step([b](CommandsTest& t) { t.display(b); }) << b << file_name_line(b) + page(b, 1)
            << qint64(257) << summary(b, 256, 600) << 0;
        QTest::newRow("display, field empty") << Step([b](CommandsTest& t) {
            t.display(b);
            t.click(t.form->cmd_next);
            t.form->Text1->clear();
            t.click(t.form->cmd_disp);
        }) << QString() << file_name_line(b) + page(b, 1) + page(b, 257)
                                              << qint64(1) << summary(b, 512, 600) << 1;
        QTest::newRow("display again during a listing") << Step([b](CommandsTest& t) {
            t.display(b);
            t.click(t.form->cmd_next);
            t.click(t.form->cmd_disp);
        }) << b << file_name_line(b) + page(b, 1) << qint64(257)
                                                        << summary(b, 256, 600) << 0;
        QTest::newRow("next, a page remains") << Step([b](CommandsTest& t) {
            t.display(b);
            t.click(t.form->cmd_next);
        }) << b << file_name_line(b) + page(b, 1) + page(b, 257)
                                              << qint64(513) << summary(b, 512, 600) << 0;
        QTest::newRow("next, nothing remains") << Step([h](CommandsTest& t) {
            t.display(h);
            t.click(t.form->cmd_next);
        }) << h << file_name_line(h) + page(h, 1)
                                               << qint64(21) << summary(h, 20, 20) << 1;
        QTest::newRow("path typed during a listing, then next") << Step([b, o](CommandsTest& t) {
            t.display(b);
            t.type_path(o);
            t.click(t.form->cmd_next);
        }) << o << file_name_line(b) + page(b, 1) + page(o, 257) << qint64(513)
                                                                << summary(o, 512, 600) << 0;
        QTest::newRow("next before any display") << Step([h](CommandsTest& t) {
            t.type_path(h);
            t.click(t.form->cmd_next);
        }) << h << page(h, 1) << qint64(21) << summary(h, 20, 20)
                                                 << 0;
    }
    void stateAfterCommand() {
        QFETCH(Step, steps);
        steps(*this);
        QTEST(form->Text1->Text(), "text1");
        QTEST(form->Text2->Text(), "text2");
        QTEST(static_cast<qint64>(form->commands.file_pos), "filePos");
        QTEST(form->Caption(), "caption");
        QTEST(services->beeps, "beeps");
        QVERIFY(services->messages.isEmpty());
    }

    void everyPageLeavesItInTheBufferAndTheCaretAtTheEnd() {
        display(big);
        QCOMPARE(plim::to_qstring(form->commands.Text3), page(big, 1));
        QVERIFY(form->Text2->textCursor().atEnd());
        form->Text2->setSelStart(3);
        click(form->cmd_next);
        QCOMPARE(plim::to_qstring(form->commands.Text3), page(big, 257));
        QVERIFY(form->Text2->textCursor().atEnd());
        QVERIFY(!form->Text2->textCursor().hasSelection());
    }

    void displayOfAMissingFileSaysSo() {
        display(missing);
        QCOMPARE(services->messages.size(), 1);
        const ShownMessage& shown = services->messages[0];
        QCOMPARE(shown.title, QStringLiteral("Plim"));
        const QStringList lines = shown.prompt.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("ファイルを読み込めませんでした。"));
        QCOMPARE(lines[1], missing);
        QCOMPARE(lines[2], QString::fromLocal8Bit(std::strerror(ENOENT)));
        QCOMPARE(shown.buttons, plim::mb::exclamation);
        QCOMPARE(form->Text2->Text(), file_name_line(missing));
        QCOMPARE(form->commands.file_pos, 1);
        QCOMPARE(form->Caption(), QStringLiteral("Plim"));
        QCOMPARE(services->beeps, 0);
    }

    void nextAfterTheFileWentAwaySaysSoAndChangesNothing() {
        const QString gone = dir.filePath(QStringLiteral("gone.bin"));
        write_file(gone, counting_bytes(600, 3));
        display(gone);
        const QString before = form->Text2->Text();
        QVERIFY(QFile::remove(gone));
        click(form->cmd_next);
        QCOMPARE(services->messages.size(), 1);
        QVERIFY(services->messages[0].prompt.startsWith(
            QStringLiteral("ファイルを読み込めませんでした。\n") + gone + QLatin1Char('\n')));
        QCOMPARE(form->Text2->Text(), before);
        QCOMPARE(form->commands.file_pos, 257);
        QCOMPARE(form->Caption(), summary(gone, 256, 600));
    }

    // A page that finds no memory in the view leaves no gap: the window
    // stays as it was, says so, and the next press lists that page.
    void aPageThatFindsNoMemoryChangesNothingAndSaysSo() {
        plim::Form1::Options options = waiting_options();
        options.make_listing = [](QWidget* parent) {
            return static_cast<plim::ListingBox*>(new FullListingBox(parent));
        };
        form = std::make_unique<plim::Form1>(*services, nullptr, std::move(options));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto* box = static_cast<FullListingBox*>(form->Text2);
        display(big);
        const QString before = box->Text();
        box->setSelStart(3);
        const int caret = box->textCursor().position();
        box->full = true;
        click(form->cmd_next);
        QCOMPARE(services->messages.size(), 1);
        QCOMPARE(services->messages[0].prompt, QStringLiteral("ページを表示できませんでした。\n") +
                                                   big + QStringLiteral("\nメモリが足りません。"));
        QCOMPARE(services->messages[0].buttons, plim::mb::exclamation);
        QCOMPARE(box->Text(), before);
        QCOMPARE(form->commands.file_pos, 257);
        QCOMPARE(form->Caption(), summary(big, 256, 600));
        QCOMPARE(plim::to_qstring(form->commands.Text3), page(big, 1));
        QCOMPARE(box->textCursor().position(), caret);
        box->full = false;
        click(form->cmd_next);
        QCOMPARE(box->Text(), before + page(big, 257));
        QCOMPARE(form->commands.file_pos, 513);
    }

    void displayOfAFolderSaysSo() {
        display(dir.path());
        QCOMPARE(services->messages.size(), 1);
        QVERIFY(
            services->messages[0].prompt.endsWith(QString::fromLocal8Bit(std::strerror(EISDIR))));
    }

    // A name that is not UTF-8 lists its own file, shown as it stands.
    void aNameThatIsNotUtf8ListsItsFile() {
        const QByteArray name = dir.file_bytes("caf\xE9-\x83t.bin");
        write_raw(name, hello_bytes());
        const QString shown = plim::path_text(name);
        form->Text1->setText(shown);
        click(form->cmd_disp);
        QVERIFY(services->messages.isEmpty());
        QCOMPARE(form->commands.file_pos, 21);
        QCOMPARE(form->Text2->Text(),
                 QStringLiteral("File name=") + shown + QStringLiteral("\r\n\r\n") +
                     QString::fromLatin1(listing::read_page(name.toStdString(), 1).text));
        QCOMPARE(form->Caption(), shown + QStringLiteral("  20 / 20 Bytes - PLIM"));
    }

    // A NUL would end the path early and list another file.
    void aNameWithANulIsRefusedWithAMessage() {
        const QString with_nul = hello + QChar(u'\0') + QStringLiteral("x");
        form->Text1->setText(with_nul);
        click(form->cmd_disp);
        QCOMPARE(services->messages.size(), 1);
        QVERIFY(services->messages[0].prompt.startsWith(
            QStringLiteral("ファイルを読み込めませんでした。\n")));
        QVERIFY(
            services->messages[0].prompt.endsWith(QStringLiteral("NUL 文字が含まれています。")));
        QCOMPARE(form->Text2->Text(),
                 QStringLiteral("File name=") + with_nul + QStringLiteral("\r\n\r\n"));
        QCOMPARE(form->commands.file_pos, 1);
        QCOMPARE(form->Caption(), QStringLiteral("Plim"));
        QCOMPARE(services->beeps, 0);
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

    void exitEndsAtOnce_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("menu") << true;
        QTest::newRow("button") << false;
    }
    void exitEndsAtOnce() {
        QFETCH(bool, fromMenu);
        display(big);
        if (fromMenu) {
            form->mnu_file_exit->trigger();
        } else {
            click(form->Command3);
        }
        QVERIFY(!form->isVisible());
        QVERIFY(services->messages.isEmpty());
        QVERIFY(services->dialogs.isEmpty());
    }
};

QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
