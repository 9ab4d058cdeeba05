// Saving the listing: refusals, the question before replacing a file, what
// is written, and failures that must neither pass unnoticed nor lose data.
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "form1.h"
#include "narrow.h"
#include "scripted_services.h"
#include "test_files.h"

using plim::Form1;

class SaveTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedServices> services;
    std::unique_ptr<Form1> form;
    std::unique_ptr<QTemporaryDir> dir;
    QString listed;  // a 600-byte file, listed in the window

    struct State {
        QString text1, text2, text3, caption;
        std::int64_t file_pos;
        bool operator==(const State&) const = default;
    };
    State state() const {
        return {form->Text1->Text(), form->Text2->Text(), form->Text3->Text(), form->Caption(),
                form->file_pos};
    }

    void list(const QString& path) {
        form->Text1->setText(path);
        QTest::mouseClick(form->cmd_disp, Qt::LeftButton);
    }
    void save() { form->mnu_file_save->trigger(); }
    QByteArray expected_content() const { return form->Text2->Text().toUtf8() + "\r\n"; }

  private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        listed = dir->filePath(QStringLiteral("data.bin"));
        QByteArray bytes(600, '\0');
        for (int i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(i * 7);
        }
        write_file(listed, bytes);
        services = std::make_unique<ScriptedServices>();
        form = std::make_unique<Form1>(*services);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() {
        form.reset();
        services.reset();
        dir.reset();
    }

    void refusals_data() {
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("text2");
        QTest::newRow("empty view") << QStringLiteral("/tmp/x") << QString();
        QTest::newRow("empty field") << QString() << QStringLiteral("File name=x\r\n\r\n");
        QTest::newRow("both empty") << QString() << QString();
    }
    void refusals() {
        QFETCH(QString, text1);
        QFETCH(QString, text2);
        form->Text1->setText(text1);
        form->Text2->setText(text2);
        save();
        QCOMPARE(services->beeps, 1);
        QVERIFY(services->dialogs.isEmpty());
        QVERIFY(services->messages.isEmpty());
    }

    void theExampleListingSavesAs361Bytes() {
        // A file whose name is the 17 characters C:\TEMP\HELLO.BIN, in the
        // current folder.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir->path()));
        const QString name = QStringLiteral("C:\\TEMP\\HELLO.BIN");
        write_file(name, hello_bytes());
        list(name);
        QCOMPARE(form->Text2->TextLength(), 359);
        const QString target = dir->filePath(QStringLiteral("hello.txt"));
        services->dialog_answers << target;
        save();
        QDir::setCurrent(previous);
        const QByteArray saved = read_file(target);
        QCOMPARE(saved.size(), 361);
        QCOMPARE(saved.right(8), QByteArray("| \r\n\r\n\r\n"));
        QCOMPARE(saved, expected_content());
        QCOMPARE(services->beeps, 0);
        QVERIFY(services->messages.isEmpty());
    }

    void savingUnderANewName() {
        list(listed);
        QTest::mouseClick(form->cmd_next, Qt::LeftButton);
        const State before = state();
        const QString target = dir->filePath(QStringLiteral("new.PLM"));
        services->dialog_answers << target;
        save();
        QCOMPARE(read_file(target), expected_content());
        QCOMPARE(services->beeps, 0);
        QVERIFY(services->messages.isEmpty());
        QVERIFY(state() == before);
        const plim::FileDialogRequest& request = services->dialogs.at(0);
        QVERIFY(request.save);
        QCOMPARE(request.title, QStringLiteral("ファイルを選択"));
        QCOMPARE(request.default_extension, QStringLiteral("PLM"));
    }

    void replacingAskesFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << plim::mb::no;
        QTest::newRow("yes") << plim::mb::yes;
    }
    void replacingAskesFirst() {
        QFETCH(int, answer);
        list(listed);
        const QString target = dir->filePath(QStringLiteral("old.txt"));
        write_file(target, "old content");
        services->dialog_answers << target;
        services->message_answers.push_back(answer);
        save();
        QCOMPARE(services->beeps, 1);
        QCOMPARE(services->messages.size(), 1);
        QCOMPARE(services->messages[0].prompt, QStringLiteral("上書きしますか"));
        QCOMPARE(services->messages[0].title, QStringLiteral("上書きの確認"));
        QCOMPARE(services->messages[0].buttons, 36);
        QCOMPARE(read_file(target),
                 answer == plim::mb::no ? QByteArray("old content") : expected_content());
    }

    void savingTwiceToOneNameAsksTheSecondTime() {
        list(listed);
        const QString target = dir->filePath(QStringLiteral("twice.txt"));
        services->dialog_answers << target << target;
        services->message_answers.push_back(plim::mb::yes);
        save();
        QVERIFY(services->messages.isEmpty());
        form->Text2->appendText(QStringLiteral("more\r\n"));
        save();
        QCOMPARE(services->messages.size(), 1);
        QCOMPARE(services->dialogs[1].file_name, target);
        QCOMPARE(read_file(target), expected_content());
    }

    void rightAfterOpenTheDialogOffersTheListedFile() {
        services->dialog_answers << listed;
        form->mnu_file_open->trigger();
        services->dialog_answers << listed;  // confirmed as offered
        services->message_answers.push_back(plim::mb::yes);
        save();
        QCOMPARE(services->dialogs[1].file_name, listed);
        QCOMPARE(services->messages.size(), 1);
        QCOMPARE(read_file(listed), expected_content());
    }

    void anEditedListingIsSavedWithItsEdits() {
        list(listed);
        form->Text2->setFocus();
        form->Text2->setSelStart(0);
        QTest::keyClicks(form->Text2, QStringLiteral("memo "));
        form->Text2->insertPlainText(QStringLiteral("メモ"));  // as an input method enters it
        QTest::keyClick(form->Text2, Qt::Key_Return);
        QVERIFY(form->Text2->Text().startsWith(QStringLiteral("memo メモ\r\nFile name=")));
        const QString target = dir->filePath(QStringLiteral("edited.txt"));
        services->dialog_answers << target;
        save();
        QCOMPARE(read_file(target), expected_content());
    }

    void cancellingTheDialogWritesNothing() {
        list(listed);
        const State before = state();
        services->dialog_answers << QString();
        save();
        QCOMPARE(services->beeps, 0);
        QVERIFY(services->messages.isEmpty());
        QVERIFY(state() == before);
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"data.bin"});
    }

    void aFailedSaveSaysSo_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << QStringLiteral("no/such/folder/x.PLM");
        QTest::newRow("full device") << QStringLiteral("/dev/full");
    }
    void aFailedSaveSaysSo() {
        QFETCH(QString, target);
        if (!target.startsWith(QLatin1Char('/'))) {
            target = dir->filePath(target);
        }
        if (target == QLatin1String("/dev/full") && !QFile::exists(target)) {
            QSKIP("no /dev/full here");
        }
        list(listed);
        const State before = state();
        services->dialog_answers << target;
        services->message_answers.push_back(plim::mb::yes);
        save();
        QCOMPARE(services->messages.size(), target.startsWith(QLatin1String("/dev")) ? 2 : 1);
        const ShownMessage& shown = services->messages.last();
        QCOMPARE(shown.title, QStringLiteral("Plim"));
        const QStringList lines = shown.prompt.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("保存できませんでした。"));
        QCOMPARE(lines[1], target);
        QVERIFY(!lines[2].isEmpty());
        QVERIFY(state() == before);
        // A device is written to, never replaced.
        if (target.startsWith(QLatin1String("/dev"))) {
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
            QVERIFY(S_ISCHR(info.st_mode));
        }
    }

    void aReplacementThatFailsLeavesTheOldFileAsItWas() {
        list(listed);
        const QString target = dir->filePath(QStringLiteral("keep.txt"));
        const QByteArray old(1000, 'k');
        write_file(target, old);
        services->dialog_answers << target;
        services->message_answers.push_back(plim::mb::yes);
        // Files may grow to no more than 1000 bytes while saving: the new
        // content, about 4 KB, cannot be written.
        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit small = saved;
        small.rlim_cur = 1000;
        const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        save();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous_handler);
        QCOMPARE(services->messages.size(), 2);
        QVERIFY(
            services->messages[1].prompt.startsWith(QStringLiteral("保存できませんでした。\n")));
        QCOMPARE(read_file(target), old);
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), (QStringList{"data.bin", "keep.txt"}));
    }

    void savingThroughALinkKeepsTheLinkAndThePermissions() {
        list(listed);
        const QString real = dir->filePath(QStringLiteral("real.txt"));
        const QString link = dir->filePath(QStringLiteral("link.txt"));
        write_file(real, "old");
        QVERIFY(
            QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QFile::Permissions permissions = QFile::permissions(real);
        QVERIFY(QFile::link(real, link));
        services->dialog_answers << link;
        services->message_answers.push_back(plim::mb::yes);
        save();
        QCOMPARE(services->messages.size(), 1);  // only the question
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(read_file(real), expected_content());
        QCOMPARE(QFile::permissions(real), permissions);
    }

    void narrowCharacterSet_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("codeset");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("utf-8") << QStringLiteral("名前\r\n") << QByteArray("UTF-8")
                               << QByteArray("\xE5\x90\x8D\xE5\x89\x8D\r\n");
        QTest::newRow("c locale") << QStringLiteral("名\r\n") << QByteArray("ANSI_X3.4-1968")
                                  << QByteArray("\xE5\x90\x8D\r\n");
        QTest::newRow("shift-jis")
            << QStringLiteral("File name=/日本.bin\r\n") << QByteArray("SHIFT_JIS")
            << QByteArray("File name=/\x93\xFA\x96\x7B.bin\r\n");
        QTest::newRow("not representable") << QStringLiteral("a\u00E9b\U0001F600c")
                                           << QByteArray("SHIFT_JIS") << QByteArray("a?b?c");
        QTest::newRow("latin-1") << QStringLiteral("\u00E9\u65E5") << QByteArray("ISO-8859-1")
                                 << QByteArray("\xE9?");
    }
    void narrowCharacterSet() {
        QFETCH(QString, text);
        QFETCH(QByteArray, codeset);
        QTEST(plim::to_narrow(text, codeset), "expected");
    }
};

QTEST_MAIN(SaveTest)
#include "save_test.moc"
