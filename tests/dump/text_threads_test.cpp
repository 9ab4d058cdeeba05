// plim-dump --text on several threads (PLIM_THREADS) writes what it writes
// on one, byte for byte: for text whose characters cross the blocks that the
// threads take, for ranges, pipes and an empty file, and when the output
// refuses what it is given part-way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/dump/run_dump.h"
#include "tests/listing/temp_dir.h"

namespace {

std::vector<unsigned char> random_bytes(std::size_t size) {
    std::mt19937 generator(25);
    std::vector<unsigned char> bytes(size);
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(generator());
    }
    return bytes;
}

// `lead` then `piece` over and over, to `size` bytes.
std::vector<unsigned char> repeated(const std::string& lead, const std::string& piece,
                                    std::size_t size) {
    std::vector<unsigned char> bytes(lead.begin(), lead.end());
    while (bytes.size() < size) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    bytes.resize(size);
    return bytes;
}

// ASCII, with `character` across the end of every page, from the start and
// from -s 1001 (which ends pages 233 bytes later), beginning one to three
// bytes before it: across the end of every block that plim-dump lists,
// whatever their size in pages.
std::vector<unsigned char> across_pages(const std::string& character, std::size_t size) {
    std::vector<unsigned char> bytes = repeated("", "text ", size);
    std::size_t k = 0;
    for (std::size_t end = 256; end + 256 < size; end += 256) {
        for (const std::size_t at : {end, end + 1001 % 256}) {
            const std::size_t before = 1 + k++ % (character.size() - 1);
            std::copy(character.begin(), character.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at - before));
        }
    }
    return bytes;
}

// Shift_JIS lead bytes, which make pairs with each other, but for a space at
// `at`, which ends no pair: from there on the pairs start one byte later
// than from a start before it that is as far from `at` as an even count.
std::vector<unsigned char> lead_bytes(std::size_t at, std::size_t size) {
    std::vector<unsigned char> bytes(size, 0x81);
    bytes[at] = ' ';
    return bytes;
}

struct Case {
    const char* name;
    const char* encoding;
    std::vector<unsigned char> bytes;
    std::vector<std::string> options;  // before the file
    bool from_pipe = false;            // standard input, a pipe, instead of the file
};

