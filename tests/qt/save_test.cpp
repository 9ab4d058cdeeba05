// The Save command through the window: refusals, the question before
// replacing a file, the bytes saved, and the failure message. What the save
// routine does with links, pipes, devices and small disks is tested in
// tests/save/, the character-set encoder in narrow_test.cpp.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <optional>
#include <string>

#include "app/save_reason.h"
#include "qt/bindings.h"
#include "qt/form1.h"
#include "qt/narrow.h"
#include "qt/path_text.h"
#include "save/save_file.h"
#include "tests/qt/scripted_services.h"
#include "tests/qt/test_files.h"
#include "tests/qt/window_fixture.h"
#include "tests/unprivileged.h"

namespace {

QString reason(int error) {
    return plim::from_narrow(std::strerror(error));
}

// A folder that its owner may not write to while this lasts.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(const QString& path) : path_(path) {
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~ReadOnlyFolder() {
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

  private:
    QString path_;
};

// Every name in `folder`, hidden ones too.
QStringList names_in(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

}  // namespace

class SaveTest : public WindowFixture {
    Q_OBJECT

    std::unique_ptr<TempFolder> dir;
    QString listed;            // a 600-byte file, listed in the window
    QByteArray locale_before;  // LC_CTYPE as the environment set it

    struct State {
        QString text1, text2, text3, caption;
        std::int64_t file_pos;
        bool operator==(const State&) const = default;
    };
    State state() const {
        return {form->Text1->Text(), form->Text2->Text(), plim::to_qstring(form->commands.Text3),
                form->Caption(), form->commands.file_pos};
    }

    void list(const QString& path) {
        form->Text1->setText(path);
        QTest::mouseClick(form->cmd_disp, Qt::LeftButton);
    }
    void save() { form->mnu_file_save->trigger(); }
    QByteArray expected_content() const { return form->Text2->Text().toUtf8() + "\r\n"; }
    // The lines of the failure message; empty when there was none.
    QStringList failure_lines() const {
        if (services->messages.isEmpty() || !services->messages.last().prompt.startsWith(
                                                QStringLiteral("保存できませんでした。"))) {
            return {};
        }
        return services->messages.last().prompt.split(QLatin1Char('\n'));
    }

    // Acts as an unprivileged user from here (see unprivileged::AsUser), the
    // test's folder given to that user. Returns why it cannot, for the test
    // to skip with.
    std::string act_as_user(std::optional<unprivileged::AsUser>& user) {
        const std::string path = QFile::encodeName(dir->path()).toStdString();
        if (std::string not_given = unprivileged::give_folder(path); !not_given.empty()) {
            return not_given;
        }
        user.emplace(path);
        return user->skip_reason();
    }

  private slots:
    void initTestCase() {
        save::ignore_write_signals();
        // What Save writes is compared with the listing in UTF-8: the
        // locale's character set is UTF-8 here, whatever the environment's is.
        locale_before = std::setlocale(LC_CTYPE, nullptr);
        QVERIFY2(std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr, "no C.UTF-8 locale");
        QCOMPARE(plim::narrow_codeset(), QByteArray("UTF-8"));
    }
    void cleanupTestCase() { std::setlocale(LC_CTYPE, locale_before.constData()); }

