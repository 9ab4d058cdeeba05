// Every way of ending the program that can be driven here, at a random point
// of every kind of save, on a slow disk (tests/slow_disk.h): 終了 from the
// menu, the button and Alt+X, the window's close box, SIGTERM, SIGHUP,
// SIGINT, the X server's death, and SIGKILL; saves of a new file, over a
// file (beside it, then renamed), over a file where the file system makes no
// unnamed file (a hidden file beside it), in place in a folder that the user
// may not write (the copy of the old content in the cache folder), and in
// place for a file with two names (the copy beside it).
//
// Each run is a program of its own: this test started again as the window
// that saves and ends (child_main()). Every way but SIGKILL lets the save
// finish: the file is then the new listing and nothing else is left. After
// SIGKILL the file is old or new, or, rewritten in place, part new with the
// old content in its copy; the next save then leaves nothing but a copy
// that its message names.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/window.h"
#include "qt/form1.h"
#include "qt/program_end.h"
#include "save/save_file.h"
#include "tests/qt/scripted_services.h"
#include "tests/qt/test_files.h"
#include "tests/slow_disk.h"
#include "tests/unprivileged.h"

namespace {

constexpr int skip_status = 77;
constexpr auto slow_call = std::chrono::milliseconds(6);

// The listing in the window: lines of ASCII, as a listing is.
QString listing_text(int size) {
    QString text;
    text.reserve(size);
    for (int line = 0; text.size() < size; ++line) {
        text += QString(78, QChar('a' + line % 26)) + QStringLiteral("\r\n");
    }
    text.truncate(size);
    return text;
}

// The window that saves and ends: this program, started as
//   --save-and-end KIND ENDING AT FOLDER TARGET SIZE [DISPLAY_PID]
// It saves a listing of SIZE characters to TARGET (the question answered
// with はい) on a slow disk for FOLDER, and ends the way ENDING says as the
// save makes its AT-th slowed call, or after the save when it makes fewer.
// It prints the message boxes it showed and how many of the save's calls were
// slowed.
int child_main(int argc, char** argv) {
    const std::string kind = argv[2];
    const std::string ending = argv[3];
    const int at = std::atoi(argv[4]);
    const std::string folder = argv[5];
    const QString target = QString::fromLocal8Bit(argv[6]);
    const int size = std::atoi(argv[7]);
    const pid_t display = argc > 8 ? std::atoi(argv[8]) : 0;
    // As plim's main() does: a write to a display that has gone is an error
    // that Qt reports, not a SIGPIPE that ends the program on the spot.
    save::ignore_write_signals();

    if (kind == "read-only-folder" && ::geteuid() == 0) {
        // For good: root would write to any folder.
        const auto user = unprivileged::user_for_root();
        if (!user || ::setgroups(0, nullptr) != 0 || ::setresgid(user->gid, user->gid, user->gid) ||
            ::setresuid(user->uid, user->uid, user->uid) != 0) {
            std::fprintf(stderr, "skip: cannot act as the user nobody\n");
            return skip_status;
        }
    }
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        return 3;
    }
    int signal = 0;
    for (const auto& [name, number] : {std::pair{"sigterm", SIGTERM},
                                       {"sighup", SIGHUP},
                                       {"sigint", SIGINT},
                                       {"sigkill", SIGKILL}}) {
        if (ending == name) {
            signal = number;
        }
    }
    // Only the save's calls count: before it, the program's start may write
    // under the folder too (fontconfig fills its cache in XDG_CACHE_HOME
    // when the system's is older than a font folder).
    static std::atomic<bool> saving{false};
    static std::atomic<int> slowed{0};
    // The disk's thread ends the program itself where a signal or the
    // display does it; the window's own ways are the window's thread's.
    const std::string why = SlowDisk::start(folder, slow_call, kind == "no-unnamed-file", [=](int) {
        if (!saving) {
            return;
        }
        const int count = slowed++;
        if (count != at) {
            return;
        }
        if (signal != 0) {
            ::kill(::getpid(), signal);
        } else if (display != 0) {
            ::kill(display, SIGKILL);
        } else {
            (void)!::write(wake[1], "x", 1);
        }
    });
    if (!why.empty()) {
        std::fprintf(stderr, "skip: %s\n", why.c_str());
        return skip_status;
    }

    QApplication app(argc, argv);
    ScriptedServices services;
    services.dialog_answers << target;
    services.message_answers.push_back(plim::mb::yes);
    plim::Form1 form(services);
    plim::ProgramEnd end(form.commands);
    form.show();
    form.Text1->setText(QStringLiteral("listed.bin"));
    form.Text2->setText(listing_text(size));

