// A save that says it is done outlasts a crash: once the new file has its
// name, the folder that holds the name is flushed, and a flush that fails
// fails the save, unless the file system flushes no folder at all.
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "save/save_file.h"
#include "tests/listing/temp_dir.h"
#include "tests/save/save_files.h"
#include "tests/traced_calls.h"

namespace {

using save::Replace;

std::string real_path(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    return real ? std::string(real.get()) : path;
}

// The name that a call which gives a file a name gives, if it is one.
std::optional<std::string> named_by(const traced::Call& call) {
    switch (call.number) {
#ifdef SYS_rename
        case SYS_rename:
        case SYS_link:
            return call.string_arg(1);
#endif
        case SYS_renameat:
        case SYS_renameat2:
        case SYS_linkat:
            return call.string_arg(3);
        default:
            return std::nullopt;
    }
}

struct FlushCase {
    const char* name;
    bool old_file;    // a file to replace, or a new name
    Replace replace;  // how the save may take the name
    int flush_error;  // what the folder's flush returns, 0 for itself
    const char* expected;
};

void PrintTo(const FlushCase& c, std::ostream* out) {
    *out << c.name;
}

class FolderFlush : public ::testing::TestWithParam<FlushCase> {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
    TempDir dir;
};

TEST_P(FolderFlush, FollowsTheNameAndItsFailureIsTold) {
    const FlushCase& c = GetParam();
    if (c.flush_error != 0 && !traced::can_fail_calls) {
        GTEST_SKIP() << "cannot make a system call fail on this processor";
    }
    const std::string folder = real_path(dir.path());
    const std::string target = folder + "/listing.PLM";
    if (c.old_file) {
        write_file(target, "old");
    }
    const std::string content = listing_of(100'000);
    // What the save did, in order: "named" once the target has its name,
    // "folder" for each flush of its folder.
    std::vector<std::string> steps;
    const auto said = traced::run_traced(
        [&] {
            save::ignore_write_signals();
            return describe(
                save::save_file(target, bytes_of(content), save::stall_timeout, c.replace));
        },
        [&](const traced::Call& call) {
            if (const auto name = named_by(call); name && *name == target) {
                steps.push_back("named");
            }
            if ((call.number == SYS_fsync || call.number == SYS_fdatasync) &&
                call.descriptor_path(call.fd_arg(0)) == folder) {
                steps.push_back("folder");
                return traced::fail_with(c.flush_error);
            }
            return traced::run_it();
        });
    if (!said) {
        GTEST_SKIP() << "cannot trace a child process here";
    }
    EXPECT_EQ(*said, c.expected);
    // The file is in place whatever the flush said: only its name's
    // outlasting a crash is in doubt.
    EXPECT_EQ(read_file(target), content);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"listing.PLM"});
    const auto named = std::find(steps.begin(), steps.end(), "named");
    ASSERT_NE(named, steps.end()) << "the name was given by a call this test does not know";
    EXPECT_NE(std::find(named, steps.end(), "folder"), steps.end())
        << "the folder was not flushed after the new file got its name";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderFlush,
    ::testing::Values(
        FlushCase{"NewName", false, Replace::allowed, 0, "saved"},
        FlushCase{"NewNameKeptFree", false, Replace::never, 0, "saved"},
        FlushCase{"Replacement", true, Replace::allowed, 0, "saved"},
        FlushCase{"NewNameFlushFails", false, Replace::allowed, EIO, "system: Input/output error"},
        FlushCase{"ReplacementFlushFails", true, Replace::allowed, EIO,
                  "system: Input/output error"},
        // A file system that flushes no folder: nothing is in doubt that
        // could be helped.
        FlushCase{"FileSystemFlushesNoFolder", true, Replace::allowed, EINVAL, "saved"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
