#include "qt/command_line.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "qt/path_text.h"
#include "system/translation.h"

namespace plim {
namespace {

// A message of plim's, translated (start_translation() gives them in UTF-8).
QString qtext(const char* translated) {
    return QString::fromUtf8(translated);
}

// Qt's own texts of the command line that Qt's translations may lack (its
// Japanese has neither), which plim's catalog has.
constexpr const char* qt_parser_texts[] = {
    N_("Displays help on commandline options."),
    N_("Displays help including Qt specific options."),
};

// Qt's parser's words from plim's catalog, for Qt's own texts above.
class CatalogTexts : public QTranslator {
  public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (std::strcmp(context, "QCommandLineParser") != 0) {
            return {};
        }
        for (const char* english : qt_parser_texts) {
            if (std::strcmp(source, english) == 0 && std::strcmp(_(english), english) != 0) {
                return qtext(_(english));
            }
        }
        return {};
    }
};

// Qt's own texts of the command line (its parser's errors, "Usage:", the
// help option) in the language of plim's own messages, from Qt's
// translations (qtbase_LANGUAGE.qm) and plim's catalog where those lack
// one; English, as plim's, where plim has no catalog for the user's
// language. For as long as it lives, on the application object, which
// must exist.
class CommandLineTexts {
  public:
    CommandLineTexts() {
        const QString language = QString::fromStdString(sys::translation_language());
        if (language.isEmpty()) {
            return;
        }
        // Looked up last: the translator installed first.
        QCoreApplication::installTranslator(&catalog_);
        if (qt_.load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(&qt_);
        }
    }
    CommandLineTexts(const CommandLineTexts&) = delete;
    CommandLineTexts& operator=(const CommandLineTexts&) = delete;

  private:
    CatalogTexts catalog_;
    QTranslator qt_;
};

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
        qtext(_("Plim lists a file in hexadecimal, 256 bytes a page, in a window.")));
    // "-reverse" and "-stylesheet", Qt's own, must not read as -V and -h.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    // -V, as plim-dump and most command-line programs have it (Qt's own
    // version option is -v).
    parser.addOption(QCommandLineOption({QStringLiteral("V"), QStringLiteral("version")},
                                        qtext(_("Displays version information."))));
    // TRANSLATORS: the name of plim's argument in its --help, and the
    // same in its usage line.
    parser.addPositionalArgument(qtext(_("file")),
                                 qtext(_("The file to list as soon as the window opens.")),
                                 qtext(_("[file]")));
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
    const QString message =
        QStringLiteral("plim: ") + what + QStringLiteral("\n\n") + parser.helpText();
    std::fputs(message.toLocal8Bit().constData(), stderr);
}

// What is amiss in a command line that has been read: more than one file.
std::optional<QString> misuse(const QCommandLineParser& parser) {
    if (parser.positionalArguments().size() > 1) {
        return qtext(_("only one file can be listed at a time"));
    }
    return std::nullopt;
}

}  // namespace

void answer_before_window(int argc, char** argv) {
    const QStringList args = arguments(argc, argv);
    // What there is to answer, read without an application object.
    enum class Answer { none, error, version, help, help_all, misuse };
    Answer answer = Answer::none;
    {
        QCommandLineParser parser;
        set_up(parser);
        add_qt_options(parser);
        if (!parser.parse(args)) {
            answer = Answer::error;
        } else if (parser.isSet(QStringLiteral("version"))) {
            parser.showVersion();  // the same in every language
        } else if (parser.isSet(QStringLiteral("help"))) {
            answer = Answer::help;
        } else if (parser.isSet(QStringLiteral("help-all"))) {
            answer = Answer::help_all;
        } else if (misuse(parser)) {
            answer = Answer::misuse;
        }
    }
    if (answer == Answer::none) {
        return;
    }
    // The answer names the program as it was started, with Qt's texts in
    // the user's language: an application object for the time it takes.
    // For --help-all, Qt lists the options of the application object that
    // exists: a QApplication's, on the minimal platform, which needs no
    // display.
    char platform_option[] = "-platform";
    char platform[] = "minimal";
    std::vector<char*> app_argv{argv[0], platform_option, platform, nullptr};
    int app_argc = answer == Answer::help_all ? 3 : 1;
    std::optional<QCoreApplication> core;
    std::optional<QApplication> gui;
    if (answer == Answer::help_all) {
        gui.emplace(app_argc, app_argv.data());
    } else {
        core.emplace(app_argc, app_argv.data());
    }
    const CommandLineTexts texts;
    // Set up again: the options' descriptions are translated as they are added.
    QCommandLineParser parser;
    set_up(parser);
    add_qt_options(parser);
    parser.parse(args);
    switch (answer) {
        case Answer::help:
            parser.showHelp(0);
        case Answer::help_all:
            parser.process({QCoreApplication::arguments().first(), QStringLiteral("--help-all")});
            break;
        case Answer::misuse:
            usage_error(parser, misuse(parser).value_or(QString()));
            break;
        default:
            usage_error(parser, parser.errorText());
            break;
    }
    std::exit(2);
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
        (QStringLiteral("plim: ") +
         qtext(_("needs a graphical display, and neither DISPLAY (X11) nor WAYLAND_DISPLAY\n"
                 "(Wayland) is set. Start it in a desktop session, or, to run it without seeing\n"
                 "the window, on a virtual X11 display: xvfb-run plim [file]\n")))
            .toLocal8Bit()
            .constData(),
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
