#include "qt/unreachable_display.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "qt/path_text.h"
#include "system/translation.h"

namespace plim {
namespace {

struct HeldMessage {
    QtMsgType type;
    QString text;
    // The message's context, kept, since Qt's only points to them.
    QByteArray category;
    QByteArray file;
    int line;
    QByteArray function;
};

QMessageLogContext context_of(const HeldMessage& message) {
    return QMessageLogContext(message.file.constData(), message.line, message.function.constData(),
                              message.category.constData());
}

QtMessageHandler previous_handler = nullptr;
std::vector<HeldMessage> held;
QString unreachable_text;

void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const bool no_platform = type == QtFatalMsg && text.contains(QStringLiteral("platform plugin"));
    if (!no_platform) {
        if (type == QtFatalMsg) {
            previous_handler(type, context, text);
            return;
        }
        held.push_back(
            {type, text, context.category, context.file, context.line, context.function});
        return;
    }
    // What failed, as the platforms said it ("could not connect to display
    // :55"), without Qt's words on plugins that could not be loaded, which
    // point the wrong way.
    for (const HeldMessage& message : held) {
        if (message.category != "qt.qpa.plugin") {
            const QMessageLogContext kept(message.file.constData(), message.line,
                                          message.function.constData(),
                                          message.category.constData());
            std::fprintf(
                stderr, "%s\n",
                qFormatLogMessage(message.type, kept, message.text).toLocal8Bit().constData());
        }
    }
    std::fputs(unreachable_text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // Inside QApplication's constructor: nothing of the program may run on.
    std::_Exit(1);
}

}  // namespace

QString unreachable_display_text(const QStringList& arguments,
                                 const QProcessEnvironment& environment) {
    QStringList named;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("-display") ||
            arguments[i] == QStringLiteral("--display")) {
            named << QStringLiteral("-display ") + arguments[i + 1];
        }
    }
    if (environment.contains(QStringLiteral("DISPLAY"))) {
        named << QStringLiteral("DISPLAY=") + environment.value(QStringLiteral("DISPLAY")) +
                     QStringLiteral(" (X11)");
    }
    if (environment.contains(QStringLiteral("WAYLAND_DISPLAY"))) {
        named << QStringLiteral("WAYLAND_DISPLAY=") +
                     environment.value(QStringLiteral("WAYLAND_DISPLAY")) +
                     QStringLiteral(" (Wayland)");
    }
    const QString which =
        named.isEmpty() ? QString::fromUtf8(_("the display")) : named.join(QStringLiteral(", "));
    return QStringLiteral("plim: ") +
           QString::fromUtf8(
               sys::fill(_("the graphical display could not be reached: %s.\n"
                           "Is its desktop session still running? Start plim in a running "
                           "session, or, to run it\nwithout seeing the window, on a virtual X11 "
                           "display: xvfb-run plim [file]\n"),
                         {which.toStdString()}));
}

UnreachableDisplayWatch::UnreachableDisplayWatch(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << path_text(argv[i]);
    }
    unreachable_text =
        unreachable_display_text(arguments, QProcessEnvironment::systemEnvironment());
    previous_handler = qInstallMessageHandler(hold);
}

UnreachableDisplayWatch::~UnreachableDisplayWatch() {
    qInstallMessageHandler(previous_handler);
    for (const HeldMessage& message : std::exchange(held, {})) {
        previous_handler(message.type, context_of(message), message.text);
    }
}

}  // namespace plim
