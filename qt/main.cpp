#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>
#include <optional>

#include "qt/command_line.h"
#include "qt/form1.h"
#include "qt/japanese_font.h"
#include "qt/program_end.h"
#include "qt/services.h"
#include "qt/unreachable_display.h"
#include "save/save_file.h"
#include "system/standard_descriptors.h"
#include "system/translation.h"

int main(int argc, char* argv[]) {
    // Before anything is opened: with standard error closed, the first file
    // or connection opened would take its number and get Qt's warnings.
    sys::hold_closed_standard_descriptors();
    save::ignore_write_signals();
    // plim's messages in the user's language from the start, in UTF-8 as
    // Qt takes text (QApplication sets the locale again later).
    std::setlocale(LC_ALL, "");
    sys::start_translation(true);
    QApplication::setApplicationName(QStringLiteral("Plim"));
    QApplication::setApplicationVersion(QStringLiteral(PLIM_VERSION));
    // Before QApplication opens the window system: the help, the version and
    // a wrong command line need no display, and without one plim says so
    // rather than abort.
    plim::answer_before_window(argc, argv);
    plim::require_display(argc, argv);

    std::optional<plim::UnreachableDisplayWatch> watch(std::in_place, argc, argv);
    QApplication app(argc, argv);
    watch.reset();
    // QApplication has taken its own options (-platform, -style, ...) out of
    // argc and argv; what is left is ours, with each argument's own bytes.
    const plim::CommandLine command_line = plim::read_command_line(argc, argv);
    if (command_line.exit_status) {
        return *command_line.exit_status;
    }
    plim::say_when_no_font_is_japanese();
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
