// Running part of a test as an unprivileged user: the cases that root would
// pass only because root may read and write any file. Standard C++ and
// POSIX, for GoogleTest and Qt Test alike.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace unprivileged {

struct User {
    uid_t uid;
    gid_t gid;
};

// The user that root acts as: nobody, where the system has that user.
inline std::optional<User> user_for_root() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r("nobody", &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return std::nullopt;
    }
    return User{found->pw_uid, found->pw_gid};
}

// The user that the process acts as while an `AsUser` lasts.
inline std::optional<User> acting_user() {
    if (::geteuid() != 0) {
        return User{::geteuid(), ::getegid()};
    }
    return user_for_root();
}

// Gives the folder `path`, which the test made, and everything in it to the
// user that an `AsUser` acts as, so that that user can enter and write it.
// Returns why not, or an empty text.
inline std::string give_folder(const std::string& path) {
    const auto user = acting_user();
    if (!user) {
        return "this system has no user nobody to act as";
    }
    if (::geteuid() != 0) {
        return {};  // the folder is the user's own already
    }
    std::error_code error;
    const auto give = [&](const std::filesystem::path& entry) {
        return ::lchown(entry.c_str(), user->uid, user->gid) == 0;
    };
    bool given = give(path);
    for (auto it = std::filesystem::recursive_directory_iterator(path, error);
         given && !error && it != std::filesystem::recursive_directory_iterator(); ++it) {
        given = give(it->path());
    }
    if (!given || error) {
        return "cannot give " + path + " to the user nobody: " + std::strerror(errno);
    }
    return {};
}

// While this lasts, the process acts as an unprivileged user: root acts as
// the user nobody, without supplementary groups (the saved user id stays
// root's, so that root can come back); any other user is unprivileged
// already and stays as it is. Where it cannot act so, `skip_reason()` says
// why, for the test to skip with. `reach`, when given, is a folder of the
// test's that the user must be able to enter (its parents too).
class AsUser {
  public:
    explicit AsUser(const std::string& reach = {}) {
        if (::geteuid() != 0) {
            check_reach(reach);
            return;
        }
        const auto user = user_for_root();
        if (!user) {
            reason_ = "this system has no user nobody to act as";
            return;
        }
        groups_.resize(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
        groups_.resize(static_cast<std::size_t>(
            std::max(::getgroups(static_cast<int>(groups_.size()), groups_.data()), 0)));
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user->gid, user->gid, 0) != 0 ||
            ::setresuid(user->uid, user->uid, 0) != 0) {
            reason_ = std::string("cannot act as the user nobody: ") + std::strerror(errno);
            back_to_root();
            return;
        }
        dropped_ = true;
        check_reach(reach);
    }
    ~AsUser() {
        if (dropped_) {
            back_to_root();
        }
    }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;

    bool acting() const { return reason_.empty(); }
    const std::string& skip_reason() const { return reason_; }

  private:
    void check_reach(const std::string& reach) {
        if (!reach.empty() && ::access(reach.c_str(), X_OK) != 0) {
            reason_ = "the unprivileged user cannot enter " + reach + ": " + std::strerror(errno);
        }
    }
    void back_to_root() {
        if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0 ||
            ::setgroups(groups_.size(), groups_.data()) != 0) {
            std::fputs("cannot act as root again\n", stderr);
            std::abort();
        }
    }

    std::vector<gid_t> groups_;
    bool dropped_ = false;
    std::string reason_;
};

}  // namespace unprivileged
