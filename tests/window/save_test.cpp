// Saving the listing: refusals, the question before replacing a file, what
// is written, and failures that must neither pass unnoticed nor lose data.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "save/save_file.h"
#include "tests/unprivileged.h"
#include "tests/window/scripted_services.h"
#include "tests/window/test_files.h"
#include "tests/window/window_fixture.h"
#include "window/form1.h"
#include "window/narrow.h"
#include "window/path_text.h"

namespace {

QString reason(int error) {
    return plim::from_narrow(std::strerror(error));
}

// A small file system of its own at `where` (a tmpfs or ramfs, of `kib` KiB
// where it takes a size, in a mount namespace that this test's thread alone
// sees). Only root can make one.
class SmallDisk {
  public:
    SmallDisk(const QString& where, const QByteArray& type, int kib)
        : where_(QFile::encodeName(where)) {
        static const bool own_namespace =
            ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
        mounted_ = own_namespace && QDir().mkpath(where) &&
                   ::mount("plim-test", where_.constData(), type.constData(), MS_NOSUID | MS_NODEV,
                           options.constData()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(where_.constData(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    qint64 free_bytes() const {
        struct statvfs fs {};
        return ::statvfs(where_.constData(), &fs) == 0
                   ? static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize)
                   : -1;
    }

  private:
    QByteArray where_;
    bool mounted_ = false;
};

// Files may grow to no more than `bytes` while this lasts (RLIMIT_FSIZE).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(qint64 bytes) {
        if (::getrlimit(RLIMIT_FSIZE, &before_) != 0) {
            return;
        }
        struct rlimit limit = before_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        if (set_) {
            ::setrlimit(RLIMIT_FSIZE, &before_);
        }
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool set() const { return set_; }

  private:
    struct rlimit before_ {};
    bool set_ = false;
};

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

ino_t inode_of(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The bytes `text` gives in `codeset`, or the reason it could not be
// converted, with the text handed over in pieces of `piece` code units.
std::pair<QByteArray, std::optional<QString>> narrow(const QString& text, const QByteArray& codeset,
                                                     qsizetype piece) {
    plim::NarrowEncoder encoder(codeset);
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); i += piece) {
        if (auto failure = encoder.append(QStringView(text).mid(i, piece), out)) {
            return {out, failure};
        }
    }
    auto failure = encoder.finish(out);
    return {out, failure};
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
        return {form->Text1->Text(), form->Text2->Text(), form->Text3->Text(), form->Caption(),
                form->file_pos};
    }

    void list(const QString& path) {
        form->Text1->setText(path);
        QTest::mouseClick(form->cmd_disp, Qt::LeftButton);
    }
    void save() { form->mnu_file_save->trigger(); }
    QByteArray expected_content() const { return form->Text2->Text().toUtf8() + "\r\n"; }
    // A listing of about 240 KB in the view, far more than a pipe holds.
    void long_listing() {
        form->Text1->setText(listed);
        QString text = QStringLiteral("File name=") + listed + QStringLiteral("\r\n\r\n");
        for (int i = 0; i < 3000; ++i) {
            text += QString(78, QLatin1Char('a' + i % 26)) + QStringLiteral("\r\n");
        }
        form->Text2->setText(text);
    }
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
        QCOMPARE(form->Text2->TextLength(), 359);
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
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << QStringLiteral("no/such/folder/x.PLM") << reason(ENOENT);
        QTest::newRow("full device") << QStringLiteral("/dev/full") << reason(ENOSPC);
        QTest::newRow("a folder") << QStringLiteral("folder.PLM") << reason(EISDIR);
        QTest::newRow("read-only file") << QStringLiteral("read-only.PLM") << reason(EACCES);
        QTest::newRow("read-only folder") << QStringLiteral("read-only/x.PLM") << reason(EACCES);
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