    QSocketNotifier woken(wake[0], QSocketNotifier::Read);
    QObject::connect(&woken, &QSocketNotifier::activated, [&] {
        woken.setEnabled(false);
        if (ending == "exit-menu") {
            form.mnu_file_exit->trigger();
        } else if (ending == "exit-button") {
            QTest::mouseClick(form.Command3, Qt::LeftButton);
        } else if (ending == "alt-x") {
            QApplication::setActiveWindow(&form);
            QTest::keyClick(&form, Qt::Key_X, Qt::AltModifier);
        } else if (ending == "close-box") {
            form.close();
        }
    });
    // Once the save has ended without the ending (it came to fewer calls):
    // 終了.
    QTimer after_save;
    QObject::connect(&after_save, &QTimer::timeout, [&] {
        if (!form.commands.busy()) {
            form.mnu_file_exit->trigger();
        }
    });
    QTimer::singleShot(0, [&] {
        saving = true;
        form.mnu_file_save->trigger();
        after_save.start(10);
    });
    const int status = QApplication::exec();
    end.finish();
    for (const ShownMessage& message : services.messages) {
        std::printf("box: %s\n", QString(message.prompt)
                                     .replace(QLatin1Char('\n'), QLatin1Char('|'))
                                     .toUtf8()
                                     .constData());
    }
    std::printf("slowed: %d\n", slowed.load());
    return status;
}

// What a run was given and what came of it.
struct Run {
    Run(QString kind_, QString ending_) : kind(std::move(kind_)), ending(std::move(ending_)) {}
    QString kind, ending;
    int at = -1;
    std::unique_ptr<TempFolder> dir;
    std::unique_ptr<QProcess> display;  // the X server, for the display's death
    std::unique_ptr<QProcess> child;
    QByteArray out, err;

    QString folder() const { return dir->path() + QStringLiteral("/folder"); }
    QString target() const { return folder() + QStringLiteral("/listing.PLM"); }
    QString cache() const { return dir->path() + QStringLiteral("/cache/plim"); }
};

QStringList hidden_names(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

}  // namespace

class ExitDuringSaveTest : public QObject {
    Q_OBJECT

