// A child process that the test traces, to kill it at a chosen system call.
#pragma once

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

// Runs `work` in a child process, traced, and kills it (SIGKILL) at the
// entry of its `stop`-th system call, counted from 0 at the start of `work`,
// before the call is made. `prepare` runs in the child before, untraced. Returns how many system
// calls the child entered: `stop` when it was killed, fewer when it ended first. None when it could
// not be traced.
inline std::optional<int> run_killed_at(int stop, const std::function<void()>& work,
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
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) ||
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return std::nullopt;
    }
    int calls = 0;
    int signal = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, signal) != 0 ||
            ::waitpid(pid, &status, 0) != pid) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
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
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY) {
            continue;
        }
        if (calls == stop) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return calls;
        }
        ++calls;
    }
}
