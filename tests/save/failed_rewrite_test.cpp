// A rewrite in place that fails once it has begun to change the file (an I/O
// error, a full disk): the copy of the old content is kept, flushed, and
// named in the failure, for the user to get the old content back.
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "save/save_file.h"
#include "tests/listing/temp_dir.h"
#include "tests/save/save_files.h"
#include "tests/traced_calls.h"

namespace {

struct FailedCall {
    const char* name;
    long number;  // the system call that fails on the file being rewritten
    int error;
};

void PrintTo(const FailedCall& c, std::ostream* out) {
    *out << c.name;
}

class FailedRewrites : public ::testing::TestWithParam<FailedCall> {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
    TempDir dir;
};

TEST_P(FailedRewrites, KeepTheCopyOfTheOldContentAndNameIt) {
    if (!traced::can_fail_calls) {
        GTEST_SKIP() << "the tracer makes a call fail on x86-64 only";
    }
    const FailedCall& c = GetParam();
    // A file with a second name is rewritten in place, for both names.
    const std::string target = dir.path("listing.PLM");
    const std::string old = listing_of(100'000);
    const std::string content = listing_of(300'000);
    write_file(target, old);
    ASSERT_EQ(::link(target.c_str(), dir.path("second.PLM").c_str()), 0);

    // The child tells how its save ended: the failure, then the kept copy.
    bool failed = false;
    const auto told = traced::run_traced(
        [&] {
            const auto failure = save::save_file(target, bytes_of(content));
            return describe(failure) + '\n' + (failure ? failure->kept_copy : std::string());
        },
        [&](const traced::Call& call) {
            if (!failed && call.number == c.number &&
                call.descriptor_path(call.fd_arg(0)) == target) {
                failed = true;
                return traced::fail_with(c.error);
            }
            return traced::run_it();
        });
    if (!told) {
        GTEST_SKIP() << "cannot trace a child process here";
    }
    ASSERT_TRUE(failed) << "the save made no such call on the file";

    const std::string failure = told->substr(0, told->find('\n'));
    const std::string kept = told->substr(told->find('\n') + 1);
    EXPECT_EQ(failure, describe(save::Failure::Kind::system, c.error));
    // The file has begun to change; its old content is in the copy named.
    EXPECT_NE(read_file(target), old);
    ASSERT_FALSE(kept.empty()) << "no copy named";
    EXPECT_EQ(kept.substr(0, dir.path(".listing.PLM.plim-old-").size()),
              dir.path(".listing.PLM.plim-old-"));
    EXPECT_TRUE(read_file(kept) == old) << "the copy does not hold the old content";
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedRewrites,
                         ::testing::Values(FailedCall{"WriteIoError", SYS_write, EIO},
                                           FailedCall{"WriteDiskFull", SYS_write, ENOSPC},
                                           FailedCall{"FlushIoError", SYS_fdatasync, EIO}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
