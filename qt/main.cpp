#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "qt/command_line.h"
#include "qt/form1.h"
#include "qt/program_end.h"
#include "qt/services.h"
#include "save/save_file.h"

int main(int argc, char* argv[]) {
    save::ignore_write_signals();
    QApplication::setApplicationName(QStringLiteral("Plim"));
    QApplication::setApplicationVersion(QStringLiteral(PLIM_VERSION));
    // Before QApplication opens the window system: the help and the version
    // need no display, and without one plim says so rather than abort.
    plim::answer_help_and_version(argc, argv);
    plim::require_display(argc, argv);

    QApplication app(argc, argv);
    // QApplication has taken its own options (-platform, -style, ...) out of
    // argc and argv; what is left is ours, with each argument's own bytes.
    const plim::CommandLine command_line = plim::read_command_line(argc, argv);
    if (command_line.exit_status) {
        return *command_line.exit_status;
    }
    // The desktop entry, the icon and the metainfo are named after this id.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.plim.Plim"));

    // Qt's own dialogs and buttons in the user's language, where Qt has it.
    QTranslator qt_texts;
    if (qt_texts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qt_texts);
    }
    plim::Services services;
    plim::Form1 Form1(services);
    plim::ProgramEnd end(Form1.commands);
    Form1.show();
    if (command_line.file) {
        // Once the window is up, as if the user had typed the name and
        // pressed 表示.
        QMetaObject::invokeMethod(
            &Form1, [&Form1, file = *command_line.file] { Form1.display_file(file); },
            Qt::QueuedConnection);
    }
    const int status = QApplication::exec();
    // The window has gone; a save that has begun ends before the program.
    end.finish();
    return status;
}
