// Plim's command line: plim [options] [file].
//
// Every argument is read byte for byte, as path_text() shows a path, so a
// file whose name is not valid UTF-8 can be named.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace plim {

// Prints the help (--help, or --help-all with Qt's own options) or the
// version and ends the program when one is asked for; ends it with the
// usage and status 2 when the command line cannot be used (an unknown
// option, more than one file). Runs before the window system is opened, so
// that none of this needs a display; Qt's own options (-platform, -style,
// ...) are still in argv here.
void answer_before_window(int argc, char** argv);

// Says on standard error that plim needs a graphical display, and ends the
// program with status 1, when Qt would open the window on X11 or Wayland
// and no display is named for either: QApplication would abort there, with
// a message of its own that helps nobody. Runs before QApplication, with
// Qt's options still in argv.
void require_display(int argc, char** argv);

// The test behind require_display(): true when every platform that Qt may
// choose (-platform NAME, else QT_QPA_PLATFORM, else its default of X11 or
// Wayland) needs a display, and none is named: no -display option and no
// DISPLAY, WAYLAND_DISPLAY or WAYLAND_SOCKET. A platform that needs none
// (offscreen, vnc, ...) passes.
bool lacks_display(const QStringList& arguments, const QProcessEnvironment& environment);

// What the command line asks of the window.
struct CommandLine {
    // The file to list, as the file-name field shows its path.
    std::optional<QString> file;
    // Set when the program is to end at once, with this status.
    std::optional<int> exit_status;
};

// Reads argv once QApplication has taken its own options out of it. Misuse
// (an unknown option, more than one file) is reported on standard error
// with the usage, and gives exit status 2.
CommandLine read_command_line(int argc, char** argv);

}  // namespace plim
