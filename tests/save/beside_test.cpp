// The file written beside a target where the file system makes no unnamed
// file: its hidden name, its lock, and the removal of what killed saves left.
#include "save/beside.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "system/descriptor.h"
#include "system/write.h"
#include "tests/listing/temp_dir.h"
#include "tests/save/save_files.h"
#include "tests/traced_calls.h"

namespace {

using save::NewFile;

class BesideTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }

    TempDir dir;
};

TEST_F(BesideTest, ANamedFileIsHiddenAndSaysWhatItIs) {
    const std::string target = dir.path("listing.PLM");
    {
        NewFile file;
        ASSERT_EQ(file.create(target, 0600, NewFile::Unnamed::never), 0);
        const std::string prefix = dir.path(".listing.PLM.plim-save-");
        EXPECT_EQ(file.name().substr(0, prefix.size()), prefix);
        EXPECT_EQ(file.name().size(), prefix.size() + 6);
        EXPECT_EQ(names_in(dir.path()).size(), 1u);
    }
    // Not put in place: removed.
    EXPECT_TRUE(names_in(dir.path()).empty());

    NewFile file;
    ASSERT_EQ(file.create(target, 0600, NewFile::Unnamed::never), 0);
    ASSERT_EQ(::write(file.fd(), "new", 3), 3);
    ASSERT_EQ(file.put_in_place(target), 0);
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"listing.PLM"});
}

// A long name is cut so that the hidden one stays a valid name.
TEST_F(BesideTest, ALongNameIsCut) {
    const std::string target = dir.path(std::string(NAME_MAX, 'n'));
    NewFile file;
    ASSERT_EQ(file.create(target, 0600, NewFile::Unnamed::never), 0);
    EXPECT_EQ(file.put_in_place(target), 0);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{std::string(NAME_MAX, 'n')});
}

TEST_F(BesideTest, LeftoversThatNoSaveOwnsAreRemoved) {
    const auto make = [&](const std::string& name) {
        write_file(dir.path(name), "left");
        return dir.path(name);
    };
    make(".a.PLM.plim-save-Abc123");  // a killed save's
    const std::string owned = make(".b.PLM.plim-save-Xyz789");
    // The user's own files, named alike.
    make("a.PLM.plim-save-Abc123");
    make(".a.PLM.plim-save-Abc12");
    make(".a.PLM.plim-save-Abc12!");
    make("a.PLM.eb7CDaGd");
    ASSERT_EQ(::mkdir(dir.path(".c.plim-save-Folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(owned.c_str(), dir.path(".d.plim-save-Link00").c_str()), 0);

    // A save that runs holds the lock on its file.
    sys::Descriptor running(::open(owned.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(running.get(), LOCK_EX), 0);
    save::remove_leftovers(dir.path());
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{".a.PLM.plim-save-Abc12", ".a.PLM.plim-save-Abc12!",
                                        ".b.PLM.plim-save-Xyz789", ".c.plim-save-Folder",
                                        ".d.plim-save-Link00", "a.PLM.eb7CDaGd",
                                        "a.PLM.plim-save-Abc123"}));
    // Once that save has ended, its file is a leftover too.
    running.reset();
    save::remove_leftovers(dir.path());
    EXPECT_EQ(read_file(owned), "(unreadable)");
}

// The named way killed at each of its calls: what it left is removed.
TEST_F(BesideTest, WhatAKilledSaveLeftIsRemoved) {
    const std::string target = dir.path("listing.PLM");
    const std::string content = listing_of(1024 * 1024);
    const auto saving = [&] {
        NewFile file;
        if (file.create(target, 0600, NewFile::Unnamed::never) == 0 &&
            sys::write_all(file.fd(), content.data(), content.size()).ok() &&
            ::fdatasync(file.fd()) == 0) {
            (void)file.put_in_place(target);
        }
    };
    const std::optional<int> calls = traced::run_killed_at(INT_MAX, saving);
    if (!calls) {
        GTEST_SKIP() << "cannot trace a child process here";
    }
    int left = 0;
    for (int stop = 0; stop <= *calls; ++stop) {
        SCOPED_TRACE("killed at call " + std::to_string(stop));
        write_file(target, "old");
        ASSERT_TRUE(traced::run_killed_at(stop, saving).has_value());
        left += names_in(dir.path()).size() > 1;
        save::remove_leftovers(dir.path());
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"listing.PLM"});
        const std::string now = read_file(target);
        EXPECT_TRUE(now == "old" || now == content) << now.size() << " bytes";
    }
    EXPECT_GT(left, 0) << "no kill left a file behind: the removal was not tried";
}

}  // namespace
