// Saves killed at each of their system calls: the target is wholly old or
// wholly new, and nothing that the save wrote outlives the next save.
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "save/beside.h"
#include "save/save_file.h"
#include "tests/listing/temp_dir.h"
#include "tests/save/save_files.h"
#include "tests/save/traced_child.h"

namespace {

// Whether every name in `folder` but `keep` is one that a save writes beside
// its target.
bool only_files_beside(const std::string& folder, const std::vector<std::string>& keep) {
    for (const std::string& name : names_in(folder)) {
        if (std::find(keep.begin(), keep.end(), name) == keep.end() &&
            name.find(save::beside_mark) == std::string::npos) {
            return false;
        }
    }
    return true;
}

class KillTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }

    TempDir dir;
    // Large enough for several blocks and a flush that takes a while.
    const std::string content = listing_of(4 * 1024 * 1024);
};

// A save over an old file, and one to a new name, killed at every call.
TEST_F(KillTest, AKilledSaveLeavesTheTargetWholeAndNothingBeside) {
    const std::string target = dir.path("listing.PLM");
    const std::string other = dir.path("other.PLM");
    const std::string old = "old content\r\n";
    const auto saving = [&] { (void)save::save_file(target, bytes_of(content, 256 * 1024)); };
    for (const bool replacing : {true, false}) {
        SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
        const auto reset = [&] {
            if (replacing) {
                write_file(target, old);
            } else {
                ::unlink(target.c_str());
            }
        };
        reset();
        const std::optional<int> calls = run_killed_at(INT_MAX, saving);
        if (!calls) {
            GTEST_SKIP() << "cannot trace a child process here";
        }
        ASSERT_EQ(read_file(target), content);
        for (int stop = 0; stop <= *calls; ++stop) {
            SCOPED_TRACE("killed at call " + std::to_string(stop) + " of " +
                         std::to_string(*calls));
            reset();
            ASSERT_TRUE(run_killed_at(stop, saving).has_value());
            const std::string now = read_file(target);
            EXPECT_TRUE(now == content || now == (replacing ? old : "(unreadable)"))
                << now.size() << " bytes";
            EXPECT_TRUE(only_files_beside(dir.path(), {"listing.PLM"}));
            // What the killed save left, the next one to the folder removes.
            ASSERT_EQ(describe(save::save_file(other, bytes_of("x"))), "saved");
            const std::vector<std::string> expected =
                replacing || now == content ? std::vector<std::string>{"listing.PLM", "other.PLM"}
                                            : std::vector<std::string>{"other.PLM"};
            EXPECT_EQ(names_in(dir.path()), expected);
            ::unlink(other.c_str());
        }
    }
}

}  // namespace
