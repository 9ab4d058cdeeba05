// A child process whose system calls the test sees one by one, as they are
// entered: it may let each one run, make it fail with an error of its
// choosing (as a full disk or a file system that lacks something would),
// kill the child there (as a crash would), or do something of its own first
// (rename a file under the child's feet). `trace` is the tracer;
// `run_killed_at` (kill at the Nth call) and `run_traced` (what the child's
// work returned, with calls seen or failed on the way) are its usual uses.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace traced {

// Whether a call can be made to fail here: the registers that hold a
// call's number and result are known for x86-64 alone.
#if defined(__x86_64__)
inline constexpr bool can_fail_calls = true;
#else
inline constexpr bool can_fail_calls = false;
#endif

// A system call that the child enters.
struct Call {
    pid_t pid;
    int index;    // how many calls the child entered before this one
    long number;  // SYS_...
    std::array<std::uint64_t, 6> args;

    // The string that argument `i` points to in the child's memory.
    std::string string_arg(int i) const {
        std::string text;
        for (std::uint64_t at = args[static_cast<std::size_t>(i)];; at += sizeof(long)) {
            errno = 0;
            const long word = ::ptrace(PTRACE_PEEKDATA, pid, reinterpret_cast<void*>(at), nullptr);
            if (errno != 0) {
                return text;
            }
            for (std::size_t byte = 0; byte < sizeof word; ++byte) {
                const char c = static_cast<char>(static_cast<unsigned long>(word) >> (8 * byte));
                if (c == '\0') {
                    return text;
                }
                text += c;
            }
        }
    }
    // Whether the call opens a file (open, openat), and with which flags.
    bool opens() const {
#ifdef SYS_open
        if (number == SYS_open) {
            return true;
        }
#endif
        return number == SYS_openat;
    }
    std::uint64_t open_flags() const {
        return number == SYS_openat ? args[2] : args[1];
    }
    // Whether it gives a file a second name (link, linkat).
    bool links() const {
#ifdef SYS_link
        if (number == SYS_link) {
            return true;
        }
#endif
        return number == SYS_linkat;
    }
    // Argument `i` as a descriptor, and what it names in the child: its
    // path as /proc shows it, and the flags it was opened with.
    int fd_arg(int i) const {
        return static_cast<int>(args[static_cast<std::size_t>(i)]);
    }
    std::string descriptor_path(int fd) const {
        const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
        char buffer[4096];
        const ssize_t size = ::readlink(link.c_str(), buffer, sizeof buffer);
        return size < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(size));
    }
    int descriptor_flags(int fd) const {
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
        std::string key;
        std::string value;
        while (info >> key >> value) {
            if (key == "flags:") {
                return static_cast<int>(std::stol(value, nullptr, 8));
            }
        }
        return -1;
    }
};

// What becomes of a call: it runs, it fails with `error` without running,
// or the child is killed (SIGKILL) before it runs.
struct Answer {
    int error = 0;
    bool kill = false;
};

inline Answer run_it() {
    return {};
}
inline Answer fail_with(int error) {  // 0: the call runs
    return {error};
}
inline Answer kill_child() {
    return {0, true};
}

// How a traced child ended.
struct Ended {
    int calls;   // the system calls it entered before it ended or was killed
    int status;  // as waitpid() tells it
};

namespace detail {

// The two registers that make a call fail: at its entry, the call's number,
// which the kernel reads next (-1: no call, which it skips); at its exit,
// the call's result, which the child reads next.
enum class Register { number, result };

// Sets one of them in the stopped child; false where that cannot be done.
#if defined(__x86_64__)
inline bool set_register(pid_t pid, Register which, long long value) {
    user_regs_struct regs{};
    if (::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) {
        return false;
    }
    (which == Register::number ? regs.orig_rax : regs.rax) = static_cast<unsigned long long>(value);
    return ::ptrace(PTRACE_SETREGS, pid, nullptr, &regs) == 0;
}
#else
inline bool set_register(pid_t, Register, long long) {
    return false;
}
#endif

}  // namespace detail

