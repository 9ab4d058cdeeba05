// save_file on its own, with a producer and no window: links, pipes,
// devices, folders that take no new file, and small disks.
#include "save/save_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/listing/temp_dir.h"
#include "tests/save/save_files.h"
#include "tests/unprivileged.h"

namespace {

using save::Failure;
using Kind = Failure::Kind;

// Files may grow to no more than `bytes` while this lasts (RLIMIT_FSIZE).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        if (::getrlimit(RLIMIT_FSIZE, &before_) != 0) {
            return;
        }
        struct rlimit limit = before_;
        limit.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        if (set_) {
            ::setrlimit(RLIMIT_FSIZE, &before_);
        }
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool set() const { return set_; }

  private:
    struct rlimit before_ {};
    bool set_ = false;
};

// A folder that its owner may not write to while this lasts.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::string path) : path_(std::move(path)) {
        ::chmod(path_.c_str(), 0500);
    }
    ~ReadOnlyFolder() { ::chmod(path_.c_str(), 0700); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  private:
    std::string path_;
};

// A small file system of its own at `where` (a tmpfs or ramfs, of `kib` KiB
// where it takes a size, in a mount namespace that this test's thread alone
// sees). Only root can make one.
class SmallDisk {
  public:
    SmallDisk(const std::string& where, const std::string& type, int kib) : where_(where) {
        static const bool own_namespace =
            ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        const std::string options = "size=" + std::to_string(kib) + "k,mode=0755";
        std::error_code error;
        std::filesystem::create_directories(where, error);
        mounted_ = own_namespace && !error &&
                   ::mount("plim-test", where_.c_str(), type.c_str(), MS_NOSUID | MS_NODEV,
                           options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(where_.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    long long free_bytes() const {
        struct statvfs fs {};
        return ::statvfs(where_.c_str(), &fs) == 0
                   ? static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize)
                   : -1;
    }

  private:
    std::string where_;
    bool mounted_ = false;
};

class SaveFileTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { save::ignore_write_signals(); }
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        // Where a rewrite in place keeps its copy of the old content.
        ASSERT_EQ(::setenv("XDG_CACHE_HOME", dir.path("cache").c_str(), 1), 0);
    }
    void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }

    // `produce`, counting its runs in `runs`.
    save::ProduceBytes counted(save::ProduceBytes produce) {
        return [this, produce = std::move(produce)](const save::WriteBytes& write) {
            ++runs;
            return produce(write);
        };
    }

    // Acts as an unprivileged user from here, the test's folder given to
    // that user; empty when it could, else why not.
    std::string act_as_user(std::optional<unprivileged::AsUser>& user) {
        if (std::string not_given = unprivileged::give_folder(dir.path()); !not_given.empty()) {
            return not_given;
        }
        user.emplace(dir.path());
        return user->skip_reason();
    }

    TempDir dir;
    const std::string content = listing_of(4000);
    int runs = 0;
};

TEST_F(SaveFileTest, ANewFileHoldsTheContentAndNothingIsLeftBeside) {
    const std::string target = dir.path("new.PLM");
    EXPECT_EQ(describe(save::save_file(target, counted(bytes_of(content, 1000)))), "saved");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(read_file(target), content);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"new.PLM"});
}

TEST_F(SaveFileTest, AReplacementThatFailsLeavesTheOldFileAsItWas) {
    const std::string target = dir.path("keep.txt");
    const std::string old(1000, 'k');
    write_file(target, old);
    std::optional<Failure> failure;
    {
        // The content, 4000 bytes, cannot be written.
        const FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.set());
        failure = save::save_file(target, bytes_of(content));
    }
    EXPECT_EQ(describe(failure), describe(Kind::system, EFBIG));
    EXPECT_EQ(read_file(target), old);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"keep.txt"});
}

TEST_F(SaveFileTest, AProducerThatFailsLeavesTheOldFileAsItWas) {
    const std::string target = dir.path("keep.txt");
    write_file(target, "old");
    const auto failing = [](const save::WriteBytes& write) { return write("half of it") && false; };
    EXPECT_EQ(describe(save::save_file(target, failing)), describe(Kind::produce, 0));
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"keep.txt"});
}