    void init() {
        dir = std::make_unique<TempFolder>();
        QVERIFY(dir->isValid());
        listed = dir->filePath(QStringLiteral("data.bin"));
        QByteArray bytes(600, '\0');
        for (int i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(i * 7);
        }
        write_file(listed, bytes);
        WindowFixture::init();
    }
    void cleanup() {
        WindowFixture::cleanup();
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
        const auto back = qScopeGuard([&previous] { QDir::setCurrent(previous); });
        QVERIFY(QDir::setCurrent(dir->path()));
        const QString name = QStringLiteral("C:\\TEMP\\HELLO.BIN");
        write_file(name, hello_bytes());
        list(name);
        QCOMPARE(form->Text2->text_length(), 359);
        const QString target = dir->filePath(QStringLiteral("hello.txt"));
        services->dialog_answers << target;
        save();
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

    void replacingAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << plim::mb::no;
        QTest::newRow("yes") << plim::mb::yes;
    }
    void replacingAsksFirst() {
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
        QCOMPARE(services->messages[0].buttons, plim::mb::yes_no | plim::mb::question);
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
        form->Text2->append_text(QStringLiteral("more\r\n"));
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

    // A line separator that the user pastes is the user's character, not a
    // line break of the listing: saved as itself (UTF-8 here).
    void aPastedLineSeparatorIsSavedAsItself() {
        list(listed);
        form->Text2->setFocus();
        form->Text2->setSelStart(0);
        QApplication::clipboard()->setText(QStringLiteral("R1\u2028R2"));
        form->Text2->paste();
        const QString target = dir->filePath(QStringLiteral("separator.txt"));
        services->dialog_answers << target;
        save();
        QVERIFY(read_file(target).startsWith("R1\xE2\x80\xA8R2File name="));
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
        QTest::addColumn<QString>("reason");
        // Where the new file written beside the target cannot be made.
        const auto no_new_file = [](int error) {
            return QStringLiteral(
                       "保存先のフォルダーに書き込み用の新しいファイルを作れませんでした（%1）")
                .arg(reason(error));
        };
        QTest::newRow("missing folder")
            << QStringLiteral("no/such/folder/x.PLM") << no_new_file(ENOENT);
        // A file that exists in a folder that takes no new file of any kind.
        QTest::newRow("file of /proc") << QStringLiteral("/proc/self/comm") << no_new_file(ENOENT);
        QTest::newRow("full device") << QStringLiteral("/dev/full") << reason(ENOSPC);
        QTest::newRow("a folder") << QStringLiteral("folder.PLM") << reason(EISDIR);
        QTest::newRow("read-only file") << QStringLiteral("read-only.PLM") << reason(EACCES);
        QTest::newRow("read-only folder")
            << QStringLiteral("read-only/x.PLM") << no_new_file(EACCES);
        QTest::newRow("pipe nobody reads")
            << QStringLiteral("pipe.PLM")
            << QStringLiteral("このパイプを読んでいるプログラムがありません（%1）")
                   .arg(reason(ENXIO));
    }
    void aFailedSaveSaysSo() {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        if (!target.startsWith(QLatin1Char('/'))) {
            target = dir->filePath(target);
        }
        if (target == QLatin1String("/dev/full") && !QFile::exists(target)) {
            QSKIP("no /dev/full here");
        }
        QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("folder.PLM"))));
        QCOMPARE(::mkfifo(QFile::encodeName(dir->filePath(QStringLiteral("pipe.PLM"))).constData(),
                          0600),
                 0);
        QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("read-only"))));
        const ReadOnlyFolder read_only(dir->filePath(QStringLiteral("read-only")));
        write_file(dir->filePath(QStringLiteral("read-only.PLM")), "old");
        QVERIFY(QFile::setPermissions(dir->filePath(QStringLiteral("read-only.PLM")),
                                      QFile::ReadOwner));
        list(listed);
        const State before = state();
        services->dialog_answers << target;
        services->message_answers.push_back(plim::mb::yes);
        {
            // Root may write anywhere: the read-only cases are saved as a user.
            std::optional<unprivileged::AsUser> user;
            if (target.contains(QLatin1String("read-only"))) {
                if (const std::string why = act_as_user(user); !why.empty()) {
                    QSKIP(why.c_str());
                }
            }
            save();
        }
        const bool existed = !target.contains(QLatin1String("/x.PLM"));
        QCOMPARE(services->messages.size(), existed ? 2 : 1);
        const ShownMessage& shown = services->messages.last();
        QCOMPARE(shown.title, QStringLiteral("Plim"));
        const QStringList lines = shown.prompt.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("保存できませんでした。"));
        QCOMPARE(lines[1], target);
        QCOMPARE(lines[2], reason);
        QVERIFY(state() == before);
        // A device is written to, never replaced.
        if (target.startsWith(QLatin1String("/dev"))) {
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
            QVERIFY(S_ISCHR(info.st_mode));
        }
        QCOMPARE(read_file(dir->filePath(QStringLiteral("read-only.PLM"))), QByteArray("old"));
    }

    // A line longer than the blocks in which the listing is converted, with
    // a surrogate pair where a block would end.
    void aLongLineIsSavedWhole() {
        form->Text1->setText(listed);
        const QString line = QString(128 * 1024 - 1, QLatin1Char('x')) +
                             QStringLiteral("\U0001F600") + QString(300'000, QLatin1Char('y'));
        form->Text2->setText(line + QStringLiteral("\r\n"));
        const QString target = dir->filePath(QStringLiteral("long.PLM"));
        services->dialog_answers << target;
        save();
        QVERIFY(services->messages.isEmpty());
        QCOMPARE(read_file(target), expected_content());
    }

    // The file-name line holds the listed path's own bytes, UTF-8 or not.
    void theFileNameLineKeepsThePathsOwnBytes() {
        const QByteArray path = dir->file_bytes("\xFF\xFE-\x93\xFA-名.bin");
        write_raw(path, "0123456789");
        form->Text1->setText(plim::path_text(path));
        QTest::mouseClick(form->cmd_disp, Qt::LeftButton);
        QCOMPARE(form->commands.file_pos, 11);
        const QString target = dir->filePath(QStringLiteral("bytes.PLM"));
        services->dialog_answers << target;
        save();
        QVERIFY(services->messages.isEmpty());
        const QByteArray saved = read_file(target);
        QVERIFY(saved.startsWith("File name=" + path + "\r\n\r\n"));
        QCOMPARE(saved.size(), 10 + path.size() + 4 + 81 + 81 + 82 + 2 + 2);
    }

    // What the message says for each way a save fails.
    void theReasons_data() {
        using Kind = save::Failure::Kind;
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("kept_copy");
        QTest::addColumn<QString>("expected");
        QTest::newRow("system") << int(Kind::system) << ENOSPC << QByteArray() << reason(ENOSPC);
        QTest::newRow("produce") << int(Kind::produce) << 0 << QByteArray()
                                 << QStringLiteral("文字を変換できません");
        QTest::newRow("stalled") << int(Kind::stalled) << 0 << QByteArray()
                                 << QStringLiteral(
                                        "書き込み先が 5 秒のあいだデータを受け取りませんでした。");
        QTest::newRow("put in place")
            << int(Kind::put_in_place) << EBUSY << QByteArray()
            << QStringLiteral(
                   "書き込んだ新しいファイルを元のファイルと置き換えられませんでした（%1）")
                   .arg(reason(EBUSY));
        QTest::newRow("attributes")
            << int(Kind::attributes) << ENOSPC << QByteArray()
            << QStringLiteral("新しいファイルに元のファイルの属性や権限を移せませんでした（%1）")
                   .arg(reason(ENOSPC));
        QTest::newRow("no copy")
            << int(Kind::no_copy) << EACCES << QByteArray()
            << QStringLiteral(
                   "書き換えの前に元の内容の控えを作れなかったため（%1）、保存しませんでした。")
                   .arg(reason(EACCES));
        QTest::newRow("kept copy")
            << int(Kind::system) << EIO << QByteArray("/home/u/.cache/plim/.a\xFF.plim-old-x")
            << reason(EIO) + QStringLiteral("\n元の内容は次のファイルに残してあります: ") +
                   plim::path_text("/home/u/.cache/plim/.a\xFF.plim-old-x");
    }
    void theReasons() {
        QFETCH(int, kind);
        QFETCH(int, error);
        QFETCH(QByteArray, kept_copy);
        QFETCH(QString, expected);
        save::Failure failure(static_cast<save::Failure::Kind>(kind), error);
        failure.kept_copy = kept_copy.toStdString();
        QCOMPARE(plim::to_qstring(
                     app::save_reason(failure, u"文字を変換できません", plim::PlatformBinding())),
                 expected);
    }

    void aNameWithNulIsRefused() {
        list(listed);
        const QString shorter = dir->filePath(QStringLiteral("a"));
        write_file(shorter, "keep");
        services->dialog_answers << shorter + QChar(0) + QStringLiteral("b.PLM");
        save();
        QCOMPARE(services->beeps, 0);
        QCOMPARE(services->messages.size(), 1);  // no question, only the refusal
        QCOMPARE(failure_lines().value(2),
                 QStringLiteral("ファイル名に NUL 文字が含まれています。"));
        QCOMPARE(read_file(shorter), QByteArray("keep"));
        QCOMPARE(names_in(dir->path()), (QStringList{"a", "data.bin"}));
    }

    void aNameThatIsALinkGetsTheQuestion_data() {
        QTest::addColumn<QString>("pointing_to");  // where link.PLM points
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("failure");  // the reason, or null when saved
        QTest::newRow("dangling, yes")
            << QStringLiteral("missing.PLM") << plim::mb::yes << QString();
        QTest::newRow("dangling, no") << QStringLiteral("missing.PLM") << plim::mb::no << QString();
        QTest::newRow("loop, yes") << QStringLiteral("loop.PLM") << plim::mb::yes << reason(ELOOP);
    }
    void aNameThatIsALinkGetsTheQuestion() {
        QFETCH(QString, pointing_to);
        QFETCH(int, answer);
        QFETCH(QString, failure);
        list(listed);
        const QString link = dir->filePath(QStringLiteral("link.PLM"));
        QVERIFY(QFile::link(pointing_to, link));
        QVERIFY(QFile::link(QStringLiteral("link.PLM"), dir->filePath(QStringLiteral("loop.PLM"))));
        services->dialog_answers << link;
        services->message_answers.push_back(answer);
        save();
        QCOMPARE(services->beeps, 1);
        QCOMPARE(services->messages.value(0).prompt, QStringLiteral("上書きしますか"));
        QCOMPARE(failure_lines().value(2), failure);
        QCOMPARE(QFileInfo(link).symLinkTarget(), dir->filePath(pointing_to));
        const QString missing = dir->filePath(QStringLiteral("missing.PLM"));
        if (answer == plim::mb::yes && failure.isNull()) {
            QCOMPARE(read_file(missing), expected_content());
        } else {
            QVERIFY(!QFileInfo::exists(missing));
        }
    }
};

QTEST_MAIN(SaveTest)
#include "save_test.moc"