// Runs `work` in a child process, traced, and asks `on_call` at the entry of
// each of its system calls from the start of `work` on, before the call is
// made. `prepare` runs in the child before, untraced. `work` may run another
// program (execv), which is traced as well. Returns how the child ended;
// none when it could not be traced, or when a call was to fail on a
// processor where none can be made to.
inline std::optional<Ended> trace(const std::function<void()>& work,
                                  const std::function<Answer(const Call&)>& on_call,
                                  const std::function<void()>& prepare = {}) {
    const pid_t pid = ::fork();
    if (pid < 0) {
        return std::nullopt;
    }
    if (pid == 0) {
        if (prepare) {
            prepare();
        }
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            ::_exit(2);
        }
        ::raise(SIGSTOP);
        work();
        ::_exit(0);  // no exit handlers: nothing of the parent's runs twice
    }
    int status = 0;
    const auto give_up = [&] {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return std::nullopt;
    };
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) ||
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
                 PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL) != 0) {
        return give_up();
    }
    int calls = 0;
    int signal = 0;
    int failing = 0;  // the error that the call under way is to return
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, signal) != 0 ||
            ::waitpid(pid, &status, 0) != pid) {
            return give_up();
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            return Ended{calls, status};
        }
        signal = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
            continue;  // the child runs another program, traced as well
        }
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);  // a signal of the child's own: delivered
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) {
            return give_up();
        }
        if (info.op == PTRACE_SYSCALL_INFO_EXIT && failing != 0) {
            if (!detail::set_register(pid, detail::Register::result,
                                      -static_cast<long long>(failing))) {
                return give_up();
            }
            failing = 0;
            continue;
        }
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY) {
            continue;
        }
        Call call{pid, calls, static_cast<long>(info.entry.nr), {}};
        for (std::size_t i = 0; i < call.args.size(); ++i) {
            call.args[i] = info.entry.args[i];
        }
        const Answer answer = on_call(call);
        if (answer.kill) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return Ended{calls, status};
        }
        if (answer.error != 0) {
            if (!detail::set_register(pid, detail::Register::number, -1)) {
                return give_up();
            }
            failing = answer.error;
        }
        ++calls;
    }
}

// Runs `work` in a traced child and kills it (SIGKILL) at the entry of its
// `stop`-th system call, counted from 0 at the start of `work`, before the
// call is made. `prepare` runs in the child before, untraced. Returns how
// many system calls the child entered: `stop` when it was killed, fewer when
// it ended first. None when it could not be traced.
inline std::optional<int> run_killed_at(int stop, const std::function<void()>& work,
                                        const std::function<void()>& prepare = {}) {
    const auto ended = trace(
        work, [stop](const Call& call) { return call.index == stop ? kill_child() : run_it(); },
        prepare);
    return ended ? std::optional<int>(ended->calls) : std::nullopt;
}

// Runs `work` in a traced child, asks `on_call` at the entry of each of its
// system calls, and returns what `work` returned (empty when `work` ran
// another program). None when the child could not be traced. A child that
// does not end with status 0 (it crashed, or the sanitizers found a fault in
// it) fails the test, and what it said is returned all the same.
inline std::optional<std::string> run_traced(const std::function<std::string()>& work,
                                             const std::function<Answer(const Call&)>& on_call) {
    int said[2];
    if (::pipe2(said, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const auto ended = trace(
        [&] {
            const std::string result = work();
            for (std::size_t done = 0; done < result.size();) {
                const ssize_t n = ::write(said[1], result.data() + done, result.size() - done);
                if (n <= 0) {
                    ::_exit(3);
                }
                done += static_cast<std::size_t>(n);
            }
        },
        on_call, [&] { ::close(said[0]); });
    ::close(said[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;) {
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(said[0]);
    if (!ended) {
        return std::nullopt;
    }
    if (WIFSIGNALED(ended->status)) {
        ADD_FAILURE() << "the traced child was killed by signal " << WTERMSIG(ended->status) << " ("
                      << ::strsignal(WTERMSIG(ended->status)) << ")";
    } else if (WEXITSTATUS(ended->status) != 0) {
        ADD_FAILURE() << "the traced child ended with status " << WEXITSTATUS(ended->status);
    }
    return result;
}

}  // namespace traced
