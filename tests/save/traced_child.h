// A child process that the test traces, to kill it at a chosen system call,
// or to make a chosen call fail.
#pragma once

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

// What the tracer does with a system call that the child is about to make.
struct TracedCall {
    enum class Action { make, kill, fail } action = Action::make;
    int error = 0;  // for `fail`: the error number that the call returns
};

// Runs `work` in a child process, traced, and asks `on_call` about each of
// its system calls from the start of `work` on, before the call is made,
// with the child's id, the call's number and arguments and the count of
// calls before it. A call
// that fails is not made. `prepare` runs in the child before, untraced.
// Returns how many system calls the child entered; none when it could not
// be traced (or a call could not be made to fail on this processor).
inline std::optional<int> run_traced(
    const std::function<TracedCall(pid_t child, const __ptrace_syscall_info& call, int count)>&
        on_call,
    const std::function<void()>& work, const std::function<void()>& prepare = {}) {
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
        ::_exit(0);
    }
    int status = 0;
    const auto give_up = [&] {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return std::nullopt;
    };
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) ||
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        return give_up();
    }
    int calls = 0;
    int signal = 0;
    int failing = 0;  // the error of the call being failed, at its exit
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, signal) != 0 ||
            ::waitpid(pid, &status, 0) != pid) {
            return give_up();
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            return calls;
        }
        signal = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);  // a signal of the child's own: delivered
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) {
            return give_up();
        }
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY) {
#if defined(__x86_64__)
            if (failing != 0) {
                user_regs_struct regs{};
                if (::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) {
                    return give_up();
                }
                regs.rax = static_cast<unsigned long long>(-failing);
                if (::ptrace(PTRACE_SETREGS, pid, nullptr, &regs) != 0) {
                    return give_up();
                }
                failing = 0;
            }
#endif
            continue;
        }
        const TracedCall call = on_call(pid, info, calls);
        if (call.action == TracedCall::Action::kill) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return calls;
        }
        if (call.action == TracedCall::Action::fail) {
#if defined(__x86_64__)
            // No such call: the kernel makes none, and its result is set at
            // the exit.
            user_regs_struct regs{};
            if (::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) {
                return give_up();
            }
            regs.orig_rax = static_cast<unsigned long long>(-1);
            if (::ptrace(PTRACE_SETREGS, pid, nullptr, &regs) != 0) {
                return give_up();
            }
            failing = call.error;
#else
            return give_up();
#endif
        }
        ++calls;
    }
}

// Runs `work` in a child process, traced, and kills it (SIGKILL) at the
// entry of its `stop`-th system call, counted from 0 at the start of `work`,
// before the call is made. `prepare` runs in the child before, untraced. Returns how many system
// calls the child entered: `stop` when it was killed, fewer when it ended first. None when it could
// not be traced.
inline std::optional<int> run_killed_at(int stop, const std::function<void()>& work,
                                        const std::function<void()>& prepare = {}) {
    return run_traced(
        [stop](pid_t, const __ptrace_syscall_info&, int count) {
            return TracedCall{count == stop ? TracedCall::Action::kill : TracedCall::Action::make};
        },
        work, prepare);
}
