// plim-dump -s/-n: a range of a file, with the file's own offsets, from a
// regular file (which it seeks) and from a pipe (which it reads); the numbers
// they take; '-' for standard input; its own output refused as input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "listing/format.h"
#include "listing/page.h"
#include "tests/dump/run_dump.h"
#include "tests/listing/reference.h"
#include "tests/listing/temp_dir.h"
#include "tests/listing/test_bytes.h"

namespace {

// What plim-dump writes for bytes [first, first + count) of `bytes`, which
// it calls `path`: pages of 256 from `first` on.
std::string expected_range(const std::string& path, const std::vector<unsigned char>& bytes,
                           std::size_t first, std::size_t count) {
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(first);
    return listing::file_name_line(path) +
           reference::pages(first, {from, from + static_cast<std::ptrdiff_t>(count)}) + "\r\n";
}

class RangeTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()) << std::strerror(errno); }

    DumpRun run(const std::vector<std::string>& args,
                const std::vector<unsigned char>* input = nullptr) {
        DumpCall call;
        call.args = args;
        call.input = input;
        return run_dump(dir, call);
    }

    // A file of `size` bytes that holds no data: it reads as zeros.
    std::string sparse(const std::string& name, std::uint64_t size) {
        const std::string path = dir.path(name);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0) << std::strerror(errno);
        EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0) << std::strerror(errno);
        ::close(fd);
        return path;
    }

    TempDir dir;
};

