// The copies of a file's old content that killed rewrites in place left:
// a later save of the file that succeeds removes those that nothing can be
// lost with, names those that may hold the only old content, and leaves
// alone those that a running save holds and those of other files.
#include "save/old_copies.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "save/save_file.h"
#include "system/descriptor.h"
#include "tests/listing/temp_dir.h"
#include "tests/save/save_files.h"
#include "tests/traced_calls.h"

namespace {

// A copy that an earlier save left, and what becomes of it.
struct CopyCase {
    const char* name;
    bool in_cache;        // in the cache folder rather than beside the file
    const char* copy;     // its content
    const char* before;   // the file's content before the save
    const char* saved;    // what the save writes
    const char* copy_of;  // its attribute, when it has one ("" for the file itself)
    bool held;            // a running save holds it
    enum { removed, named, left } outcome;
};

void PrintTo(const CopyCase& c, std::ostream* out) {
    *out << c.name;
}

class OldCopiesTest : public ::testing::TestWithParam<CopyCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        ASSERT_EQ(::setenv("XDG_CACHE_HOME", dir.path("cache").c_str(), 1), 0);
        std::filesystem::create_directories(dir.path("cache/plim"));
    }
    void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }
    TempDir dir;
};

TEST_P(OldCopiesTest, ASaveSettlesThem) {
    const CopyCase& c = GetParam();
    const std::string target = dir.path("listing.PLM");
    write_file(target, c.before);
    const std::string copy =
        (c.in_cache ? dir.path("cache/plim") : dir.path()) + "/.listing.PLM.plim-old-Ab3dE9";
    write_file(copy, c.copy);
    if (c.copy_of) {
        const std::string of = *c.copy_of ? std::string(c.copy_of) : target;
        if (::setxattr(copy.c_str(), save::copy_of_attribute, of.data(), of.size(), 0) != 0) {
            GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
        }
    }
    // The user's own files, named alike, and a running save's copy.
    const std::vector<std::string> own = {
        ".listing.PLM.plim-old-Ab3dE", "listing.PLM.plim-old-Ab3dE9", ".other.PLM.plim-old-Ab3dE9"};
    for (const std::string& name : own) {
        write_file(dir.path(name), c.before);
    }
    sys::Descriptor running;
    if (c.held) {
        running.reset(::open(copy.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(running.get(), LOCK_EX), 0);
    }

    save::Saved saved;
    ASSERT_EQ(describe(save::save_file(target, bytes_of(c.saved), save::stall_timeout,
                                       save::Replace::allowed, &saved)),
              "saved");
    EXPECT_EQ(read_file(target), c.saved);
    for (const std::string& name : own) {
        EXPECT_EQ(read_file(dir.path(name)), c.before) << name;
    }
    EXPECT_EQ(std::filesystem::exists(copy), c.outcome != CopyCase::removed);
    EXPECT_EQ(saved.old_copies, c.outcome == CopyCase::named ? std::vector<std::string>{copy}
                                                             : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OldCopiesTest,
    ::testing::Values(
        // The killed rewrite had not changed the file yet.
        CopyCase{"TheFileAsItWas", false, "old", "old", "new", nullptr, false, CopyCase::removed},
        CopyCase{"TheFileAsItWasInTheCache", true, "old", "old", "new", "", false,
                 CopyCase::removed},
        // The killed rewrite had written the whole listing, which is saved again.
        CopyCase{"TheListingSavedAgain", false, "old", "new", "new", nullptr, false,
                 CopyCase::removed},
        // The file is part new: the copy may hold the only old content.
        CopyCase{"APartNewFile", false, "old content", "new cont", "newer", nullptr, false,
                 CopyCase::named},
        CopyCase{"APartNewFileInTheCache", true, "old content", "new cont", "newer", "", false,
                 CopyCase::named},
        // Another file of the same name, in another folder.
        CopyCase{"AnotherFilesCopy", true, "old", "old", "new", "/elsewhere/listing.PLM", false,
                 CopyCase::left},
        CopyCase{"AnotherFilesCopyWithALongerPath", true, "old", "old", "new",
                 "/a/folder/whose/path/is/longer/than/any/folder/that/the/tests/make/listing.PLM",
                 false, CopyCase::left},
        // A save that runs holds its copy.
        CopyCase{"ARunningSavesCopy", false, "old", "old", "new", nullptr, true, CopyCase::left}),
    [](const auto& info) { return std::string(info.param.name); });

// A save that fails settles nothing.
TEST(OldCopies, AFailedSaveLeavesThem) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string target = dir.path("listing.PLM");
    write_file(target, "old");
    const std::string copy = dir.path(".listing.PLM.plim-old-Ab3dE9");
    write_file(copy, "old");
    save::Saved saved;
    const auto failing = [](const save::WriteBytes& write) {
        write("part");
        return false;
    };
    EXPECT_EQ(describe(save::save_file(target, failing, save::stall_timeout, save::Replace::allowed,
                                       &saved)),
              "produce: -");
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_TRUE(saved.old_copies.empty());
}

// A rewrite in place killed while the file was part new leaves its copy;
// the next save of the file names it and keeps it, and once the file holds
// that copy's content again, the next save removes it.
TEST(OldCopies, AKilledRewritesCopyIsNamedByTheNextSave) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string target = dir.path("listing.PLM");
    const std::string old = listing_of(1024 * 1024 + 5);
    const std::string content = listing_of(4 * 1024 * 1024);
    write_file(target, old);
    ASSERT_EQ(::link(target.c_str(), dir.path("second.PLM").c_str()), 0);
    const auto copies = [&] {
        std::vector<std::string> found;
        for (const std::string& name : names_in(dir.path())) {
            if (name.starts_with(".listing.PLM.plim-old-")) {
                found.push_back(dir.path(name));
            }
        }
        return found;
    };
    // Killed at the first write after the copy was made and named.
    bool named = false;
    const auto saving = [&] { (void)save::save_file(target, bytes_of(content, 256 * 1024)); };
    const auto ended = traced::trace(saving, [&](const traced::Call&) {
        if (!named) {
            named = !copies().empty();
            return traced::run_it();
        }
        return traced::kill_child();
    });
    if (!ended) {
        GTEST_SKIP() << "cannot trace a child process here";
    }
    ASSERT_EQ(copies().size(), 1u);
    const std::string copy = copies()[0];
    ASSERT_TRUE(read_file(copy) == old);

    // The file may have changed: the copy is named, not removed.
    write_file(target, "part new");
    save::Saved saved;
    ASSERT_EQ(describe(save::save_file(target, bytes_of("newer"), save::stall_timeout,
                                       save::Replace::allowed, &saved)),
              "saved");
    EXPECT_EQ(saved.old_copies, std::vector<std::string>{copy});
    EXPECT_EQ(copies(), std::vector<std::string>{copy});

    // The old content is back in the file (the user took it from the copy).
    write_file(target, old);
    ASSERT_EQ(describe(save::save_file(target, bytes_of("newest"), save::stall_timeout,
                                       save::Replace::allowed, &saved)),
              "saved");
    EXPECT_TRUE(saved.old_copies.empty());
    EXPECT_TRUE(copies().empty());
}

}  // namespace
