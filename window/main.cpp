#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "form1.h"
#include "save_file.h"
#include "services.h"

int main(int argc, char* argv[]) {
    plim::ignore_write_signals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plim"));
    // Qt's own dialogs and buttons in the user's language, where Qt has it.
    QTranslator qt_texts;
    if (qt_texts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qt_texts);
    }
    plim::Services services;
    plim::Form1 Form1(services);
    Form1.show();
    return QApplication::exec();
}
