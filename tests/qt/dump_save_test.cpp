// plim-dump FILE writes, byte for byte, the file that the window's Save
// writes after listing FILE to its end.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <QTest>

#include "qt/form1.h"
#include "qt/narrow.h"
#include "qt/path_text.h"
#include "tests/qt/scripted_services.h"
#include "tests/qt/test_files.h"
#include "tests/qt/window_fixture.h"

extern char** environ;

namespace {

// Runs plim-dump on `path`, given as its own bytes, with its standard
// output going to `out`. Returns the exit status, or -1.
int run_dump(const QByteArray& path, const QByteArray& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QByteArray program = PLIM_DUMP_PATH;
    QByteArray argument = path;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace

class DumpSaveTest : public WindowFixture {
    Q_OBJECT

  private slots:
    void sameBytes_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("content");
        QByteArray counting(600, '\0');
        for (int i = 0; i < counting.size(); ++i) {
            counting[i] = static_cast<char>(i * 7);
        }
        QTest::newRow("the 20-byte example") << QByteArray("hello.bin") << hello_bytes();
        QTest::newRow("three pages") << QByteArray("data.bin") << counting;
        QTest::newRow("an empty file") << QByteArray("empty.bin") << QByteArray();
        QTest::newRow("a Japanese name") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac.bin") << counting;
        QTest::newRow("a name that is not UTF-8") << QByteArray("\xff\xfe.bin") << hello_bytes();
    }
    void sameBytes() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, content);
        const QString shown = plim::path_text(name);
        // Save writes the characters of a name in the locale's character set;
        // plim-dump writes the name's own bytes. The two agree in UTF-8, and
        // in every character set for the bytes that are not UTF-8.
        const bool characters = std::any_of(shown.cbegin(), shown.cend(), [](QChar c) {
            return c.unicode() >= 0x80 && !plim::is_escaped_byte(c.unicode());
        });
        if (characters && plim::narrow_codeset() != "UTF-8") {
            QSKIP("the locale's character set is not UTF-8");
        }
        const TempFolder dir;
        QVERIFY(dir.isValid());
        const QByteArray path = dir.file_bytes(name);
        write_raw(path, content);

        form->Text1->setText(plim::path_text(path));
        QTest::mouseClick(form->cmd_disp, Qt::LeftButton);
        while (form->commands.file_pos <= content.size()) {
            QTest::mouseClick(form->cmd_next, Qt::LeftButton);
        }
        const QString saved = dir.filePath(QStringLiteral("saved.PLM"));
        services->dialog_answers << saved;
        form->mnu_file_save->trigger();
        QVERIFY(services->messages.isEmpty());

        const QByteArray dumped = QFile::encodeName(dir.filePath(QStringLiteral("dumped.PLM")));
        QCOMPARE(run_dump(path, dumped), 0);
        const QByteArray expected = read_file(saved);
        QVERIFY(expected.endsWith("\r\n\r\n\r\n"));
        QCOMPARE(read_file(QFile::decodeName(dumped)), expected);
    }
};

QTEST_MAIN(DumpSaveTest)
#include "dump_save_test.moc"
