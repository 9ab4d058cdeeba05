// A display that is named but does not answer: a DISPLAY or WAYLAND_DISPLAY
// left from a session that has ended, or a display server that has gone.
// Qt then ends the program with an abort and the advice to reinstall it;
// plim says instead which display it could not reach, and ends with
// status 1, as it does without any display.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace plim {

// For as long as it lives (while QApplication opens the window system), Qt's
// messages are held back: when no platform can be opened, plim ends with
// those that say what failed and its own word; otherwise they go on as
// usual when it ends.
class UnreachableDisplayWatch {
  public:
    UnreachableDisplayWatch(int argc, char** argv);
    ~UnreachableDisplayWatch();
    UnreachableDisplayWatch(const UnreachableDisplayWatch&) = delete;
    UnreachableDisplayWatch& operator=(const UnreachableDisplayWatch&) = delete;
};

// What plim says when the displays that `arguments` (the -display option)
// and `environment` (DISPLAY, WAYLAND_DISPLAY) name could not be reached.
QString unreachable_display_text(const QStringList& arguments,
                                 const QProcessEnvironment& environment);

}  // namespace plim