// Bytes 256 to 855: three pages, the last one ending in a short line, as
// the page routine formats them from that position.
TEST_F(RangeTest, SkipAndLengthGiveThePagesOfThatRange) {
    const auto bytes = random_bytes(1000, 1);
    const std::string path = dir.write("file", bytes);
    const DumpRun r = run({"-s", "0x100", "-n", "600", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected_range(path, bytes, 256, 600));
    const auto lines = reference::lines(r.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[4].substr(0, 8), "0000256|");
    EXPECT_EQ(lines[lines.size() - 3].substr(0, 8), "0000848|");

    // The same pages as the page routine gives for a file that ends there.
    const std::string ending =
        dir.write("ending", std::vector<unsigned char>(bytes.begin(), bytes.begin() + 856));
    std::string pages;
    for (std::int64_t pos = 257; pos <= 856;) {
        const auto page = listing::read_page(ending, pos);
        ASSERT_TRUE(page.is_page()) << page.error;
        pages += page.text;
        pos = page.file_pos;
    }
    EXPECT_EQ(r.out, listing::file_name_line(path) + pages + "\r\n");
}

// Every combination that matters, from the file and from a pipe alike.
TEST_F(RangeTest, RangesFromAFileAndFromAPipe) {
    const auto bytes = random_bytes(3000, 2);
    const std::string path = dir.write("file", bytes);
    const struct {
        std::string skip;
        std::string length;  // empty: none
        std::size_t first;
        std::size_t count;
    } cases[] = {
        {"0", "", 0, 3000},           {"5", "", 5, 2995},         {"16", "16", 16, 16},
        {"17", "1", 17, 1},           {"2999", "", 2999, 1},      {"3000", "", 3000, 0},
        {"4000", "", 4000, 0},        {"0", "0", 0, 0},           {"0", "99999", 0, 3000},
        {"1000", "1000", 1000, 1000}, {"0x10", "0x100", 16, 256}, {"1K", "1KB", 1024, 1000},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-s", c.skip};
        if (!c.length.empty()) {
            args.insert(args.end(), {"-n", c.length});
        }
        const std::string first_and_count = c.skip + " " + c.length;
        std::vector<std::string> file_args = args;
        file_args.push_back(path);
        const DumpRun from_file = run(file_args);
        EXPECT_EQ(from_file.status, 0) << first_and_count << ": " << from_file.err;
        const std::size_t first = std::min<std::size_t>(c.first, bytes.size());
        EXPECT_EQ(from_file.out, expected_range(path, bytes, first, c.count)) << first_and_count;

        args.push_back("-");
        const DumpRun from_pipe = run(args, &bytes);
        EXPECT_EQ(from_pipe.status, 0) << first_and_count << ": " << from_pipe.err;
        EXPECT_EQ(from_pipe.out, expected_range("-", bytes, first, c.count)) << first_and_count;
    }
}

// The numbers -s and -n take, as their offsets show; a sparse file of
// 8 GiB reads as zeros.
TEST_F(RangeTest, NumbersInDecimalHexadecimalAndWithSuffixes) {
    const std::string path = sparse("big", std::uint64_t{8} << 30);
    const struct {
        const char* text;
        std::uint64_t value;
    } cases[] = {
        {"123", 123},
        {"0x7b", 123},
        {"0X7B", 123},
        {"0x10K", 16 << 10},
        {"1K", 1 << 10},
        {"1KiB", 1 << 10},
        {"1KB", 1000},
        {"3M", 3 << 20},
        {"3MiB", 3 << 20},
        {"3MB", 3'000'000},
        {"2G", std::uint64_t{2} << 30},
        {"2GiB", std::uint64_t{2} << 30},
        {"2GB", 2'000'000'000},
        {"007", 7},
    };
    for (const auto& c : cases) {
        const DumpRun r = run({"--skip", c.text, "--length=1", path});
        ASSERT_EQ(r.status, 0) << c.text << ": " << r.err;
        const auto lines = reference::lines(r.out);
        ASSERT_EQ(lines.size(), 7u) << c.text;
        char digits[32];
        std::snprintf(digits, sizeof digits, "%07llu|", static_cast<unsigned long long>(c.value));
        EXPECT_EQ(lines[4].substr(0, std::strlen(digits)), digits) << c.text;
    }
}

// Bad numbers, negative ones, too large ones: usage errors that name the
// option, with nothing written.
TEST_F(RangeTest, BadNumbersAreUsageErrors) {
    const std::string path = dir.write("file", {'a'});
    const struct {
        std::vector<std::string> args;
        const char* first_line;
    } cases[] = {
        {{"-s", "abc"}, "plim-dump: invalid -s/--skip 'abc': not a number"},
        {{"-s", "-1"}, "plim-dump: invalid -s/--skip '-1': a negative number"},
        {{"-n", "-0x10"}, "plim-dump: invalid -n/--length '-0x10': a negative number"},
        {{"-s", ""}, "plim-dump: invalid -s/--skip '': no number"},
        {{"-s", "0x"}, "plim-dump: invalid -s/--skip '0x': not a number"},
        {{"-s", "12k"}, "plim-dump: invalid -s/--skip '12k': not a number (K, M, G, KB, MB"},
        {{"-n", "1.5"}, "plim-dump: invalid -n/--length '1.5': not a number"},
        {{"-n", "1 K"}, "plim-dump: invalid -n/--length '1 K': not a number"},
        {{"-s", "9223372036854775808"}, "plim-dump: invalid -s/--skip '9223372036854775808': too"},
        {{"-s", "9223372036854775807"}, nullptr},
        {{"--skip=8589934592G"}, "plim-dump: invalid -s/--skip '8589934592G': too large"},
        {{"-n", "0x8000000000000000"}, "plim-dump: invalid -n/--length '0x8000000000000000': too"},
        {{"--text=latin1"},
         "plim-dump: invalid --text 'latin1': ascii, shift_jis, euc-jp or utf-8"},
        {{"-r", "-s", "1"}, "plim-dump: -s, -n and --text are for listing a file, not for -r"},
        {{"-r", "--text=utf-8"}, "plim-dump: -s, -n and --text are for listing a file, not"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(path);
        const DumpRun r = run(args);
        const std::string what = c.args.back();
        if (c.first_line == nullptr) {
            EXPECT_EQ(r.status, 0) << what << ": " << r.err;  // the largest offset
            continue;
        }
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(r.err.rfind(c.first_line, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("Usage: plim-dump"), std::string::npos) << r.err;
    }
    const DumpRun missing = run({path, "-s"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err.rfind("plim-dump: option '-s' needs a value\n", 0), 0u) << missing.err;
}

// A regular file is not read up to the start: in a sparse file of a tebibyte
// the last bytes come at once (reading the rest would take many minutes).
TEST_F(RangeTest, SkippingIntoALargeFileReadsNothingBeforeIt) {
    const std::uint64_t size = std::uint64_t{1} << 40;
    const std::string path = sparse("tebibyte", size);
    const DumpRun r = run({"-s", std::to_string(size - 20), path});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = reference::lines(r.out);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4].substr(0, 14), "1099511627756|");
    EXPECT_EQ(lines[5].substr(0, 14), "1099511627772|");
}

// A file as long as a position can be (2^63 - 1 bytes, sparse): its last
// bytes are listed as the window lists them, though a block from there
// would end past the largest position.
TEST_F(RangeTest, TheLastBytesOfTheLongestFile) {
    constexpr std::int64_t longest = std::numeric_limits<std::int64_t>::max();
    constexpr std::uint64_t from = 9223372036854775000u;
    // The tests' folder, or tmpfs, which takes files of any length.
    std::optional<TempDir> shm;
    std::string path;
    std::string why;
    for (const std::string& folder : {dir.path(), std::string("/dev/shm")}) {
        if (folder != dir.path() && !shm.emplace(folder).ok()) {
            why += "; no " + folder;
            continue;
        }
        const std::string file = (folder == dir.path() ? dir : *shm).path("longest");
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0 && ::ftruncate(fd, longest) == 0) {
            ::close(fd);
            path = file;
            break;
        }
        why += "; " + folder + ": " + std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
    }
    if (path.empty()) {
        GTEST_SKIP() << "no file system here makes a file of 2^63 - 1 bytes" << why;
    }
    const DumpRun r = run({"-s", std::to_string(from), path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, listing::file_name_line(path) +
                         reference::pages(from, std::vector<unsigned char>(longest - from)) +
                         "\r\n");
    const listing::PageResult window = listing::read_page(path, from + 1);
    ASSERT_TRUE(window.is_page()) << window.error;
    EXPECT_EQ(r.out.substr(listing::file_name_line(path).size(), window.text.size()), window.text);
}

// '-' is standard input; a file really named '-' is './-'.
TEST_F(RangeTest, DashIsStandardInput) {
    const std::vector<unsigned char> piped = {'x', 'y', 'z'};
    dir.write("-", {'a', 'b', 'c'});
    DumpCall call;
    call.folder = dir.path();
    call.args = {"-"};
    call.input = &piped;
    const DumpRun from_pipe = run_dump(dir, call);
    EXPECT_EQ(from_pipe.status, 0) << from_pipe.err;
    EXPECT_EQ(from_pipe.out, expected_range("-", piped, 0, 3));

    call.args = {"./-"};
    call.input = nullptr;
    const DumpRun from_file = run_dump(dir, call);
    EXPECT_EQ(from_file.status, 0) << from_file.err;
    EXPECT_EQ(from_file.out, expected_range("./-", {'a', 'b', 'c'}, 0, 3));

    // Standard input that is a file is listed as well, and -s seeks in it.
    call.args = {"-s", "1", "-"};
    call.in_path = dir.path("-");
    const DumpRun redirected = run_dump(dir, call);
    EXPECT_EQ(redirected.status, 0) << redirected.err;
    EXPECT_EQ(redirected.out, expected_range("-", {'a', 'b', 'c'}, 1, 2));
}

// plim-dump FILE >> FILE would read its own output until the disk is full:
// refused, naming the file, with nothing written. The same file as standard
// input too; a device such as /dev/null may be both.
TEST_F(RangeTest, ItsOwnOutputAsInputIsRefused) {
    const auto bytes = random_bytes(1 << 20, 3);
    const std::string path = dir.write("file", bytes);
    for (const bool through_standard_input : {false, true}) {
        DumpCall call;
        call.args = {through_standard_input ? "-" : path};
        call.in_path = through_standard_input ? path : "";
        call.out_path = path;
        call.append = true;
        const DumpRun r = run_dump(dir, call);
        EXPECT_EQ(r.status, 1);
        const std::string name = through_standard_input ? "standard input" : path;
        EXPECT_EQ(r.err, "plim-dump: " + name + ": the input file is also the output file\n");
        EXPECT_TRUE(slurp(path) == std::string(bytes.begin(), bytes.end()));
    }
    DumpCall call;
    call.args = {"/dev/null"};
    call.out_path = "/dev/null";
    const DumpRun r = run_dump(dir, call);
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