    const QByteArray old_content = listing_text(1024 * 1024 + 5).toUtf8();
    const int listing_size = 2 * 1024 * 1024;
    const QByteArray new_content = listing_text(listing_size).toUtf8() + "\r\n";
    std::mt19937 random{[] {
        const char* seed = std::getenv("PLIM_TEST_SEED");
        return seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10))
                    : static_cast<unsigned>(std::random_device{}());
    }()};

    // A folder of the kind's, with the old file where there is one.
    std::unique_ptr<TempFolder> prepare(const QString& kind) {
        auto dir = std::make_unique<TempFolder>();
        const QString folder = dir->path() + QStringLiteral("/folder");
        QDir().mkpath(folder);
        QDir().mkpath(dir->path() + QStringLiteral("/cache"));
        const QString target = folder + QStringLiteral("/listing.PLM");
        if (kind != QLatin1String("new-file")) {
            write_file(target, old_content);
        }
        if (kind == QLatin1String("two-names")) {
            (void)!::link(QFile::encodeName(target).constData(),
                          QFile::encodeName(folder + QStringLiteral("/second.PLM")).constData());
        }
        if (kind == QLatin1String("read-only-folder")) {
            const std::string path = QFile::encodeName(dir->path()).toStdString();
            if (const std::string why = unprivileged::give_folder(path); !why.empty()) {
                return nullptr;
            }
            ::chmod(QFile::encodeName(folder).constData(), 0500);
        }
        return dir;
    }

    // Starts this program as the window that saves and ends.
    void start(Run& run) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CACHE_HOME"), run.dir->path() + QStringLiteral("/cache"));
        env.insert(QStringLiteral("HOME"), run.dir->path());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // Offscreen without the suite's screen file: the window that saves in
        // place acts as the user nobody, who may not reach the build folder.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The child's end is no place for a leak check (its threads are
        // still at work by design); and libxkbcommon-x11 reads past the end
        // of the X server's answer with strndup() when Qt starts on X11.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("detect_leaks=0:intercept_strndup=0"));
        QStringList args = {QStringLiteral("--save-and-end"), run.kind,        run.ending,
                            QString::number(run.at),          run.dir->path(), run.target(),
                            QString::number(listing_size)};
        if (run.display) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), run.display->property("display").toString());
            args << QString::number(run.display->processId());
        }
        run.child = std::make_unique<QProcess>();
        run.child->setProcessEnvironment(env);
        run.child->start(QCoreApplication::applicationFilePath(), args);
    }

    // Waits for the run's program; false when it could not run here.
    bool wait(Run& run) {
        if (!run.child->waitForFinished(60000)) {
            run.child->kill();
            run.child->waitForFinished();
        }
        run.out = run.child->readAllStandardOutput();
        run.err = run.child->readAllStandardError();
        if (run.display) {
            run.display->kill();
            run.display->waitForFinished();
            // A server killed leaves its lock file and socket behind.
            const QString number = run.display->property("display").toString().mid(1);
            QFile::remove(QStringLiteral("/tmp/.X%1-lock").arg(number));
            QFile::remove(QStringLiteral("/tmp/.X11-unix/X%1").arg(number));
        }
        return !(run.child->exitStatus() == QProcess::NormalExit &&
                 run.child->exitCode() == skip_status);
    }

    // An X server of its own, on a display that nothing else uses. The server
    // picks the number itself (-displayfd) and tells it once it listens:
    // where the folder of sockets is shared with another system (a container
    // or a chroot given the host's /tmp/.X11-unix), a number whose lock file
    // cannot be seen here may still be another server's.
    std::unique_ptr<QProcess> x_server() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            return nullptr;
        }
        auto server = std::make_unique<QProcess>();
        server->setProcessChannelMode(QProcess::SeparateChannels);
        server->setStandardErrorFile(QProcess::nullDevice());
        server->start(
            xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("1280x1024x24")});
        QByteArray told;
        while (!told.contains('\n') && server->waitForReadyRead(5000)) {
            told += server->readAllStandardOutput();
        }
        bool number = false;
        const int display = told.trimmed().toInt(&number);
        if (!number) {
            server->kill();
            server->waitForFinished();
            return nullptr;
        }
        server->setProperty("display", QStringLiteral(":%1").arg(display));
        return server;
    }

    // The message boxes that a run showed.
    static QStringList boxes(const Run& run) {
        QStringList shown;
        for (const QByteArray& line : run.out.split('\n')) {
            if (line.startsWith("box: ")) {
                shown << QString::fromUtf8(line.mid(5));
            }
        }
        return shown;
    }

    // What a save left beside the file, in its folder or the cache folder,
    // but copies that `named` names; empty when nothing.
    static QString left_over(const Run& run, const QStringList& named, const QString& what) {
        QStringList expected = {QStringLiteral("listing.PLM")};
        if (run.kind == QLatin1String("two-names")) {
            expected << QStringLiteral("second.PLM");
        }
        QStringList left;
        for (const QString& name : hidden_names(run.folder())) {
            if (!expected.contains(name)) {
                left << run.folder() + QLatin1Char('/') + name;
            }
        }
        for (const QString& name : hidden_names(run.cache())) {
            left << run.cache() + QLatin1Char('/') + name;
        }
        QStringList unnamed;
        for (const QString& path : left) {
            if (!named.join(QLatin1Char('|')).contains(path)) {
                unnamed << path;
            }
        }
        return unnamed.isEmpty()
                   ? QString()
                   : what + QStringLiteral(": left ") + unnamed.join(QStringLiteral(", "));
    }

  private slots:
    void everyWayOfEndingEveryKindOfSave() {
        const QStringList kinds = {QStringLiteral("new-file"), QStringLiteral("replace"),
                                   QStringLiteral("no-unnamed-file"),
                                   QStringLiteral("read-only-folder"), QStringLiteral("two-names")};
        QStringList endings = {QStringLiteral("exit-menu"), QStringLiteral("exit-button"),
                               QStringLiteral("alt-x"),     QStringLiteral("close-box"),
                               QStringLiteral("sigterm"),   QStringLiteral("sighup"),
                               QStringLiteral("sigint"),    QStringLiteral("sigkill")};
        const bool has_x = QStandardPaths::findExecutable(QStringLiteral("Xvfb")).size() > 0;
        if (has_x) {
            endings << QStringLiteral("display");
        }
        const unsigned seed = random();
        random.seed(seed);
        qInfo("seed %u (PLIM_TEST_SEED)", seed);

        // How many calls each kind of save makes on the slow disk.
        QMap<QString, int> calls;
        {
            std::vector<Run> runs;
            for (const QString& kind : kinds) {
                Run run(kind, QStringLiteral("none"));
                run.dir = prepare(kind);
                if (!run.dir) {
                    QSKIP("no unprivileged user to save in place as");
                }
                start(run);
                runs.push_back(std::move(run));
            }
            for (Run& run : runs) {
                if (!wait(run)) {
                    QSKIP(run.err.trimmed().constData());
                }
                ::chmod(QFile::encodeName(run.folder()).constData(), 0700);
                const QByteArray saved = read_file(run.target());
                QVERIFY2(saved == new_content,
                         qPrintable(QStringLiteral("%1: %2 bytes saved of %3; %4")
                                        .arg(run.kind)
                                        .arg(saved.size())
                                        .arg(new_content.size())
                                        .arg(QString::fromLocal8Bit(run.out + run.err))));
                const int at = run.out.lastIndexOf("slowed: ");
                calls[run.kind] = run.out.mid(at + 8).trimmed().toInt();
                QVERIFY2(calls[run.kind] > 2, run.out.constData());
            }
        }

        std::vector<Run> runs;
        for (const QString& kind : kinds) {
            for (const QString& ending : endings) {
                Run run(kind, ending);
                run.at = std::uniform_int_distribution<int>(0, calls[kind] - 1)(random);
                run.dir = prepare(kind);
                if (ending == QLatin1String("display")) {
                    run.display = x_server();
                    QVERIFY2(run.display, "the X server did not start");
                }
                runs.push_back(std::move(run));
            }
        }
        // A few at a time.
        for (std::size_t first = 0; first < runs.size(); first += 4) {
            const std::size_t last = std::min(runs.size(), first + 4);
            for (std::size_t i = first; i < last; ++i) {
                start(runs[i]);
            }
            for (std::size_t i = first; i < last; ++i) {
                QVERIFY(wait(runs[i]));
            }
        }

        // Every run is checked, and every fault told.
        QStringList faults;
        for (Run& run : runs) {
            const QString what = QStringLiteral("%1 saved, %2 at call %3 of %4")
                                     .arg(run.kind, run.ending)
                                     .arg(run.at)
                                     .arg(calls[run.kind]);
            const QByteArray now = read_file(run.target());
            qInfo("%s: %s, status %d", qPrintable(what),
                  now == new_content   ? "new"
                  : now == old_content ? "old"
                                       : "neither",
                  run.child->exitCode());
            if (run.ending != QLatin1String("sigkill")) {
                // The save was finished: the file is new, and nothing was to
                // be said.
                if (run.child->exitStatus() != QProcess::NormalExit) {
                    faults << what + QStringLiteral(": crashed: ") + run.err;
                } else if (now != new_content) {
                    faults << what + QStringLiteral(": %1 bytes, not the new listing%2")
                                         .arg(now.size())
                                         .arg(now == old_content ? QStringLiteral(" (the old file)")
                                                                 : QString());
                } else if (run.err.contains("plim: ")) {
                    faults << what + QStringLiteral(": ") + run.err;
                }
                faults << left_over(run, {}, what);
                continue;
            }
            if (now != new_content &&
                !(run.kind != QLatin1String("new-file") && now == old_content) &&
                !(run.kind == QLatin1String("new-file") && now == "(unreadable)")) {
                // Part new: only a rewrite in place, with the old content in
                // its copy.
                const QString where =
                    run.kind == QLatin1String("two-names") ? run.folder() : run.cache();
                bool recoverable = false;
                for (const QString& name : hidden_names(where)) {
                    recoverable =
                        recoverable || (name.startsWith(QStringLiteral(".listing.PLM.plim-old-")) &&
                                        read_file(where + QLatin1Char('/') + name) == old_content);
                }
                if (!recoverable) {
                    faults << what + QStringLiteral(": part new, and no copy of the old content");
                }
            }
            // The next save, left to finish, leaves nothing but a copy that
            // its message names.
            Run next(run.kind, QStringLiteral("none"));
            next.dir = std::move(run.dir);
            start(next);
            QVERIFY(wait(next));
            if (read_file(next.target()) != new_content) {
                faults << what + QStringLiteral(", then saved again: not the new listing");
            }
            faults << left_over(next, boxes(next), what + QStringLiteral(", then saved again"));
            run.dir = std::move(next.dir);
        }
        faults.removeAll(QString());
        for (const QString& fault : faults) {
            qWarning("%s", qPrintable(fault));
        }
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QStringLiteral("%1 of %2 runs:\n").arg(faults.size()).arg(runs.size()) +
                            faults.join(QLatin1Char('\n'))));
        for (Run& run : runs) {
            ::chmod(QFile::encodeName(run.folder()).constData(), 0700);  // to be removed
        }
    }
};

int main(int argc, char** argv) {
    if (argc >= 8 && std::strcmp(argv[1], "--save-and-end") == 0) {
        return child_main(argc, argv);
    }
    QApplication app(argc, argv);
    ExitDuringSaveTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "exit_during_save_test.moc"
