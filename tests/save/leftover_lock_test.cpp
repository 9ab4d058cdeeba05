// What killed saves left is found by its lock, on NFS too: there flock()
// becomes a file lock of the server's, which is exclusive only on a file open
// for writing and shared only on one open for reading. A leftover that no
// save holds is removed, one that a running save holds is kept, whatever the
// leftover's permissions.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "save/beside.h"
#include "system/descriptor.h"
#include "tests/listing/temp_dir.h"
#include "tests/save/save_files.h"
#include "tests/traced_calls.h"

namespace {

TEST(LeftoverLocks, AreTakenAsNfsTakesThem) {
    if (!traced::can_fail_calls) {
        GTEST_SKIP() << "cannot make a system call fail on this processor";
    }
    const TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string left = dir.path(".a.PLM.plim-save-Abc123");
    const std::string running = dir.path(".b.PLM.plim-save-Xyz789");
    write_file(left, "left by a killed save");
    ASSERT_EQ(::chmod(left.c_str(), 0444), 0);  // given the old file's mode before the kill
    write_file(running, "being written");
    // The running save's lock, as NewFile takes it: exclusive, open for writing.
    const sys::Descriptor save(::open(running.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(save.get(), LOCK_EX), 0);

    const auto said = traced::run_traced(
        [&] {
            save::remove_leftovers(dir.path());
            return std::string("done");
        },
        [](const traced::Call& call) {
            if (call.number != SYS_flock) {
                return traced::run_it();
            }
            const int mode = call.descriptor_flags(call.fd_arg(0)) & O_ACCMODE;
            const auto operation = call.args[1] & ~static_cast<std::uint64_t>(LOCK_NB);
            const bool refused = (operation == LOCK_EX && mode == O_RDONLY) ||
                                 (operation == LOCK_SH && mode == O_WRONLY);
            return refused ? traced::fail_with(EBADF) : traced::run_it();
        });
    if (!said) {
        GTEST_SKIP() << "cannot trace a child process here";
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{".b.PLM.plim-save-Xyz789"});
}

}  // namespace
