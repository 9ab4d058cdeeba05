// A slow disk for the tests of what ends the program during a save: in this
// process, from start() on, every call that writes to a file under one
// folder, flushes one, or names one there (write, pwrite, fsync, fdatasync,
// fallocate, ftruncate, rename, link, unlink) waits a while first, as a
// disk that takes its time would make it wait; and, where asked, the folder
// is on a file system that makes no unnamed file (an open with O_TMPFILE
// fails with EOPNOTSUPP, as on FUSE, NFS or CIFS). Linux's seccomp user
// notifications, answered by a thread of this process. Linux on x86-64.
#pragma once

#if defined(__linux__) && defined(__x86_64__)
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class SlowDisk {
  public:
    // Slows the calls on the files under `folder` (a full path) by `delay`
    // each; `on_call`, given the count of the slowed calls before, runs
    // before each waits (on the disk's own thread, which must take no lock
    // that another thread may hold: a write to a pipe, a signal). Returns
    // why it could not, or an empty text. Once started, for the process's
    // life.
    static std::string start(std::string folder, std::chrono::microseconds delay,
                             bool no_unnamed_files, std::function<void(int count)> on_call) {
#if defined(__linux__) && defined(__x86_64__)
        static SlowDisk disk;
        disk.folder_ = std::move(folder);
        disk.delay_ = delay;
        disk.on_call_ = std::move(on_call);
        return disk.begin(no_unnamed_files);
#else
        (void)folder, (void)delay, (void)no_unnamed_files, (void)on_call;
        return "no seccomp user notifications on this system";
#endif
    }

#if defined(__linux__) && defined(__x86_64__)
  private:
    std::string begin(bool no_unnamed_files) {
        const unsigned slowed[] = {SYS_write,  SYS_pwrite64,  SYS_writev,    SYS_pwritev,
                                   SYS_fsync,  SYS_fdatasync, SYS_fallocate, SYS_ftruncate,
                                   SYS_rename, SYS_renameat,  SYS_renameat2, SYS_link,
                                   SYS_linkat, SYS_unlink,    SYS_unlinkat};
        constexpr unsigned count = sizeof slowed / sizeof slowed[0];
        std::vector<sock_filter> code = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        };
        // Each slowed call jumps to the notification, the last line; an
        // open with O_TMPFILE, where no unnamed file is made, to the error.
        for (unsigned i = 0; i < count; ++i) {
            code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, slowed[i],
                                    static_cast<unsigned char>(count + 4 - i), 0));
        }
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 2));
        code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])));
        code.push_back(
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, no_unnamed_files ? 020000000u : 0u, 1, 0));
        code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP));
        code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
        sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};

        // The thread that answers is started first: it is not filtered.
        std::thread([this] {
            while (listener_.load() == -1) {
                std::this_thread::yield();
            }
            answer(listener_.load());
        }).detach();
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
            listener_ = -2;
            return std::string("no_new_privs: ") + std::strerror(errno);
        }
        const long fd = ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                                  SECCOMP_FILTER_FLAG_NEW_LISTENER, &program);
        if (fd < 0) {
            listener_ = -2;
            return std::string("no seccomp user notifications here: ") + std::strerror(errno);
        }
        listener_ = static_cast<int>(fd);
        return {};
    }

    // Whether the call names or writes a file under the folder.
    bool under_folder(const seccomp_notif& call) const {
        const auto in_folder = [this](const std::string& path) {
            return path.size() > folder_.size() && path.compare(0, folder_.size(), folder_) == 0 &&
                   path[folder_.size()] == '/';
        };
        // This process's own memory: the paths can be read as they are.
        const auto path_at = [](unsigned long long address) {
            return address ? std::string(reinterpret_cast<const char*>(address)) : std::string();
        };
        switch (call.data.nr) {
            case SYS_rename:
            case SYS_link:
                return in_folder(path_at(call.data.args[0])) ||
                       in_folder(path_at(call.data.args[1]));
            case SYS_unlink:
                return in_folder(path_at(call.data.args[0]));
            case SYS_renameat:
            case SYS_renameat2:
            case SYS_linkat:
                return in_folder(path_at(call.data.args[1])) ||
                       in_folder(path_at(call.data.args[3]));
            case SYS_unlinkat:
                return in_folder(path_at(call.data.args[1]));
            default: {
                char target[PATH_MAX];
                const std::string link = "/proc/" + std::to_string(call.pid) + "/fd/" +
                                         std::to_string(call.data.args[0]);
                const ssize_t size = ::readlink(link.c_str(), target, sizeof target);
                return size > 0 && in_folder(std::string(target, static_cast<std::size_t>(size)));
            }
        }
    }

    void answer(int listener) {
        if (listener < 0) {
            return;
        }
        for (int slowed = 0;;) {
            seccomp_notif call{};
            if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) {
                if (errno == EINTR || errno == ENOENT) {
                    continue;
                }
                return;
            }
            const auto go_on = [listener, id = call.id] {
                seccomp_notif_resp response{};
                response.id = id;
                response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
                (void)::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
            };
            if (!under_folder(call)) {
                go_on();  // at once: only the disk is slow
                continue;
            }
            if (on_call_) {
                on_call_(slowed);
            }
            ++slowed;
            // Each slowed call waits on a thread of its own, so that the
            // other threads' calls meanwhile are answered at once.
            std::thread([go_on, delay = delay_] {
                std::this_thread::sleep_for(delay);
                go_on();
            }).detach();
        }
    }

    std::string folder_;
    std::chrono::microseconds delay_{};
    std::function<void(int)> on_call_;
    std::atomic<int> listener_{-1};  // -2 when there is none
#endif
};
