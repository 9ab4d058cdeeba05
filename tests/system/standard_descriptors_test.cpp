// The standard descriptors that a program was started without are held on
// /dev/null: no file opened later takes them, and they still fail as closed
// ones do; those that are open stay as they were.
#include "system/standard_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// What a child that had the descriptors `closed` closed finds after the
// call, descriptor by descriptor: "null" for /dev/null failing with EBADF,
// "kept" for what was there before; then where a file opened next goes.
std::string after_closing(const std::vector<int>& closed) {
    int said[2];
    if (::pipe(said) != 0) {
        return "no pipe";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(said[0]);
        const int out = ::dup(said[1]);  // above 2, whatever is closed
        struct stat before[3] = {};
        for (int fd = 0; fd < 3; ++fd) {
            ::fstat(fd, &before[fd]);
        }
        for (const int fd : closed) {
            ::close(fd);
        }
        sys::hold_closed_standard_descriptors();
        struct stat null {};
        ::stat("/dev/null", &null);
        std::string result;
        for (int fd = 0; fd < 3; ++fd) {
            struct stat now {};
            char byte = 'x';
            if (::fstat(fd, &now) != 0) {
                result += "closed ";
            } else if (now.st_rdev == null.st_rdev && S_ISCHR(now.st_mode) &&
                       (fd == 0 ? ::read(fd, &byte, 1) : ::write(fd, &byte, 1)) < 0 &&
                       errno == EBADF) {
                result += "null ";
            } else if (now.st_ino == before[fd].st_ino && now.st_dev == before[fd].st_dev) {
                result += "kept ";
            } else {
                result += "other ";
            }
        }
        result += ::open("/", O_RDONLY | O_DIRECTORY) > 2 ? "new above 2" : "new below 3";
        (void)!::write(out, result.data(), result.size());
        ::_exit(0);
    }
    ::close(said[1]);
    std::string result;
    char buffer[256];
    for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;) {
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(said[0]);
    ::waitpid(pid, nullptr, 0);
    return result;
}

TEST(StandardDescriptors, ThoseClosedAreHeldOnDevNull) {
    EXPECT_EQ(after_closing({}), "kept kept kept new above 2");
    EXPECT_EQ(after_closing({0}), "null kept kept new above 2");
    EXPECT_EQ(after_closing({2}), "kept kept null new above 2");
    EXPECT_EQ(after_closing({1, 2}), "kept null null new above 2");
    EXPECT_EQ(after_closing({0, 1, 2}), "null null null new above 2");
}

}  // namespace