    void aReplacementThatFailsLeavesTheOldFileAsItWas() {
        list(listed);
        const QString target = dir->filePath(QStringLiteral("keep.txt"));
        const QByteArray old(1000, 'k');
        write_file(target, old);
        services->dialog_answers << target;
        services->message_answers.push_back(plim::mb::yes);
        // Files may grow to no more than 1000 bytes while saving: the new
        // content, about 4 KB, cannot be written.
        {
            const FileSizeLimit limit(1000);
            QVERIFY(limit.set());
            save();
        }
        QCOMPARE(services->messages.size(), 2);
        QCOMPARE(failure_lines().value(2), reason(EFBIG));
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
        const QString escaped = QStringLiteral("a") + QChar(0xDC80) + QChar(0xDCFF);
        const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") +
                             QChar(0xDC00) + QStringLiteral("c");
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
        QTest::newRow("pair, utf-8") << QStringLiteral("a\U0001F600") << QByteArray("UTF-8")
                                     << QByteArray("a\xF0\x9F\x98\x80");
        QTest::newRow("path bytes, utf-8")
            << escaped << QByteArray("UTF-8") << QByteArray("a\x80\xFF");
        QTest::newRow("path bytes, shift-jis")
            << escaped << QByteArray("SHIFT_JIS") << QByteArray("a\x80\xFF");
        QTest::newRow("path byte after a shift")
            << QStringLiteral("日") + QChar(0xDCFF) << QByteArray("ISO-2022-JP")
            << QByteArray("\x1B$BF|\x1B(B\xFF");
        QTest::newRow("lone surrogates, utf-8")
            << lone << QByteArray("UTF-8") << QByteArray("a?b?c");
        QTest::newRow("lone surrogates, shift-jis")
            << lone << QByteArray("SHIFT_JIS") << QByteArray("a?b?c");
        QTest::newRow("long ascii, utf-8")
            << QString(1000, QLatin1Char('x')) + QStringLiteral("é") << QByteArray("UTF-8")
            << QByteArray(1000, 'x') + "\xC3\xA9";
    }
    void narrowCharacterSet() {
        QFETCH(QString, text);
        QFETCH(QByteArray, codeset);
        QFETCH(QByteArray, expected);
        // Whole, and in pieces of one code unit where no pair is split.
        const bool has_pair = text.contains(QChar(0xD83D));
        for (const qsizetype piece : {text.size() + 1, has_pair ? text.size() + 1 : 1}) {
            const auto [bytes, failure] = narrow(text, codeset, piece);
            QCOMPARE(failure, std::optional<QString>());
            QCOMPARE(bytes, expected);
        }
    }

