// The command line: --help, --help-all and --version without a display;
// otherwise, without one, a word and status 1; misuse, Qt's own options, and
// a file named byte for byte, one whose name is not UTF-8 included, listed
// as if typed in and displayed.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "qt/command_line.h"
#include "qt/form1.h"
#include "qt/path_text.h"
#include "tests/locales.h"
#include "tests/qt/scripted_services.h"
#include "tests/qt/test_files.h"
#include "tests/qt/window_fixture.h"

using plim::Form1;

namespace {

// This program is started as plim would be, with Qt's options and a file
// (main() below); what QApplication leaves of argv is kept here.
const QByteArray started_file = "/no such folder/\xff\xfe-\xe5\x90\x8d.bin";
std::vector<char*> left_by_qt;

plim::CommandLine read(QByteArrayList args) {
    args.prepend("plim");
    std::vector<char*> argv;
    for (QByteArray& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return plim::read_command_line(static_cast<int>(args.size()), argv.data());
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

    // The environment that plim runs in: this one's, without any display,
    // and with its messages in English (LC_ALL=C) unless `locale` is given,
    // which LANG alone then names.
    static QProcessEnvironment plim_environment(const TestLocale* locale = nullptr) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                 "LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG", "LOCPATH"}) {
            env.remove(QString::fromLatin1(name));
        }
        if (locale == nullptr) {
            env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
            return env;
        }
        env.insert(QStringLiteral("LANG"), QString::fromStdString(locale->name));
        if (!locale->locpath.empty()) {
            env.insert(QStringLiteral("LOCPATH"), QString::fromStdString(locale->locpath));
        }
        return env;
    }

    // Runs the real plim with no display at all, on the platform that
    // QT_QPA_PLATFORM names if `platform` is given.
    static void run_plim(QProcess& plim, const QStringList& args, const QString& platform = {},
                         QProcessEnvironment env = plim_environment()) {
        if (!platform.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        }
        plim.setProcessEnvironment(env);
        plim.start(QStringLiteral(PLIM_PATH), args);
        QVERIFY(plim.waitForFinished(60000));
    }

  private slots:
    void qtTakesItsOwnOptionsOut() {
        QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
        const plim::CommandLine line =
            plim::read_command_line(static_cast<int>(left_by_qt.size()), left_by_qt.data());
        QVERIFY(!line.exit_status);
        QCOMPARE(line.file, std::optional<QString>(plim::path_text(started_file)));
    }

    void reading_data() {
        QTest::addColumn<QByteArrayList>("args");
        QTest::addColumn<QString>("file");  // null: none
        QTest::addColumn<int>("status");    // -1: none

        QTest::newRow("nothing") << QByteArrayList{} << QString() << -1;
        QTest::newRow("a file") << QByteArrayList{"a.bin"} << QStringLiteral("a.bin") << -1;
        QTest::newRow("a name that is not UTF-8")
            << QByteArrayList{"\xff\x80.bin"} << plim::path_text("\xff\x80.bin") << -1;
        QTest::newRow("a name that starts with a dash")
            << QByteArrayList{"--", "-x.bin"} << QStringLiteral("-x.bin") << -1;
        QTest::newRow("an empty name") << QByteArrayList{""} << QStringLiteral("") << -1;
        QTest::newRow("two files") << QByteArrayList{"a", "b"} << QString() << 2;
        QTest::newRow("an unknown option") << QByteArrayList{"--bogus", "a"} << QString() << 2;
    }
    void reading() {
        QFETCH(QByteArrayList, args);
        QFETCH(QString, file);
        QFETCH(int, status);
        const plim::CommandLine line = read(args);
        QCOMPARE(line.exit_status.value_or(-1), status);
        QCOMPARE(line.file.has_value(), !file.isNull());
        if (line.file) {
            QCOMPARE(*line.file, file);
        }
    }

    void theFileIsListedAsIfTypedAndDisplayed() {
        const TempFolder dir;
        QVERIFY(dir.isValid());
        const QByteArray path = dir.file_bytes("\xff\xfe-\xe5\x90\x8d.bin");
        write_raw(path, "Hello, world!");

        const plim::CommandLine line = read({path});
        QVERIFY(line.file);
        ScriptedServices services;
        Form1 form(services, nullptr, waiting_options());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.display_file(*line.file);
        const QString shown = plim::path_text(path);
        QCOMPARE(form.Text1->Text(), shown);
        QVERIFY(form.Text2->Text().startsWith(QStringLiteral("File name=") + shown +
                                              QStringLiteral("\r\n\r\n       | 00 01")));
        QVERIFY(form.Text2->Text().contains(QStringLiteral("| Hello, world!    |")));
        QCOMPARE(form.commands.file_pos, 14);
        QCOMPARE(form.Caption(), shown + QStringLiteral("  13 / 13 Bytes - PLIM"));
        QVERIFY(services.messages.isEmpty());
        QCOMPARE(services.beeps, 0);
    }

    void aMissingFileGivesTheDisplayFailureAndTheWindowStays() {
        ScriptedServices services;
        Form1 form(services, nullptr, waiting_options());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.display_file(plim::path_text(started_file));
        QCOMPARE(services.messages.size(), 1);
        QVERIFY(services.messages[0].prompt.contains(plim::path_text(started_file)));
        QCOMPARE(form.Text1->Text(), plim::path_text(started_file));
        QVERIFY(form.isVisible());
    }

    void helpAndVersionNeedNoDisplay_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("output");  // how standard output starts
        QTest::addColumn<QString>("part");    // and a part of it
        const QString usage = QStringLiteral("Usage: %1 [options] [file]\n").arg(PLIM_PATH);
        const QString version = QStringLiteral("Plim " PLIM_VERSION "\n");
        QTest::newRow("--help") << QStringLiteral("--help") << usage
                                << QStringLiteral("\n  --help-all ");
        QTest::newRow("-h") << QStringLiteral("-h") << usage << QStringLiteral("\n  --help-all ");
        // With Qt's own options.
        QTest::newRow("--help-all") << QStringLiteral("--help-all") << usage
                                    << QStringLiteral("\n  --platform <platformName[:options]> ");
        QTest::newRow("--version") << QStringLiteral("--version") << version << version;
        QTest::newRow("-V") << QStringLiteral("-V") << version << version;
    }
    void helpAndVersionNeedNoDisplay() {
        QFETCH(QString, option);
        QFETCH(QString, output);
        QFETCH(QString, part);
        QProcess plim;
        run_plim(plim, {option});
        QCOMPARE(plim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(plim.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(plim.readAllStandardOutput());
        QVERIFY2(out.startsWith(output), plim.readAllStandardError().constData());
        QVERIFY2(out.contains(part), qPrintable(out));
    }

    void lacksDisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("environment");  // NAME=value
        QTest::addColumn<bool>("lacks");

        QTest::newRow("nothing") << QStringList{} << QStringList{} << true;
        QTest::newRow("a file") << QStringList{"a.bin"} << QStringList{} << true;
        QTest::newRow("DISPLAY") << QStringList{} << QStringList{"DISPLAY=:0"} << false;
        QTest::newRow("an empty DISPLAY") << QStringList{} << QStringList{"DISPLAY="} << true;
        QTest::newRow("WAYLAND_DISPLAY")
            << QStringList{} << QStringList{"WAYLAND_DISPLAY=wayland-0"} << false;
        QTest::newRow("WAYLAND_SOCKET")
            << QStringList{} << QStringList{"WAYLAND_SOCKET=3"} << false;
        QTest::newRow("-display") << QStringList{"-display", ":1", "a.bin"} << QStringList{}
                                  << false;
        QTest::newRow("-platform offscreen")
            << QStringList{"-platform", "offscreen", "a.bin"} << QStringList{} << false;
        QTest::newRow("--platform offscreen")
            << QStringList{"--platform", "offscreen"} << QStringList{} << false;
        QTest::newRow("-platform with options")
            << QStringList{"-platform", "vnc:size=800x600"} << QStringList{} << false;
        QTest::newRow("-platform xcb") << QStringList{"-platform", "xcb"} << QStringList{} << true;
        QTest::newRow("-platform wayland-egl")
            << QStringList{"-platform", "wayland-egl"} << QStringList{} << true;
        QTest::newRow("QT_QPA_PLATFORM=offscreen")
            << QStringList{} << QStringList{"QT_QPA_PLATFORM=offscreen"} << false;
        QTest::newRow("QT_QPA_PLATFORM=wayland;xcb")
            << QStringList{} << QStringList{"QT_QPA_PLATFORM=wayland;xcb"} << true;
        QTest::newRow("QT_QPA_PLATFORM=wayland;offscreen")
            << QStringList{} << QStringList{"QT_QPA_PLATFORM=wayland;offscreen"} << false;
        QTest::newRow("-platform before QT_QPA_PLATFORM")
            << QStringList{"-platform", "xcb"} << QStringList{"QT_QPA_PLATFORM=offscreen"} << true;
        QTest::newRow("-platform offscreen before QT_QPA_PLATFORM=xcb")
            << QStringList{"-platform", "offscreen"} << QStringList{"QT_QPA_PLATFORM=xcb"} << false;
        QTest::newRow("-platform without its name")
            << QStringList{"-platform"} << QStringList{} << true;
    }
    void lacksDisplay() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, environment);
        QFETCH(bool, lacks);
        args.prepend(QStringLiteral("plim"));
        QProcessEnvironment env;
        for (const QString& variable : environment) {
            env.insert(variable.section(QLatin1Char('='), 0, 0),
                       variable.section(QLatin1Char('='), 1));
        }
        QCOMPARE(plim::lacks_display(args, env), lacks);
    }

    // Without a display plim says why and ends, rather than Qt aborting it.
    void noDisplayIsSaidAndGivesStatus1_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no file") << QStringList{};
        QTest::newRow("a file") << QStringList{QStringLiteral(PLIM_PATH)};
    }
    void noDisplayIsSaidAndGivesStatus1() {
        QFETCH(QStringList, args);
        QProcess plim;
        run_plim(plim, args);
        QCOMPARE(plim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(plim.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(plim.readAllStandardError());
        for (const char* part : {"plim: needs a graphical display", "DISPLAY (X11)",
                                 "WAYLAND_DISPLAY\n(Wayland)", "xvfb-run plim"}) {
            QVERIFY2(err.contains(QString::fromLatin1(part)), qPrintable(err));
        }
        QCOMPARE(plim.readAllStandardOutput(), QByteArray());
    }

    // A display that is named but does not answer (one left from an ended
    // session): plim says which, and ends with status 1 rather than abort.
    void unreachableDisplayIsSaidAndGivesStatus1_data() {
        QTest::addColumn<QStringList>("environment");  // NAME=value
        QTest::addColumn<QString>("named");
        // An X display number that nothing serves.
        int number = 90;
        while (number < 200 && QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) {
            ++number;
        }
        const QString display = QStringLiteral(":%1").arg(number);
        QTest::newRow("X11") << QStringList{QStringLiteral("DISPLAY=") + display}
                             << QStringLiteral("DISPLAY=%1 (X11)").arg(display);
        QTest::newRow("Wayland") << QStringList{"QT_QPA_PLATFORM=wayland",
                                                "WAYLAND_DISPLAY=plim-test-gone"}
                                 << QStringLiteral("WAYLAND_DISPLAY=plim-test-gone (Wayland)");
        QTest::newRow("Wayland, then X11")
            << QStringList{"QT_QPA_PLATFORM=wayland;xcb", "WAYLAND_DISPLAY=plim-test-gone",
                           QStringLiteral("DISPLAY=") + display}
            << QStringLiteral("DISPLAY=%1 (X11), WAYLAND_DISPLAY=plim-test-gone (Wayland)")
                   .arg(display);
    }
    void unreachableDisplayIsSaidAndGivesStatus1() {
        QFETCH(QStringList, environment);
        QFETCH(QString, named);
        QTemporaryDir runtime;  // where a Wayland display's socket would be
        QProcessEnvironment env = plim_environment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        for (const QString& variable : environment) {
            env.insert(variable.section(QLatin1Char('='), 0, 0),
                       variable.section(QLatin1Char('='), 1));
        }
        QProcess plim;
        plim.setProcessEnvironment(env);
        plim.start(QStringLiteral(PLIM_PATH), {QStringLiteral(PLIM_PATH)});
        QVERIFY(plim.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(plim.readAllStandardError());
        if (err.contains(QStringLiteral("Could not find the Qt platform plugin"))) {
            QSKIP("Qt's Wayland platform plugin (qt6-wayland) is not installed");
        }
        QCOMPARE(plim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(plim.exitCode(), 1);
        QVERIFY2(err.contains(QStringLiteral("plim: the graphical display could not be reached: ") +
                              named + QStringLiteral(".\n")),
                 qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("Reinstalling")), qPrintable(err));
        QCOMPARE(plim.readAllStandardOutput(), QByteArray());
    }

    // Without a font that has Japanese characters, the window's captions
    // are boxes: plim says so, once, with the package that brings one.
    void noJapaneseFontIsSaid() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("fonts")));
        QFile config(dir.filePath(QStringLiteral("fonts.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(
            QStringLiteral("<?xml version=\"1.0\"?><fontconfig><dir>%1</dir>"
                           "<cachedir>%2</cachedir></fontconfig>")
                .arg(dir.filePath(QStringLiteral("fonts")), dir.filePath(QStringLiteral("cache")))
                .toUtf8());
        config.close();
        // Under a Japanese locale, the word in Japanese and then in English,
        // which a terminal drawn with the same fonts can show.
        const TestLocale japanese = test_locale("ja_JP.UTF-8");
        const struct {
            bool fonts;
            const TestLocale* locale;
        } cases[] = {{false, nullptr}, {true, nullptr}, {false, &japanese}};
        for (const auto& c : cases) {
            if (c.locale != nullptr && !c.locale->missing.empty()) {
                QSKIP(qPrintable(QStringLiteral("no ja_JP.UTF-8: ") +
                                 QString::fromStdString(c.locale->missing)));
            }
            QProcessEnvironment env = plim_environment(c.locale);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            if (!c.fonts) {
                env.insert(QStringLiteral("FONTCONFIG_FILE"), config.fileName());
            }
            QProcess plim;
            plim.setProcessEnvironment(env);
            plim.start(QStringLiteral(PLIM_PATH), {});
            QVERIFY(plim.waitForStarted());
            // The word comes before the window opens; the window stays.
            QTest::qWait(1500);
            QCOMPARE(plim.state(), QProcess::Running);
            plim.kill();
            plim.waitForFinished();
            const QString err = QString::fromUtf8(plim.readAllStandardError());
            const QString word = QStringLiteral("plim: no installed font has Japanese characters");
            QCOMPARE(err.count(word), c.fonts ? 0 : 1);
            if (!c.fonts) {
                QVERIFY2(err.contains(QStringLiteral("sudo apt install fonts-ipafont-gothic\n")),
                         qPrintable(err));
            }
            if (c.locale != nullptr) {
                const qsizetype said = err.indexOf(QStringLiteral(
                    "plim: 日本語の文字を持つフォントがインストールされていないため"));
                QVERIFY2(said >= 0 && said < err.indexOf(word), qPrintable(err));
            }
        }
    }

    // Under a Japanese locale plim's words are Japanese, and so are Qt's
    // own (its parser's, from Qt's translations); under another, English.
    void languages_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("display");  // DISPLAY, if any
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("parts");  // of standard error, or of the help's output
        const QString usage = QStringLiteral("Usage: %1 [options] [file]\n").arg(PLIM_PATH);
        const QString japanese_usage =
            QStringLiteral("使い方: %1 [オプション] [ファイル]\n").arg(PLIM_PATH);
        // An X display number that nothing serves.
        int number = 90;
        while (number < 200 && QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) {
            ++number;
        }
        const QString display = QStringLiteral(":%1").arg(number);
        const QString ja = QStringLiteral("ja_JP.UTF-8");
        const QString en = QStringLiteral("en_US.UTF-8");

        QTest::newRow("ja, --help")
            << ja << QStringList{"--help"} << QString() << 0
            << QStringList{japanese_usage,
                           "\nPlim はファイルを 1 ページ 256 バイトずつ 16 進数で一覧にするウィン"
                           "ドウです。\n",
                           "  -h, --help     この説明を表示します。\n",
                           "  --help-all     Qt 自身のオプションも含めて、この説明を表示します。\n",
                           "  -V, --version  バージョンを表示します。\n",
                           "ウィンドウが開くとすぐに表示するファイル。\n"};
        QTest::newRow("ja, --help-all")
            << ja << QStringList{"--help-all"} << QString() << 0
            << QStringList{japanese_usage, "  --platform <platformName[:options]> "};
        QTest::newRow("ja, two files")
            << ja << QStringList{"a", "b"} << QString() << 2
            << QStringList{"plim: 一度に表示できるファイルは一つだけです。\n\n" + japanese_usage};
        QTest::newRow("ja, an unknown option")
            << ja << QStringList{"--bogus"} << QString() << 2
            << QStringList{"plim: 'bogus' は未知のオプションです。\n\n" + japanese_usage};
        QTest::newRow("ja, no display")
            << ja << QStringList{} << QString() << 1
            << QStringList{
                   "plim: グラフィカル ディスプレイが必要ですが、DISPLAY（X11）も "
                   "WAYLAND_DISPLAY\n（Wayland）も設定されていません。",
                   "\nxvfb-run plim [ファイル]\n"};
        QTest::newRow("ja, a display that does not answer")
            << ja << QStringList{} << display << 1
            << QStringList{QStringLiteral("plim: グラフィカル ディスプレイに接続できません: "
                                          "DISPLAY=%1 (X11)。\n")
                               .arg(display)};
        QTest::newRow("en, --help") << en << QStringList{"--help"} << QString() << 0
                                    << QStringList{usage, "Displays help on commandline options."};
        QTest::newRow("en, an unknown option")
            << en << QStringList{"--bogus"} << QString() << 2
            << QStringList{"plim: Unknown option 'bogus'.\n\n" + usage};
        QTest::newRow("en, no display") << en << QStringList{} << QString() << 1
                                        << QStringList{"plim: needs a graphical display"};
    }
    void languages() {
        QFETCH(QString, locale);
        QFETCH(QStringList, args);
        QFETCH(QString, display);
        QFETCH(int, status);
        QFETCH(QStringList, parts);
        // Where en_US.UTF-8 cannot be made, LANG names it all the same: the
        // C locale's English then.
        const TestLocale made = test_locale(locale.toStdString());
        if (!made.missing.empty() && locale.startsWith(QStringLiteral("ja"))) {
            QSKIP(qPrintable(locale + QStringLiteral(": ") + QString::fromStdString(made.missing)));
        }
        const bool qt_words = args.contains(QStringLiteral("--bogus"));
        if (qt_words && locale.startsWith(QStringLiteral("ja")) &&
            !QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                           QStringLiteral("/qtbase_ja.qm"))) {
            QSKIP("Qt's Japanese translations (qt6-translations-l10n) are not installed");
        }
        QProcessEnvironment env = plim_environment(&made);
        if (!display.isEmpty()) {
            env.insert(QStringLiteral("DISPLAY"), display);
        }
        QProcess plim;
        run_plim(plim, args, {}, env);
        QCOMPARE(plim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(plim.exitCode(), status);
        const QString output = QString::fromUtf8(status == 0 ? plim.readAllStandardOutput()
                                                             : plim.readAllStandardError());
        for (const QString& part : parts) {
            QVERIFY2(output.contains(part), qPrintable(part + QStringLiteral("\n---\n") + output));
        }
        if (status == 0) {
            QVERIFY2(output.startsWith(parts.first()), qPrintable(output));
        }
    }

    void misuseGivesTheUsageAndStatus2_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM
        QTest::addColumn<QString>("message");
        // Qt's own platform options pass the display check, from either place.
        QTest::newRow("two files") << QStringList{"-platform", "offscreen", "a", "b"} << QString()
                                   << QStringLiteral("plim: only one file can be listed at a time");
        QTest::newRow("unknown option")
            << QStringList{"-platform", "offscreen", "--bogus"} << QString()
            << QStringLiteral("plim: Unknown option 'bogus'.");
        QTest::newRow("unknown option, QT_QPA_PLATFORM")
            << QStringList{"--bogus"} << QStringLiteral("offscreen")
            << QStringLiteral("plim: Unknown option 'bogus'.");
        // A wrong command line is said before any display is looked for.
        QTest::newRow("unknown option, no display")
            << QStringList{"--bogus"} << QString()
            << QStringLiteral("plim: Unknown option 'bogus'.");
        QTest::newRow("-v, no display")
            << QStringList{"-v"} << QString() << QStringLiteral("plim: Unknown option 'v'.");
        QTest::newRow("two files, no display")
            << QStringList{"a", "b"} << QString()
            << QStringLiteral("plim: only one file can be listed at a time");
        QTest::newRow("Qt's options and two files, no display")
            << QStringList{"-style", "fusion", "-reverse", "-display", ":9", "a", "b"} << QString()
            << QStringLiteral("plim: only one file can be listed at a time");
        QTest::newRow("Qt's option with its value after =, no display")
            << QStringList{"-style=fusion", "--bogus"} << QString()
            << QStringLiteral("plim: Unknown option 'bogus'.");
    }
    void misuseGivesTheUsageAndStatus2() {
        QFETCH(QStringList, args);
        QFETCH(QString, platform);
        QFETCH(QString, message);
        QProcess plim;
        run_plim(plim, args, platform);
        QCOMPARE(plim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(plim.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(plim.readAllStandardError());
        QVERIFY2(err.contains(message + QLatin1Char('\n')), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("Usage: ")), qPrintable(err));
        QCOMPARE(plim.readAllStandardOutput(), QByteArray());
    }

    // Started with its standard descriptors closed, plim holds them on
    // /dev/null before it opens anything, so that neither a file nor the
    // window system's connection takes their numbers (and Qt's warnings).
    void closedStandardDescriptorsAreHeldOnDevNull() {
        QProcess plim;
        plim.setProgram(QStringLiteral(PLIM_PATH));
        plim.setArguments(
            {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral(PLIM_PATH)});
        plim.setChildProcessModifier([] {
            for (int fd = 0; fd < 3; ++fd) {
                ::close(fd);
            }
        });
        plim.start();
        QVERIFY(plim.waitForStarted());
        const QString fds = QStringLiteral("/proc/%1/fd/").arg(plim.processId());
        // Once plim has all three, whoever opened them.
        QStringList held;
        QElapsedTimer waited;
        waited.start();
        while (held.size() < 3 && waited.elapsed() < 30000) {
            held.clear();
            for (int fd = 0; fd < 3; ++fd) {
                const QString target = QFile::symLinkTarget(fds + QString::number(fd));
                if (!target.isEmpty()) {
                    held.append(target);
                }
            }
            QTest::qWait(10);
        }
        plim.kill();
        plim.waitForFinished();
        QCOMPARE(held, QStringList(3, QStringLiteral("/dev/null")));
    }
};

int main(int argc, char** argv) {
    QByteArrayList started = {argv[0], "-platform", "offscreen", "-style", "fusion", started_file};
    for (QByteArray& a : started) {
        left_by_qt.push_back(a.data());
    }
    int app_argc = static_cast<int>(left_by_qt.size());
    left_by_qt.push_back(nullptr);
    QApplication app(app_argc, left_by_qt.data());
    left_by_qt.resize(static_cast<std::size_t>(app_argc));
    CommandLineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "command_line_test.moc"
