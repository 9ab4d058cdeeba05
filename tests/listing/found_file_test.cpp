// The page routine reads the file that it found and told the length of,
// even when the name is given to another file in between, and finds a pipe
// without opening it, so that the pipe's writer notices nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "listing/page.h"
#include "tests/listing/reference.h"
#include "tests/listing/temp_dir.h"
#include "tests/listing/test_bytes.h"
#include "tests/traced_calls.h"

namespace {

// What a page result shows, to compare.
std::string shown(const listing::PageResult& page) {
    if (page.refused()) {
        return "refused";
    }
    if (page.failed()) {
        return "failed: " + page.error;
    }
    return page.caption + "\n" + page.text;
}

// The name that a call looks at without opening it for reading, if it does.
std::optional<std::string> looks_at(const traced::Call& call) {
    switch (call.number) {
#ifdef SYS_stat
        case SYS_stat:
            return call.string_arg(0);
#endif
        case SYS_newfstatat:
        case SYS_statx:
            return call.string_arg(1);
        default:
            if (call.opens() && (call.open_flags() & O_PATH) == O_PATH) {
                return call.string_arg(call.number == SYS_openat ? 1 : 0);
            }
            return std::nullopt;
    }
}

class FoundFile : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
    TempDir dir;
};

// Another program puts a link to /dev/zero in the file's place once the
// routine has looked at the file (stat(), or an O_PATH open of the name),
// as it opens a file for reading.
TEST_F(FoundFile, IsTheFileRead) {
    const auto bytes = random_bytes(600, 22);
    const std::string path = dir.write("listed.bin", bytes);
    const std::string other = dir.path("other");
    ASSERT_EQ(::symlink("/dev/zero", other.c_str()), 0);
    bool looked = false;
    bool swapped = false;
    const auto said = traced::run_traced(
        [&] { return shown(listing::read_page(path, 1)); },
        [&](const traced::Call& call) {
            const auto looking = looks_at(call);
            if (looking && *looking == path) {
                looked = true;
            } else if (call.opens() && looked && !swapped && (call.open_flags() & O_PATH) == 0) {
                swapped = ::rename(other.c_str(), path.c_str()) == 0;
            }
            return traced::run_it();
        });
    if (!said) {
        GTEST_SKIP() << "cannot trace a child process here";
    }
    ASSERT_TRUE(swapped) << "the routine opened nothing for reading after looking at the file";
    EXPECT_EQ(*said, path + "  256 / 600 Bytes - PLIM\n" +
                         reference::page(0, {bytes.begin(), bytes.begin() + 256}));
}

// A pipe whose writer waits for a reader: the routine refuses it (its
// length is 0) without being that reader.
TEST_F(FoundFile, APipeIsNotOpened) {
    const std::string fifo = dir.path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> opened{false};
    std::atomic<pid_t> writer_id{0};
    std::thread writer([&] {
        writer_id = ::gettid();
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
        opened = true;
        if (fd >= 0) {
            ::close(fd);
        }
    });
    // Once the writer waits in its open() (for ten seconds at most).
    std::string call;
    for (int tries = 0; tries < 10'000 && call.rfind(std::to_string(SYS_openat) + ' ', 0) != 0;
         ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::ifstream in("/proc/self/task/" + std::to_string(writer_id) + "/syscall");
        std::getline(in, call);
    }
    EXPECT_FALSE(opened);
    EXPECT_EQ(shown(listing::read_page(fifo, 1)), "refused");
    // A writer let through would be running by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(opened) << "the routine opened the pipe for reading";
    // Let the writer go.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    ::close(reader);
}

}  // namespace