std::vector<Case> cases() {
    // Of lengths that are not a multiple of a page, over some ten blocks.
    constexpr std::size_t size = 700'003;
    return {
        {"random bytes", "shift_jis", random_bytes(size), {}},
        {"random bytes", "euc-jp", random_bytes(size), {}},
        {"random bytes", "utf-8", random_bytes(size), {}},
        // Pairs that start at odd positions, all through the file: each block
        // starts from the carry of the one before, which a thread that
        // starts it afresh does not guess.
        {"Shift_JIS lead bytes", "shift_jis", lead_bytes(0, size), {}},
        {"Shift_JIS lead bytes, a space among them", "shift_jis", lead_bytes(100'000, size), {}},
        {"EUC-JP characters of three bytes", "euc-jp", repeated("A", "\x8f\xb0\xa1", size), {}},
        {"EUC-JP three bytes across pages", "euc-jp", across_pages("\x8f\xb0\xa1", size), {}},
        {"EUC-JP three bytes, from 1001",
         "euc-jp",
         across_pages("\x8f\xb0\xa1", size),
         {"-s", "1001"}},
        {"UTF-8 characters of four bytes", "utf-8", repeated("AB", "\xf0\x9f\x98\x80", size), {}},
        {"UTF-8 four bytes across pages", "utf-8", across_pages("\xf0\x9f\x98\x80", size), {}},
        {"UTF-8 four bytes, from 1001",
         "utf-8",
         across_pages("\xf0\x9f\x98\x80", size),
         {"-s", "1001"}},
        {"a range", "shift_jis", random_bytes(size), {"-s", "1001", "-n", "1000003"}},
        {"a range of lead bytes",
         "shift_jis",
         lead_bytes(100'001, size),
         {"-s", "70001", "-n", "1500000"}},
        {"a pipe", "euc-jp", random_bytes(size), {}, true},
        {"a pipe with a range",
         "shift_jis",
         lead_bytes(100'001, size),
         {"-s", "999", "-n", "1M"},
         true},
        {"an empty file", "utf-8", {}, {}},
        {"less than a page", "shift_jis", lead_bytes(0, 100), {}},
    };
}

class TextThreadsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()) << std::strerror(errno); }

    TempDir dir;
};

DumpCall text_call(const std::string& threads, std::vector<std::string> args) {
    DumpCall call;
    call.args = std::move(args);
    call.locale = "C.UTF-8";
    call.environment = {"PLIM_THREADS=" + threads};
    return call;
}

TEST_F(TextThreadsTest, WriteWhatOneThreadWrites) {
    for (const Case& c : cases()) {
        const std::string path = dir.write("in", c.bytes);
        std::vector<std::string> args = c.options;
        args.push_back(std::string("--text=") + c.encoding);
        args.push_back(c.from_pipe ? "-" : path);
        DumpCall call = text_call("1", args);
        if (c.from_pipe) {
            call.input = &c.bytes;
        }
        const DumpRun one = run_dump(dir, call);
        ASSERT_EQ(one.status, 0) << c.name << ": " << one.err;
        ASSERT_GT(one.out.size(), c.bytes.size() / 2) << c.name;
        for (const char* threads : {"2", "5"}) {
            call.environment = {std::string("PLIM_THREADS=") + threads};
            const DumpRun several = run_dump(dir, call);
            EXPECT_EQ(several.status, 0) << c.name << ", " << threads << " threads";
            EXPECT_EQ(several.err, one.err) << c.name << ", " << threads << " threads";
            EXPECT_EQ(several.out.size(), one.out.size())
                << c.name << ", " << threads << " threads";
            EXPECT_TRUE(several.out == one.out) << c.name << ", " << threads << " threads";
        }
    }
}

// Output that is refused: part-way, by a pipe whose reader goes after some
// pages (written to as a file with -o, which reports it, and as standard
// output, which a SIGPIPE ends), and at once by a full device. Whatever the
// threads, plim-dump ends as on one, having written the listing's start.
TEST_F(TextThreadsTest, RefusedOutputEndsAsOnOneThread) {
    if (::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    const std::string path = dir.write("in", random_bytes(3'000'001));
    const DumpRun whole = run_dump(dir, text_call("1", {"--text=shift_jis", path}));
    ASSERT_EQ(whole.status, 0) << whole.err;
    struct Output {
        const char* name;
        std::vector<std::string> options;
        bool pipe;  // standard output is a pipe read for a while
    };
    const Output outputs[] = {
        {"-o to a pipe that closes", {"-o", "/dev/stdout"}, true},
        {"a pipe that closes", {}, true},
        {"-o /dev/full", {"-o", "/dev/full"}, false},
        {"/dev/full", {}, false},
    };
    for (const Output& output : outputs) {
        DumpRun runs[2];
        std::string read[2];
        const char* thread_counts[2] = {"1", "4"};
        for (int k = 0; k < 2; ++k) {
            std::vector<std::string> args = output.options;
            args.push_back("--text=shift_jis");
            args.push_back(path);
            DumpCall call = text_call(thread_counts[k], args);
            int fds[2] = {-1, -1};
            std::thread reader;
            if (output.pipe) {
                ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0) << std::strerror(errno);
                call.out_path = "/dev/fd/" + std::to_string(fds[1]);
                // Some five blocks' pages, then no reader.
                reader = std::thread([&read, k, fd = fds[0]] {
                    char piece[65536];
                    while (read[k].size() < 2'000'000) {
                        const ssize_t got = ::read(fd, piece, sizeof piece);
                        if (got <= 0) {
                            break;
                        }
                        read[k].append(piece, static_cast<std::size_t>(got));
                    }
                    ::close(fd);
                });
            } else {
                call.out_path = "/dev/full";
            }
            runs[k] = run_dump(dir, call);
            if (output.pipe) {
                ::close(fds[1]);
                reader.join();
                EXPECT_GE(read[k].size(), 2'000'000u) << output.name;
                EXPECT_EQ(whole.out.compare(0, read[k].size(), read[k]), 0) << output.name;
            }
        }
        // 1 where plim-dump tells why; a SIGPIPE (no status) on standard output.
        EXPECT_EQ(runs[0].status, output.pipe && output.options.empty() ? -1 : 1) << output.name;
        EXPECT_EQ(runs[1].status, runs[0].status) << output.name;
        EXPECT_EQ(runs[1].err, runs[0].err) << output.name;
    }
}

}  // namespace