    void anUnknownCharacterSetIsAFailure() {
        const auto [bytes, failure] = narrow(QStringLiteral("abc"), "NO-SUCH-SET", 3);
        QVERIFY(failure.has_value());
        QVERIFY(failure->contains(QStringLiteral("NO-SUCH-SET")));
        QVERIFY(failure->contains(reason(EINVAL)));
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
        QCOMPARE(form->file_pos, 11);
        const QString target = dir->filePath(QStringLiteral("bytes.PLM"));
        services->dialog_answers << target;
        save();
        QVERIFY(services->messages.isEmpty());
        const QByteArray saved = read_file(target);
        QVERIFY(saved.startsWith("File name=" + path + "\r\n\r\n"));
        QCOMPARE(saved.size(), 10 + path.size() + 4 + 81 + 81 + 82 + 2 + 2);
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

    void aDeviceIsWrittenToAsItIs() {
        list(listed);
        services->dialog_answers << QStringLiteral("/dev/null");
        services->message_answers.push_back(plim::mb::yes);
        save();
        QCOMPARE(services->messages.size(), 1);  // only the question
        struct stat info {};
        QCOMPARE(::stat("/dev/null", &info), 0);
        QVERIFY(S_ISCHR(info.st_mode));
    }

    void aPipe_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("failure");  // the reason's start, or null when saved
        QTest::newRow("reads all") << QStringLiteral("all") << QString();
        QTest::newRow("none") << QStringLiteral("none")
                              << QStringLiteral("このパイプを読んでいるプログラムがありません（") +
                                     reason(ENXIO);
        QTest::newRow("quits early") << QStringLiteral("quits") << reason(EPIPE);
        QTest::newRow("never reads")
            << QStringLiteral("idle") << QStringLiteral("書き込み先が 5 秒のあいだ");
    }
    void aPipe() {
        QFETCH(QString, reader);
        QFETCH(QString, failure);
        const QString fifo = dir->filePath(QStringLiteral("pipe.PLM"));
        const QByteArray fifo_name = QFile::encodeName(fifo);
        QCOMPARE(::mkfifo(fifo_name.constData(), 0600), 0);
        long_listing();
        const int fd = reader == QLatin1String("none")
                           ? -1
                           : ::open(fifo_name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QCOMPARE(fd < 0, reader == QLatin1String("none"));
        // Reads what comes until the end, or only the first of it.
        QByteArray received;
        std::thread reading([&] {
            if (reader != QLatin1String("all") && reader != QLatin1String("quits")) {
                return;
            }
            char buffer[4096];
            for (;;) {
                pollfd ready{fd, POLLIN, 0};
                if (::poll(&ready, 1, 10'000) <= 0) {
                    break;
                }
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) {
                    received.append(buffer, n);
                }
                if (n == 0 || (n > 0 && reader == QLatin1String("quits"))) {
                    break;
                }
            }
            ::close(fd);
        });
        services->dialog_answers << fifo;
        services->message_answers.push_back(plim::mb::yes);
        save();
        reading.join();
        if (reader == QLatin1String("idle")) {
            ::close(fd);
        }
        QCOMPARE(services->messages.value(0).prompt, QStringLiteral("上書きしますか"));
        if (failure.isNull()) {
            QCOMPARE(services->messages.size(), 1);
            QCOMPARE(received, expected_content());
        } else {
            QVERIFY2(failure_lines().value(2).startsWith(failure),
                     qPrintable(failure_lines().value(2)));
        }
        struct stat info {};
        QCOMPARE(::lstat(fifo_name.constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
    }

    // A user's writable file in a folder that the user may not write to: it
    // is rewritten where it is, or left as it was.
    void aReadOnlyFolderIsWrittenInPlace_data() {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<qint64>("size_limit");  // RLIMIT_FSIZE, 0 for none
        QTest::addColumn<QString>("failure");
        QTest::newRow("old is shorter") << QByteArray("old") << qint64(0) << QString();
        QTest::newRow("old is longer") << QByteArray(20'000, 'o') << qint64(0) << QString();
        QTest::newRow("file-size limit") << QByteArray(1000, 'k') << qint64(1000) << reason(EFBIG);
    }
    void aReadOnlyFolderIsWrittenInPlace() {
        QFETCH(QByteArray, old);
        QFETCH(qint64, size_limit);
        QFETCH(QString, failure);
        list(listed);
        QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("folder"))));
        const QString target = dir->filePath(QStringLiteral("folder/listing.PLM"));
        write_file(target, old);
        const ino_t inode = inode_of(target);
        services->dialog_answers << target;
        services->message_answers.push_back(plim::mb::yes);
        {
            // Root may write to any folder: saved as a user.
            std::optional<unprivileged::AsUser> user;
            if (const std::string why = act_as_user(user); !why.empty()) {
                QSKIP(why.c_str());
            }
            const ReadOnlyFolder read_only(dir->filePath(QStringLiteral("folder")));
            std::optional<FileSizeLimit> limit;
            if (size_limit > 0) {
                limit.emplace(size_limit);
                QVERIFY(limit->set());
            }
            save();
        }
        QCOMPARE(failure_lines().value(2), failure);
        QCOMPARE(read_file(target), failure.isNull() ? expected_content() : old);
        QCOMPARE(inode_of(target), inode);
        QCOMPARE(names_in(dir->filePath(QStringLiteral("folder"))),
                 QStringList{QStringLiteral("listing.PLM")});
    }

    // A 64 KiB disk, nearly full: a 30-page listing (44 KB) fits or not, and
    // whatever does not fit leaves the old file as it was and nothing else
    // behind. On a file system that cannot reserve space for a rewrite in
    // place, the save is refused.
    void aSmallDisk_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("folder_writable");
        QTest::addColumn<bool>("as_nobody");
        QTest::addColumn<QByteArray>("old");   // null for no old file
        QTest::addColumn<int>("free_kib");     // what the disk has left, -1 unfilled
        QTest::addColumn<QString>("failure");  // the reason's start, null when saved
        const QString no_space = reason(ENOSPC);
        QTest::newRow("new name, part fits")
            << QByteArray("tmpfs") << true << false << QByteArray() << 12 << no_space;
        QTest::newRow("replacement, part fits")
            << QByteArray("tmpfs") << true << false << QByteArray("old listing") << 12 << no_space;
        QTest::newRow("read-only folder, part fits")
            << QByteArray("tmpfs") << false << true << QByteArray("old listing") << 12 << no_space;
        QTest::newRow("read-only folder, fits") << QByteArray("tmpfs") << false << true
                                                << QByteArray(48 * 1024, 'o') << -1 << QString();
        QTest::newRow("read-only folder, no reservation")
            << QByteArray("ramfs") << false << true << QByteArray("old listing") << -1
            << QStringLiteral("このフォルダーには新しいファイルを作れず（") + reason(EACCES);
    }
    void aSmallDisk() {
        QFETCH(QByteArray, type);
        QFETCH(bool, folder_writable);
        QFETCH(bool, as_nobody);
        QFETCH(QByteArray, old);
        QFETCH(int, free_kib);
        QFETCH(QString, failure);
        const bool saved = failure.isNull();
        if (::geteuid() != 0) {
            QSKIP("only root can mount the small disk");
        }
        const QString thirty = dir->filePath(QStringLiteral("thirty.bin"));
        write_file(thirty, QByteArray(30 * 256, 'x'));
        list(thirty);
        for (int i = 1; i < 30; ++i) {
            QTest::mouseClick(form->cmd_next, Qt::LeftButton);
        }
        QCOMPARE(form->file_pos, 30 * 256 + 1);
        const QByteArray expected = expected_content();
        QVERIFY(expected.size() > 44'000);

        // The user's folder on the small disk, the path to it open to all.
        QVERIFY(QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                       QFile::ExeOwner | QFile::ExeGroup |
                                                       QFile::ExeOther));
        SmallDisk disk(dir->filePath(QStringLiteral("disk")), type, 64);
        if (!disk.mounted()) {
            QSKIP("cannot mount that file system here");
        }
        const QString folder = dir->filePath(QStringLiteral("disk/user"));
        const QString target = folder + QStringLiteral("/listing.PLM");
        const auto nobody = unprivileged::user_for_root();
        if (!nobody) {
            QSKIP("this system has no user nobody to act as");
        }
        QVERIFY(QDir().mkpath(folder));
        if (!old.isNull()) {
            write_file(target, old);
            QCOMPARE(::chown(QFile::encodeName(target).constData(), nobody->uid, nobody->gid), 0);
        }
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), nobody->uid, nobody->gid), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), folder_writable ? 0755 : 0555), 0);
        if (free_kib >= 0) {
            write_file(dir->filePath(QStringLiteral("disk/filler")),
                       QByteArray(disk.free_bytes() - free_kib * 1024, 'f'));
            QCOMPARE(disk.free_bytes(), free_kib * 1024);
        }

        services->dialog_answers << target;
        services->message_answers.push_back(plim::mb::yes);
        {
            std::optional<unprivileged::AsUser> user;
            if (as_nobody) {
                user.emplace();
                QVERIFY2(user->acting(), user->skip_reason().c_str());
            }
            save();
        }
        QVERIFY2(saved ? failure_lines().isEmpty() : failure_lines().value(2).startsWith(failure),
                 qPrintable(failure_lines().value(2)));
        if (saved) {
            QCOMPARE(read_file(target), expected);
        } else if (old.isNull()) {
            QVERIFY(!QFileInfo::exists(target));
        } else {
            QCOMPARE(read_file(target), old);
        }
        QCOMPARE(names_in(folder),
                 old.isNull() && !saved ? QStringList() : QStringList{"listing.PLM"});
    }
};

QTEST_MAIN(SaveTest)
#include "save_test.moc"
