#include "qt/command_line.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "qt/path_text.h"

namespace plim {
namespace {

// argv as text that keeps every byte.
QStringList arguments(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i) {
        list << path_text(argv[i]);
    }
    return list;
}

void set_up(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Plim lists a file in hexadecimal, 256 bytes a page, in a window."));
    // "-reverse" and "-stylesheet", Qt's own, must not read as -V and -h.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    // -V, as plim-dump and most command-line programs have it (Qt's own
    // version option is -v).
    parser.addOption(QCommandLineOption({QStringLiteral("V"), QStringLiteral("version")},
                                        QStringLiteral("Displays version information.")));
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("The file to list as soon as the window opens."),
                                 QStringLiteral("[file]"));
}

// The options that every Qt program takes, which QApplication takes out of
// the command line: those that need a value, and those that do not (the
// list of Qt's documentation for QGuiApplication and QApplication).
void add_qt_options(QCommandLineParser& parser) {
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
          "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display", "geometry",
          "style", "stylesheet", "dialogs", "fontengine"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

void usage_error(const QCommandLineParser& parser, const QString& what) {
    const QString text =
        QStringLiteral("plim: ") + what + QStringLiteral("\n\n") + parser.helpText();
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

// What is amiss in a command line that has been read: more than one file.
std::optional<QString> misuse(const QCommandLineParser& parser) {
    if (parser.positionalArguments().size() > 1) {
        return QStringLiteral("only one file can be listed at a time");
    }
    return std::nullopt;
}

}  // namespace

void answer_before_window(int argc, char** argv) {
    QCommandLineParser parser;
    set_up(parser);
    add_qt_options(parser);
    // A command line that cannot be used is said at once, before anything
    // is asked of the window system.
    if (!parser.parse(arguments(argc, argv))) {
        usage_error(parser, parser.errorText());
        std::exit(2);
    }
    if (parser.isSet(QStringLiteral("version"))) {
        parser.showVersion();
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // The usage line names the program as it was started.
        int core_argc = 1;
        std::vector<char*> core_argv{argv[0], nullptr};
        QCoreApplication core(core_argc, core_argv.data());
        parser.showHelp(0);
    }
    if (parser.isSet(QStringLiteral("help-all"))) {
        // Qt lists the options of the application object that exists: a
        // QApplication's, on the minimal platform, which needs no display.
        char platform_option[] = "-platform";
        char platform[] = "minimal";
        int gui_argc = 3;
        std::vector<char*> gui_argv{argv[0], platform_option, platform, nullptr};
        QApplication gui(gui_argc, gui_argv.data());
        parser.process({QCoreApplication::arguments().first(), QStringLiteral("--help-all")});
    }
    if (const auto what = misuse(parser)) {
        usage_error(parser, *what);
        std::exit(2);
    }
}

bool lacks_display(const QStringList& arguments, const QProcessEnvironment& environment) {
    // Read as QGuiApplication reads them: --name as -name, and no end of
    // the options.
    QString platforms = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    bool display_option = false;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        QString option = arguments[i];
        if (option.startsWith(QStringLiteral("--"))) {
            option.remove(0, 1);
        }
        if (option == QStringLiteral("-platform")) {
            platforms = arguments[++i];
        } else if (option == QStringLiteral("-display")) {
            display_option = true;
            ++i;
        }
    }
    // Each platform that Qt tries in turn, without its options ("name:options").
    for (const QString& platform : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = platform.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name != QStringLiteral("xcb") && !name.startsWith(QStringLiteral("wayland"))) {
            return false;
        }
    }
    if (display_option) {
        return false;
    }
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}) {
        if (!environment.value(QString::fromLatin1(name)).isEmpty()) {
            return false;
        }
    }
    return true;
}

void require_display(int argc, char** argv) {
    if (!lacks_display(arguments(argc, argv), QProcessEnvironment::systemEnvironment())) {
        return;
    }
    std::fputs(
        "plim: needs a graphical display, and neither DISPLAY (X11) nor WAYLAND_DISPLAY\n"
        "(Wayland) is set. Start it in a desktop session, or, to run it without seeing\n"
        "the window, on a virtual X11 display: xvfb-run plim [file]\n",
        stderr);
    std::exit(1);
}

CommandLine read_command_line(int argc, char** argv) {
    QCommandLineParser parser;
    set_up(parser);
    const QStringList args = arguments(argc, argv);
    CommandLine result;
    if (!parser.parse(args)) {
        usage_error(parser, parser.errorText());
        result.exit_status = 2;
        return result;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")) ||
        parser.isSet(QStringLiteral("version"))) {
        parser.process(args);  // prints, Qt's own options included, and ends the program
    }
    if (const auto what = misuse(parser)) {
        usage_error(parser, *what);
        result.exit_status = 2;
        return result;
    }
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty()) {
        result.file = files.first();
    }
    return result;
}

}  // namespace plim
