// Saves killed at each of their system calls: the target is wholly old or
// wholly new, and nothing that the save wrote outlives the next save.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "save/beside.h"
#include "save/save_file.h"
#include "tests/listing/temp_dir.h"
#include "tests/save/save_files.h"
#include "tests/traced_calls.h"
#include "tests/unprivileged.h"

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
        const std::optional<int> calls = traced::run_killed_at(INT_MAX, saving);
        if (!calls) {
            GTEST_SKIP() << "cannot trace a child process here";
        }
        ASSERT_EQ(read_file(target), content);
        for (int stop = 0; stop <= *calls; ++stop) {
            SCOPED_TRACE("killed at call " + std::to_string(stop) + " of " +
                         std::to_string(*calls));
            reset();
            ASSERT_TRUE(traced::run_killed_at(stop, saving).has_value());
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

// A rewrite in place (a file in a folder that takes no new file, saved as
// an unprivileged user) killed at every call: the old content is in the
// file or in the copy kept in the cache folder.
TEST_F(KillTest, AKilledRewriteInPlaceLeavesTheOldContentRecoverable) {
    const std::string folder = dir.path("folder");
    const std::string target = folder + "/listing.PLM";
    const std::string cache = dir.path("cache");
    const std::string old = listing_of(1024 * 1024 + 5);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
    write_file(target, old);
    if (const std::string why = unprivileged::give_folder(dir.path()); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const auto as_user = [&] {
        // For good: the child ends here.
        auto* user = new unprivileged::AsUser(dir.path());
        if (!user->acting() || ::setresuid(::geteuid(), ::geteuid(), ::geteuid()) != 0) {
            ::_exit(3);
        }
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    };
    const auto saving = [&] { (void)save::save_file(target, bytes_of(content, 256 * 1024)); };
    const auto reset = [&] {
        ::chmod(folder.c_str(), 0700);
        write_file(target, old);
        ::chmod(folder.c_str(), 0500);
        std::filesystem::remove_all(cache + "/plim");
    };
    reset();
    const std::optional<int> calls = traced::run_killed_at(INT_MAX, saving, as_user);
    if (!calls) {
        GTEST_SKIP() << "cannot trace a child process here";
    }
    ASSERT_EQ(read_file(target), content) << "not saved as the unprivileged user";
    int part_new = 0;
    for (int stop = 0; stop <= *calls; ++stop) {
        SCOPED_TRACE("killed at call " + std::to_string(stop) + " of " + std::to_string(*calls));
        reset();
        ASSERT_TRUE(traced::run_killed_at(stop, saving, as_user).has_value());
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"listing.PLM"});
        const std::string now = read_file(target);
        if (now == old || now == content) {
            continue;
        }
        ++part_new;
        const std::vector<std::string> copies = names_in(cache + "/plim");
        ASSERT_EQ(copies.size(), 1u) << now.size() << " bytes in the file, no copy";
        EXPECT_EQ(copies[0].substr(0, 22), ".listing.PLM.plim-old-");
        EXPECT_EQ(read_file(cache + "/plim/" + copies[0]), old);
    }
    ::chmod(folder.c_str(), 0700);
    EXPECT_GT(part_new, 0) << "no kill came while the file was part new";
}

// A file with a second name, rewritten in place for both, killed at every
// call: the old content is in the file or in the copy kept beside it.
TEST_F(KillTest, AKilledRewriteOfAFileWithTwoNamesLeavesTheOldContentBeside) {
    const std::string target = dir.path("listing.PLM");
    const std::string old = listing_of(1024 * 1024 + 5);
    write_file(target, old);
    ASSERT_EQ(::link(target.c_str(), dir.path("second.PLM").c_str()), 0);
    const auto saving = [&] { (void)save::save_file(target, bytes_of(content, 256 * 1024)); };
    const std::optional<int> calls = traced::run_killed_at(INT_MAX, saving);
    if (!calls) {
        GTEST_SKIP() << "cannot trace a child process here";
    }
    ASSERT_TRUE(read_file(dir.path("second.PLM")) == content);
    int part_new = 0;
    for (int stop = 0; stop <= *calls; ++stop) {
        SCOPED_TRACE("killed at call " + std::to_string(stop) + " of " + std::to_string(*calls));
        write_file(target, old);
        for (const std::string& name : names_in(dir.path())) {
            if (name.find(save::copy_mark) != std::string::npos) {
                ::unlink(dir.path(name).c_str());
            }
        }
        ASSERT_TRUE(traced::run_killed_at(stop, saving).has_value());
        std::vector<std::string> copies;
        for (const std::string& name : names_in(dir.path())) {
            if (name.starts_with(".listing.PLM.plim-old-")) {
                copies.push_back(name);
            } else {
                EXPECT_TRUE(name == "listing.PLM" || name == "second.PLM") << name;
            }
        }
        const std::string now = read_file(target);
        if (now == old || now == content) {
            continue;
        }
        ++part_new;
        ASSERT_EQ(copies.size(), 1u) << now.size() << " bytes in the file, no copy";
        EXPECT_TRUE(read_file(dir.path(copies[0])) == old);
    }
    EXPECT_GT(part_new, 0) << "no kill came while the file was part new";
}

}  // namespace
