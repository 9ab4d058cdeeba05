// A child process whose system calls the test sees one by one, as they are
// entered: it may let each one run, make it fail with an error of its
// choosing (as a file system that lacks something would), or do something
// of its own first (rename a file under the child's feet).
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
#include <fstream>
#include <functional>
#include <optional>
#include <string>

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

// What becomes of a call: it runs, or fails with `error` without running.
struct Answer {
    int fail_with = 0;
};

inline Answer run_it() {
    return {};
}
inline Answer fail_with(int error) {
    return {error};
}

// Runs `work` in a child process, traced, and asks `on_call` at the entry of
// each of its system calls. Returns what `work` returned, or none when the
// child could not be traced or did not finish with status 0. `work` may run
// another program (execv), which is traced as well: then the result is empty.
inline std::optional<std::string> run_traced(const std::function<std::string()>& work,
                                             const std::function<Answer(const Call&)>& on_call) {
    int said[2];
    if (::pipe2(said, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(said[0]);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            ::_exit(2);
        }
        ::raise(SIGSTOP);
        const std::string result = work();
        for (std::size_t done = 0; done < result.size();) {
            const ssize_t n = ::write(said[1], result.data() + done, result.size() - done);
            if (n <= 0) {
                ::_exit(3);
            }
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);  // no exit handlers: nothing of the parent's runs twice
    }
    ::close(said[1]);
    const auto give_up = [&] {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(said[0]);
        return std::nullopt;
    };
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) ||
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
                 PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL) != 0) {
        return give_up();
    }
    int signal = 0;
    int failing = 0;  // the error that the call under way is to return
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, signal) != 0 ||
            ::waitpid(pid, &status, 0) != pid) {
            return give_up();
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            break;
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
#if defined(__x86_64__)
        if (info.op == PTRACE_SYSCALL_INFO_EXIT && failing != 0) {
            user_regs_struct regs{};
            ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
            regs.rax = static_cast<unsigned long long>(-static_cast<long long>(failing));
            ::ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
            failing = 0;
            continue;
        }
#endif
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY) {
            continue;
        }
        Call call{pid, static_cast<long>(info.entry.nr), {}};
        for (std::size_t i = 0; i < call.args.size(); ++i) {
            call.args[i] = info.entry.args[i];
        }
        const Answer answer = on_call(call);
#if defined(__x86_64__)
        if (answer.fail_with != 0) {
            // No call -1: the kernel skips it, and its result is set on the way out.
            user_regs_struct regs{};
            ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
            regs.orig_rax = static_cast<unsigned long long>(-1);
            ::ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
            failing = answer.fail_with;
        }
#endif
    }
    std::string result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;) {
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(said[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return result;
}

}  // namespace traced
