// Runs plim-dump in a child process and collects what it did: its exit
// status, standard output and standard error.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/listing/temp_dir.h"

struct DumpRun {
    int status = -1;  // the exit status, or -1 if it did not exit normally
    std::string out;  // unless standard output went to a file of the caller's
    std::string err;
};

struct DumpCall {
    std::vector<std::string> args;
    // Standard output: a file of the test folder unless given, emptied
    // first unless `append`.
    std::string out_path;
    bool append = false;
    // Standard input: a pipe that gets `input` a few bytes at a time, or the
    // file `in_path`, or nothing (/dev/null).
    const std::vector<unsigned char>* input = nullptr;
    std::string in_path;
    // LC_ALL: the messages and the system's reasons in English. Null:
    // LC_ALL, LC_MESSAGES, LANGUAGE and LANG unset, for `environment` to
    // choose the language.
    const char* locale = "C";
    std::vector<std::string> environment;  // NAME=value, set after those
    std::string folder;                    // the working folder, unless the test's own
    std::vector<int> closed;               // standard descriptors to close (`2>&-`)
};

inline std::string slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs plim-dump as `call` says, with the files of `dir`.
inline DumpRun run_dump(const TempDir& dir, DumpCall call) {
    const bool own_out = call.out_path.empty();
    if (own_out) {
        call.out_path = dir.path("out");
    }
    const std::string err_path = dir.path("err");
    int pipe_fds[2] = {-1, -1};
    if (call.input != nullptr && ::pipe(pipe_fds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out_flags = O_WRONLY | O_CREAT | (call.append ? O_APPEND : O_TRUNC);
        const int out = ::open(call.out_path.c_str(), out_flags, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
            ::_exit(127);
        }
        int in = -1;
        if (call.input != nullptr) {
            in = pipe_fds[0];
            ::close(pipe_fds[1]);
        } else {
            in = ::open(call.in_path.empty() ? "/dev/null" : call.in_path.c_str(), O_RDONLY);
        }
        if (in < 0 || ::dup2(in, 0) < 0) {
            ::_exit(127);
        }
        if (!call.folder.empty() && ::chdir(call.folder.c_str()) != 0) {
            ::_exit(127);
        }
        for (const int fd : call.closed) {
            ::close(fd);
        }
        if (call.locale != nullptr) {
            ::setenv("LC_ALL", call.locale, 1);
        } else {
            for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG"}) {
                ::unsetenv(name);
            }
        }
        for (const std::string& variable : call.environment) {
            const std::size_t equals = variable.find('=');
            ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(PLIM_DUMP_PATH));
        for (const auto& a : call.args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(PLIM_DUMP_PATH, argv.data());
        ::_exit(127);
    }
    if (call.input != nullptr) {
        ::close(pipe_fds[0]);
        // A plim-dump that stops reading early shows in its output, not as a
        // signal here.
        const auto pipe_signal = std::signal(SIGPIPE, SIG_IGN);
        // Pieces of an odd size, so that reads end anywhere in a page.
        constexpr std::size_t piece = 1000;
        for (std::size_t done = 0; pid > 0 && done < call.input->size(); done += piece) {
            const std::size_t size = std::min(piece, call.input->size() - done);
            if (::write(pipe_fds[1], call.input->data() + done, size) !=
                static_cast<ssize_t>(size)) {
                EXPECT_EQ(errno, EPIPE) << "write to the pipe: " << std::strerror(errno);
                break;
            }
        }
        ::close(pipe_fds[1]);
        std::signal(SIGPIPE, pipe_signal);
    }
    DumpRun result;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    if (own_out) {
        result.out = slurp(call.out_path);
    }
    result.err = slurp(err_path);
    return result;
}