TEST_F(SaveFileTest, SavingThroughALinkKeepsTheLinkAndThePermissions) {
    const std::string real = dir.path("real.txt");
    const std::string link = dir.path("link.txt");
    write_file(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);
    EXPECT_EQ(describe(save::save_file(link, bytes_of(content))), "saved");
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read_file(real), content);
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A file with a second name (a hard link): both names get the content.
TEST_F(SaveFileTest, AFileWithTwoNamesIsRewrittenForBoth) {
    const std::string target = dir.path("listing.PLM");
    const std::string second = dir.path("second.PLM");
    write_file(target, std::string(10'000, 'o'));
    ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
    const ino_t inode = inode_of(target);
    EXPECT_EQ(describe(save::save_file(target, bytes_of(content))), "saved");
    EXPECT_TRUE(read_file(target) == content);
    EXPECT_TRUE(read_file(second) == content);
    EXPECT_EQ(inode_of(target), inode);
    // The copy of the old content, kept beside while the file was rewritten,
    // is gone.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"listing.PLM", "second.PLM"}));
}

// An access control list that gives the user `uid` read access, as the
// system.posix_acl_access attribute holds it.
std::string acl_reading_for(uid_t uid) {
    std::string acl;
    const auto put = [&acl](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            acl += static_cast<char>(value >> (8 * i));
        }
    };
    put(2, 4);  // the version
    const std::uint32_t none = 0xFFFFFFFF;
    for (const auto& [tag, permissions, id] :
         {std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>{0x01, 6, none},  // owner
          {0x02, 4, uid},                                                          // the user
          {0x04, 4, none},                                                         // group
          {0x10, 4, none},                                                         // mask
          {0x20, 0, none}}) {                                                      // others
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return acl;
}

std::optional<std::string> attribute(const std::string& path, const char* name) {
    std::string value(4096, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (size < 0) {
        return std::nullopt;
    }
    value.resize(static_cast<std::size_t>(size));
    return value;
}

// On each file system where the tests keep their files: TMPDIR (or /tmp),
// and the tmpfs /dev/shm, which takes user attributes since Linux 6.6.
class Attributes : public ::testing::TestWithParam<std::string> {};

TEST_P(Attributes, ComeAlongWithAReplacement) {
    if (!std::filesystem::is_directory(GetParam())) {
        GTEST_SKIP() << "no " << GetParam() << " here";
    }
    const TempDir where(GetParam());
    ASSERT_TRUE(where.ok());
    const std::string target = where.path("listing.PLM");
    write_file(target, "old");
    const std::string note = "a note of the user's";
    if (::setxattr(target.c_str(), "user.plim.note", note.data(), note.size(), 0) != 0) {
        GTEST_SKIP() << GetParam() << " takes no user attributes: " << std::strerror(errno);
    }
    const std::string acl = acl_reading_for(12345);
    const bool has_acl =
        ::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);

    EXPECT_EQ(describe(save::save_file(target, bytes_of(listing_of(4000)))), "saved");
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not rewritten
    EXPECT_EQ(read_file(target), listing_of(4000));
    EXPECT_EQ(attribute(target, "user.plim.note"), note);
    if (has_acl) {
        EXPECT_EQ(attribute(target, "system.posix_acl_access"), acl);
    } else {
        std::cout << GetParam() << " takes no access control list; only the attribute tested\n";
    }
    EXPECT_EQ(after.st_mode, before.st_mode);
}

INSTANTIATE_TEST_SUITE_P(TemporaryFileSystems, Attributes,
                         ::testing::Values(std::filesystem::temp_directory_path().string(),
                                           std::string("/dev/shm")),
                         [](const auto& info) {
                             return info.index == 0 ? std::string("TemporaryFolder")
                                                    : std::string("DevShm");
                         });

// Links to a missing file, through a linked folder too, and a loop.
TEST_F(SaveFileTest, ALinkToAMissingFileCreatesIt) {
    ASSERT_EQ(::mkdir(dir.path("real").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("real", dir.path("folder").c_str()), 0);
    ASSERT_EQ(::symlink("folder/missing.PLM", dir.path("first").c_str()), 0);
    ASSERT_EQ(::symlink("first", dir.path("link.PLM").c_str()), 0);
    EXPECT_EQ(describe(save::save_file(dir.path("link.PLM"), bytes_of(content))), "saved");
    EXPECT_EQ(read_file(dir.path("real/missing.PLM")), content);
    EXPECT_EQ(names_in(dir.path("real")), std::vector<std::string>{"missing.PLM"});

    ASSERT_EQ(::symlink("loop.PLM", dir.path("loop.PLM").c_str()), 0);
    EXPECT_EQ(describe(save::save_file(dir.path("loop.PLM"), bytes_of(content))),
              describe(Kind::system, ELOOP));
}

TEST_F(SaveFileTest, ADeviceIsWrittenToAsItIs) {
    EXPECT_EQ(describe(save::save_file("/dev/null", bytes_of(content))), "saved");
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    if (::access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(describe(save::save_file("/dev/full", bytes_of(content))),
                  describe(Kind::system, ENOSPC));
    }
}

// A pipe and what reads it: all of it, nothing (no reader at all), the first
// piece only, or nothing for longer than the save waits.
struct PipeCase {
    const char* name;
    const char* reader;  // all, none, quits, idle
    Kind kind;           // with `error`, when the save fails
    int error;           // -1 when saved
};

void PrintTo(const PipeCase& c, std::ostream* out) {
    *out << c.name;
}

class Pipes : public SaveFileTest, public ::testing::WithParamInterface<PipeCase> {};

TEST_P(Pipes, GetWhatTheirReaderTakes) {
    const PipeCase& c = GetParam();
    const std::string reader = c.reader;
    const std::string fifo = dir.path("pipe.PLM");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // About 240 KB, far more than a pipe holds.
    const std::string long_content = listing_of(240'000);
    const int fd = reader == "none" ? -1 : ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_EQ(fd < 0, reader == "none");
    std::string received;
    std::thread reading([&] {
        if (reader != "all" && reader != "quits") {
            return;
        }
        char buffer[4096];
        for (;;) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 10'000) <= 0) {
                break;
            }
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                received.append(buffer, static_cast<std::size_t>(n));
            }
            if (n == 0 || (n > 0 && reader == "quits")) {
                break;
            }
        }
        ::close(fd);
    });
    const auto failure =
        save::save_file(fifo, bytes_of(long_content), std::chrono::milliseconds(300));
    reading.join();
    if (reader == "idle") {
        ::close(fd);
    }
    if (c.error < 0) {
        EXPECT_EQ(describe(failure), "saved");
        EXPECT_EQ(received, long_content);
    } else {
        EXPECT_EQ(describe(failure), describe(c.kind, c.error));
    }
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Cases, Pipes,
                         ::testing::Values(PipeCase{"ReadsAll", "all", Kind::system, -1},
                                           PipeCase{"NoReader", "none", Kind::no_reader, ENXIO},
                                           PipeCase{"QuitsEarly", "quits", Kind::system, EPIPE},
                                           PipeCase{"NeverReads", "idle", Kind::stalled, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A user's writable file in a folder that the user may not write to: it is
// rewritten where it is, or left as it was.
struct InPlaceCase {
    const char* name;
    std::string old;
    rlim_t size_limit;  // RLIMIT_FSIZE, 0 for none
    int error;          // 0 when saved
};

void PrintTo(const InPlaceCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadOnlyFolders : public SaveFileTest, public ::testing::WithParamInterface<InPlaceCase> {};

TEST_P(ReadOnlyFolders, AreWrittenInPlace) {
    const InPlaceCase& c = GetParam();
    const std::string folder = dir.path("folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string target = folder + "/listing.PLM";
    write_file(target, c.old);
    const ino_t inode = inode_of(target);
    std::optional<Failure> failure;
    {
        // Root may write to any folder: saved as a user.
        std::optional<unprivileged::AsUser> user;
        if (const std::string why = act_as_user(user); !why.empty()) {
            GTEST_SKIP() << why;
        }
        const ReadOnlyFolder read_only(folder);
        std::optional<FileSizeLimit> limit;
        if (c.size_limit > 0) {
            limit.emplace(c.size_limit);
            ASSERT_TRUE(limit->set());
        }
        failure = save::save_file(target, counted(bytes_of(content)));
    }
    EXPECT_EQ(describe(failure), c.error ? describe(Kind::system, c.error) : "saved");
    EXPECT_EQ(runs, 1);  // the bytes are produced once
    EXPECT_EQ(read_file(target), c.error ? c.old : content);
    EXPECT_EQ(inode_of(target), inode);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"listing.PLM"});
    // The copy of the old content is gone: the file is whole.
    EXPECT_EQ(names_in(dir.path("cache/plim")), std::vector<std::string>{});
}

// Where no copy of the old content can be kept, the file is not rewritten.
TEST_F(SaveFileTest, ARewriteInPlaceWithoutACopyIsRefused) {
    const std::string folder = dir.path("folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string target = folder + "/listing.PLM";
    write_file(target, "old");
    std::optional<unprivileged::AsUser> user;
    if (const std::string why = act_as_user(user); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const ReadOnlyFolder read_only(folder);
    // A cache folder that the user may not write to.
    ASSERT_EQ(::mkdir(dir.path("cache").c_str(), 0500), 0);
    EXPECT_EQ(describe(save::save_file(target, bytes_of(content))),
              describe(Kind::no_copy, EACCES));
    EXPECT_EQ(read_file(target), "old");
    // A file that may be written but not read: no copy of it.
    ASSERT_EQ(::chmod(dir.path("cache").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0200), 0);
    EXPECT_EQ(describe(save::save_file(target, bytes_of(content))),
              describe(Kind::no_copy, EACCES));
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(names_in(dir.path("cache")), std::vector<std::string>{});
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"listing.PLM"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOnlyFolders,
    ::testing::Values(InPlaceCase{"OldIsShorter", "old", 0, 0},
                      InPlaceCase{"OldIsLonger", std::string(20'000, 'o'), 0, 0},
                      InPlaceCase{"FileSizeLimit", std::string(1000, 'k'), 1000, EFBIG}),
    [](const auto& info) { return std::string(info.param.name); });

// A 64 KiB disk, nearly full: a content of 45,000 bytes fits or not, and
// whatever does not fit leaves the old file as it was and nothing else
// behind. On a file system that cannot reserve space for a rewrite in
// place, the save is refused.
struct DiskCase {
    const char* name;
    const char* type;
    bool folder_writable;
    bool as_user;
    std::optional<std::string> old;  // none for no old file
    int free_kib;                    // what the disk has left, -1 unfilled
    Kind kind;                       // with `error`, when the save fails
    int error;                       // -1 when saved
};

void PrintTo(const DiskCase& c, std::ostream* out) {
    *out << c.name;
}

class SmallDisks : public SaveFileTest, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(SmallDisks, KeepTheOldFileWhenTheNewOneDoesNotFit) {
    const DiskCase& c = GetParam();
    const bool saved = c.error < 0;
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can mount the small disk";
    }
    const auto user = unprivileged::user_for_root();
    if (!user) {
        GTEST_SKIP() << "this system has no user nobody to act as";
    }
    const std::string expected = listing_of(45'000);
    // The user's folder on the small disk, the path to it open to all.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    SmallDisk disk(dir.path("disk"), c.type, 64);
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount " << c.type << " here";
    }
    const std::string folder = dir.path("disk/user");
    const std::string target = folder + "/listing.PLM";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    if (c.old) {
        write_file(target, *c.old);
        ASSERT_EQ(::chown(target.c_str(), user->uid, user->gid), 0);
    }
    ASSERT_EQ(::chown(folder.c_str(), user->uid, user->gid), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_writable ? 0755 : 0555), 0);
    // The user's cache folder, off the small disk.
    ASSERT_EQ(::mkdir(dir.path("cache").c_str(), 0700), 0);
    ASSERT_EQ(::chown(dir.path("cache").c_str(), user->uid, user->gid), 0);
    if (c.free_kib >= 0) {
        write_file(
            dir.path("disk/filler"),
            std::string(static_cast<std::size_t>(disk.free_bytes() - c.free_kib * 1024), 'f'));
        ASSERT_EQ(disk.free_bytes(), c.free_kib * 1024);
    }

    std::optional<Failure> failure;
    {
        std::optional<unprivileged::AsUser> as_user;
        if (c.as_user) {
            as_user.emplace();
            ASSERT_TRUE(as_user->acting()) << as_user->skip_reason();
        }
        failure = save::save_file(target, bytes_of(expected, 8192));
    }
    EXPECT_EQ(describe(failure), saved ? "saved" : describe(c.kind, c.error));
    if (saved) {
        EXPECT_EQ(read_file(target), expected);
    } else if (!c.old) {
        EXPECT_FALSE(std::filesystem::exists(target));
    } else {
        EXPECT_EQ(read_file(target), *c.old);
    }
    EXPECT_EQ(names_in(folder), !c.old && !saved ? std::vector<std::string>()
                                                 : std::vector<std::string>{"listing.PLM"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmallDisks,
    ::testing::Values(DiskCase{"NewNamePartFits", "tmpfs", true, false, std::nullopt, 12,
                               Kind::system, ENOSPC},
                      DiskCase{"ReplacementPartFits", "tmpfs", true, false, "old listing", 12,
                               Kind::system, ENOSPC},
                      DiskCase{"ReadOnlyFolderPartFits", "tmpfs", false, true, "old listing", 12,
                               Kind::system, ENOSPC},
                      DiskCase{"ReadOnlyFolderFits", "tmpfs", false, true,
                               std::string(48 * 1024, 'o'), -1, Kind::system, -1},
                      DiskCase{"ReadOnlyFolderNoReservation", "ramfs", false, true, "old listing",
                               -1, Kind::in_place_refused, EACCES}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
