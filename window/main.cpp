#include <QApplication>

#include "form1.h"
#include "services.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plim"));
    plim::Services services;
    plim::Form1 Form1(services);
    Form1.show();
    return QApplication::exec();
}
