#include "qt/program_end.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "app/commands.h"

namespace plim {
namespace {

constexpr int end_signals[] = {SIGTERM, SIGHUP, SIGINT};

// What the handlers and the program's end share with the window's thread.
std::atomic<app::Commands*> ending_commands{nullptr};
std::thread::id window_thread;
int wake_fds[2] = {-1, -1};  // a signal writes to [1], the window reads [0]
QtMessageHandler earlier_handler = nullptr;

void on_end_signal(int) {
    const int saved_errno = errno;
    const char byte = 1;
    (void)!::write(wake_fds[1], &byte, 1);  // a full socket has its wake-up already
    errno = saved_errno;
}

// Waits for a save that has begun, when the program ends some other way than
// through its window: Qt ends it (with exit()) when the X server goes away.
// Only on the window's thread, which alone runs the commands.
void finish_saves_now() {
    app::Commands* commands = ending_commands.load();
    if (commands && std::this_thread::get_id() == window_thread) {
        commands->finish_saves();
    }
}

// Qt says that the display has gone just before it ends the program: on
// Wayland with _exit(), which runs nothing more.
void on_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    earlier_handler(type, context, message);
    if (type == QtWarningMsg && (message.startsWith(QLatin1String("The Wayland connection")) ||
                                 message.startsWith(QLatin1String("The X11 connection broke")))) {
        finish_saves_now();
    }
}

}  // namespace

ProgramEnd::ProgramEnd(app::Commands& commands) : commands_(commands) {
    window_thread = std::this_thread::get_id();
    ending_commands = &commands;
    static const bool at_exit = std::atexit(finish_saves_now) == 0;
    (void)at_exit;
    earlier_handler = qInstallMessageHandler(on_message);

    if (wake_fds[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, wake_fds) != 0) {
        return;  // the signals keep their default: they end the program at once
    }
    notifier_ = std::make_unique<QSocketNotifier>(wake_fds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        while (::read(wake_fds[0], bytes, sizeof bytes) > 0) {
        }
        // As 終了 does: the window goes at once, a save that has begun ends
        // first. A second request while it ends changes nothing.
        commands_.mnu_file_exit_Click();
    });
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : end_signals) {
        ::sigaction(signal, &action, nullptr);
    }
}

ProgramEnd::~ProgramEnd() {
    if (notifier_) {
        for (const int signal : end_signals) {
            std::signal(signal, SIG_DFL);
        }
    }
    qInstallMessageHandler(earlier_handler);
    ending_commands = nullptr;
}

void ProgramEnd::finish() {
    // What hides the window reaches the display with the next events.
    QCoreApplication::processEvents();
    commands_.finish_saves();
}

}  // namespace plim
