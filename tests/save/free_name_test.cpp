// A save to a name that was free (Replace::never) takes the name only while
// it is free: a file made there before the new file has its name is left
// alone and the save says so, on file systems with and without unnamed
// files, a rename that keeps what is there, and hard links.
#include <fcntl.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "save/save_file.h"
#include "tests/listing/temp_dir.h"
#include "tests/save/save_files.h"
#include "tests/traced_calls.h"

namespace {

using save::Replace;

enum class Taken { never, before, meanwhile };

struct FreeNameCase {
    const char* name;
    Taken taken;
    Replace replace;
    // What the file system lacks, as the calls that ask for it fail.
    bool unnamed_files;   // O_TMPFILE, else EOPNOTSUPP (FUSE, NFS, CIFS)
    bool keeping_rename;  // renameat2(RENAME_NOREPLACE), else EINVAL (NFS, CIFS)
    bool hard_links;      // link(), else EPERM (FAT, some FUSE)
    const char* expected;
};

void PrintTo(const FreeNameCase& c, std::ostream* out) {
    *out << c.name;
}

class FreeNames : public ::testing::TestWithParam<FreeNameCase> {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
    TempDir dir;
};

TEST_P(FreeNames, AreTakenOnlyWhileFree) {
    const FreeNameCase& c = GetParam();
    const bool lacks = !c.unnamed_files || !c.keeping_rename || !c.hard_links;
    if (lacks && !traced::can_fail_calls) {
        GTEST_SKIP() << "cannot make a system call fail on this processor";
    }
    const std::string target = dir.path("listing.PLM");
    const std::string theirs = "made by another program";
    if (c.taken == Taken::before) {
        write_file(target, theirs);
    }
    const std::string content = listing_of(200'000);
    const auto said = traced::run_traced(
        [&] {
            // The other program makes its file while the content is written.
            const save::ProduceBytes produce = [&](const save::WriteBytes& write) {
                if (!write(std::string_view(content).substr(0, 1000))) {
                    return true;
                }
                if (c.taken == Taken::meanwhile) {
                    write_file(target, theirs);
                }
                write(std::string_view(content).substr(1000));
                return true;
            };
            return describe(save::save_file(target, produce, save::stall_timeout, c.replace));
        },
        [&](const traced::Call& call) {
            if (!c.unnamed_files && call.opens() && (call.open_flags() & O_TMPFILE) == O_TMPFILE) {
                return traced::fail_with(EOPNOTSUPP);
            }
            if (!c.keeping_rename && call.number == SYS_renameat2 &&
                (call.args[4] & RENAME_NOREPLACE) != 0) {
                return traced::fail_with(EINVAL);
            }
            if (!c.hard_links && call.links()) {
                return traced::fail_with(EPERM);
            }
            return traced::run_it();
        });
    if (!said) {
        GTEST_SKIP() << "cannot trace a child process here";
    }
    EXPECT_EQ(*said, c.expected);
    EXPECT_EQ(read_file(target) == theirs, c.taken != Taken::never && c.replace == Replace::never);
    EXPECT_EQ(read_file(target) == content, *said == "saved");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"listing.PLM"});
}

constexpr const char* taken = "name taken: File exists";

INSTANTIATE_TEST_SUITE_P(
    Cases, FreeNames,
    ::testing::Values(
        FreeNameCase{"StaysFree", Taken::never, Replace::never, true, true, true, "saved"},
        FreeNameCase{"TakenBefore", Taken::before, Replace::never, true, true, true, taken},
        FreeNameCase{"TakenMeanwhile", Taken::meanwhile, Replace::never, true, true, true, taken},
        FreeNameCase{"TakenMeanwhileWithoutUnnamedFiles", Taken::meanwhile, Replace::never, false,
                     true, true, taken},
        FreeNameCase{"StaysFreeWithoutKeepingRename", Taken::never, Replace::never, false, false,
                     true, "saved"},
        FreeNameCase{"TakenMeanwhileWithoutKeepingRename", Taken::meanwhile, Replace::never, false,
                     false, true, taken},
        FreeNameCase{"StaysFreeWithoutHardLinks", Taken::never, Replace::never, false, false, false,
                     "saved"},
        FreeNameCase{"TakenMeanwhileWithoutHardLinks", Taken::meanwhile, Replace::never, false,
                     false, false, taken},
        // Where replacing is allowed (plim-dump -o, the answer Yes), a file
        // made meanwhile is replaced.
        FreeNameCase{"ReplacingAllowed", Taken::meanwhile, Replace::allowed, true, true, true,
                     "saved"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
