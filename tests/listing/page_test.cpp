// The page routine: reading the next page of a file and what it reports.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "listing/format.h"
#include "listing/page.h"
#include "tests/listing/reference.h"
#include "tests/listing/temp_dir.h"
#include "tests/listing/test_bytes.h"
#include "tests/unprivileged.h"

namespace {

using Bytes = std::vector<unsigned char>;
using listing::PageResult;
using listing::read_page;

// A file of `length` bytes in `dir` that takes no disk but for `pieces`,
// which are written at their offsets; the rest reads as zeros.
std::string sparse(const TempDir& dir, const std::string& name, std::int64_t length,
                   const std::vector<std::pair<std::int64_t, Bytes>>& pieces) {
    const std::string file = dir.path(name);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(::ftruncate(fd, length), 0) << std::strerror(errno);
    for (const auto& [offset, bytes] : pieces) {
        EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset),
                  static_cast<ssize_t>(bytes.size()));
    }
    ::close(fd);
    return file;
}

void append(const std::string& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

// What the file holds at `offset`, read here independently of the engine.
Bytes contents(const std::string& file, std::int64_t offset, std::size_t size) {
    Bytes bytes(size);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    const ssize_t n = ::pread(fd, bytes.data(), size, offset);
    ::close(fd);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

// The page of `bytes` at `offset`, the position after it and the caption.
void expect_page(const PageResult& result, const std::string& file, std::int64_t offset,
                 const Bytes& bytes, std::int64_t file_pos, const std::string& numbers) {
    ASSERT_TRUE(result.is_page()) << result.error;
    EXPECT_EQ(result.text, reference::page(static_cast<std::uint64_t>(offset), bytes));
    EXPECT_EQ(result.file_pos, file_pos);
    EXPECT_EQ(result.caption, file + numbers);
    EXPECT_EQ(result.error, "");
}

void expect_refused(const PageResult& result) {
    EXPECT_TRUE(result.refused()) << "outcome " << static_cast<int>(result.outcome) << " "
                                  << result.error;
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(result.caption, "");
    EXPECT_EQ(result.error, "");
}

// `expected` is the errno whose text the error must be, or 0 for any reason.
void expect_failed(const PageResult& result, int expected) {
    EXPECT_TRUE(result.failed()) << "outcome " << static_cast<int>(result.outcome);
    EXPECT_NE(result.error, "");
    if (expected != 0) {
        EXPECT_EQ(result.error, std::strerror(expected));
    }
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(result.caption, "");
}

int open_descriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

class PageTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()) << std::strerror(errno); }

    TempDir dir;
};

// The 20-byte example file: the file-name line and its one page.
TEST_F(PageTest, HelloFileListsExactly) {
    Bytes bytes = {'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', '!'};
    bytes.insert(bytes.end(), {13, 10, 0, 127, 65, 126, 255});
    const std::string file = dir.write("HELLO.BIN", bytes);

    const PageResult result = read_page(file, 1);
    ASSERT_TRUE(result.is_page()) << result.error;
    EXPECT_EQ(listing::file_name_line("C:\\TEMP\\HELLO.BIN") + result.text,
              "File name=C:\\TEMP\\HELLO.BIN\r\n"
              "\r\n"
              "       | 00 01 02 03 04 05 06 07 - 08 09 10 11 12 13 14 15 |                  |\r\n"
              "-------+---------------------------------------------------+------------------+\r\n"
              "0000000| 48 65 6C 6C 6F 2C 20 77 - 6F 72 6C 64 21 0D 0A 00 | Hello, world!... | \r\n"
              "0000016| 7F 41 7E FF                                       | .A~.             | \r\n"
              "\r\n");
    EXPECT_EQ(result.file_pos, 21);
    EXPECT_EQ(result.caption, file + "  20 / 20 Bytes - PLIM");
    expect_refused(read_page(file, result.file_pos));
}

// The 259-byte file of bytes 0 to 255, 1, 2, 3: where its two pages meet.
TEST_F(PageTest, TwoPagesJoinExactly) {
    Bytes bytes(256);
    std::iota(bytes.begin(), bytes.end(), 0);
    bytes.insert(bytes.end(), {1, 2, 3});
    const std::string file = dir.write("join.bin", bytes);

    const PageResult first = read_page(file, 1);
    expect_page(first, file, 0, Bytes(bytes.begin(), bytes.begin() + 256), 257,
                "  256 / 259 Bytes - PLIM");
    const PageResult second = read_page(file, first.file_pos);
    expect_page(second, file, 256, {1, 2, 3}, 260, "  259 / 259 Bytes - PLIM");

    const std::string join =
        "0000240| F0 F1 F2 F3 F4 F5 F6 F7 - F8 F9 FA FB FC FD FE FF | ................ | \r\n"
        "\r\n";
    const std::string page =
        "       | 00 01 02 03 04 05 06 07 - 08 09 10 11 12 13 14 15 |                  |\r\n"
        "-------+---------------------------------------------------+------------------+\r\n"
        "0000256| 01 02 03                                          | ...              | \r\n"
        "\r\n";
    ASSERT_GE(first.text.size(), join.size());
    EXPECT_EQ(first.text.substr(first.text.size() - join.size()), join);
    EXPECT_EQ(second.text, page);
    expect_refused(read_page(file, second.file_pos));
}

// Listing a file from its first byte to its end, page by page.
struct PageStep {
    std::int64_t file_pos;  // after the page
    const char* numbers;    // the caption after the path
};

struct FileCase {
    const char* name;
    std::size_t length;
    std::vector<PageStep> pages;
};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.name;
}

class PageSequence : public PageTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(PageSequence, ListsEveryByteOnceAndThenRefuses) {
    const FileCase& c = GetParam();
    const Bytes bytes = pattern_bytes(c.length, 5);
    const std::string file = dir.write("file.bin", bytes);

    std::int64_t file_pos = 1;
    for (const PageStep& step : c.pages) {
        SCOPED_TRACE("page from " + std::to_string(file_pos));
        const PageResult result = read_page(file, file_pos);
        const Bytes listed(bytes.begin() + (file_pos - 1), bytes.begin() + (step.file_pos - 1));
        expect_page(result, file, file_pos - 1, listed, step.file_pos, step.numbers);
        file_pos = result.file_pos;
    }
    EXPECT_EQ(file_pos, static_cast<std::int64_t>(c.length) + 1);
    expect_refused(read_page(file, file_pos));
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, PageSequence,
    ::testing::Values(
        FileCase{"b1", 1, {{2, "  1 / 1 Bytes - PLIM"}}},
        FileCase{"b8", 8, {{9, "  8 / 8 Bytes - PLIM"}}},
        FileCase{"b9", 9, {{10, "  9 / 9 Bytes - PLIM"}}},
        FileCase{"b15", 15, {{16, "  15 / 15 Bytes - PLIM"}}},
        FileCase{"b16", 16, {{17, "  16 / 16 Bytes - PLIM"}}},
        FileCase{"b17", 17, {{18, "  17 / 17 Bytes - PLIM"}}},
        FileCase{"b24", 24, {{25, "  24 / 24 Bytes - PLIM"}}},
        FileCase{"b25", 25, {{26, "  25 / 25 Bytes - PLIM"}}},
        FileCase{"b255", 255, {{256, "  255 / 255 Bytes - PLIM"}}},
        FileCase{"b256", 256, {{257, "  256 / 256 Bytes - PLIM"}}},
        FileCase{
            "b257", 257, {{257, "  256 / 257 Bytes - PLIM"}, {258, "  257 / 257 Bytes - PLIM"}}},
        FileCase{"b600",
                 600,
                 {{257, "  256 / 600 Bytes - PLIM"},
                  {513, "  512 / 600 Bytes - PLIM"},
                  {601, "  600 / 600 Bytes - PLIM"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file past 10,000,000 bytes: the page that crosses that offset and the last one.
TEST_F(PageTest, EightDigitOffsets) {
    const std::int64_t length = 10'000'200;
    const std::string file = sparse(dir, "ten-million.bin", length,
                                    {{9'999'872, pattern_bytes(40, 1)},
                                     {10'000'000, pattern_bytes(20, 2)},
                                     {length - 30, pattern_bytes(30, 3)}});

    const PageResult first = read_page(file, 9'999'873);
    expect_page(first, file, 9'999'872, contents(file, 9'999'872, 256), 10'000'129,
                "  10000128 / 10000200 Bytes - PLIM");
    const std::vector<std::string> lines = reference::lines(first.text);
    ASSERT_EQ(lines.size(), 19u);
    for (std::size_t i = 2; i < 18; ++i) {
        // Lines 0 to 7 lie below 10,000,000, lines 8 to 15 above it.
        EXPECT_EQ(lines[i].size(), i < 10 ? 80u : 81u) << lines[i];
    }
    EXPECT_EQ(lines[10].substr(0, 9), "10000000|");
    EXPECT_EQ(lines[10].substr(9, 12), " 02 27 4C 71");

    const PageResult last = read_page(file, first.file_pos);
    expect_page(last, file, 10'000'128, contents(file, 10'000'128, 72), length + 1,
                "  10000200 / 10000200 Bytes - PLIM");
    expect_refused(read_page(file, last.file_pos));
}

// A file past 4 GiB: pages across 2^31 and 2^32 and its last page.
TEST_F(PageTest, FilesPastFourGibibytes) {
    const std::int64_t length = (std::int64_t{1} << 32) + 300;
    const std::string file = sparse(dir, "big.bin", length,
                                    {{(std::int64_t{1} << 31) - 8, pattern_bytes(16, 7)},
                                     {(std::int64_t{1} << 32) - 8, pattern_bytes(16, 8)},
                                     {length - 44, pattern_bytes(44, 9)}});
    struct Step {
        std::int64_t file_pos;
        std::size_t count;
        std::int64_t next;
        const char* numbers;
        const char* first_line_offset;
    };
    const Step steps[] = {
        {2'147'483'393, 256, 2'147'483'649, "  2147483648 / 4294967596 Bytes - PLIM",
         "2147483392|"},
        {2'147'483'649, 256, 2'147'483'905, "  2147483904 / 4294967596 Bytes - PLIM",
         "2147483648|"},
        {4'294'967'041, 256, 4'294'967'297, "  4294967296 / 4294967596 Bytes - PLIM",
         "4294967040|"},
        {4'294'967'553, 44, 4'294'967'597, "  4294967596 / 4294967596 Bytes - PLIM", "4294967552|"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.file_pos);
        const PageResult result = read_page(file, step.file_pos);
        expect_page(result, file, step.file_pos - 1, contents(file, step.file_pos - 1, step.count),
                    step.next, step.numbers);
        const std::vector<std::string> lines = reference::lines(result.text);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[2].substr(0, 11), step.first_line_offset);
        EXPECT_EQ(lines[2].size(), 83u);
    }
    expect_refused(read_page(file, length + 1));
}

// A file of `length` bytes ending in `tail`, in the first of `dirs` whose
// file system allows that length; nothing when none does.
std::optional<std::string> sparse_file_of_length(std::initializer_list<const TempDir*> dirs,
                                                 std::int64_t length, const Bytes& tail) {
    for (const TempDir* dir : dirs) {
        if (!dir->ok()) {
            continue;
        }
        const std::string file = dir->path("huge.bin");
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            continue;
        }
        const bool made = ::ftruncate(fd, length) == 0 &&
                          ::pwrite(fd, tail.data(), tail.size(),
                                   length - static_cast<std::int64_t>(tail.size())) ==
                              static_cast<ssize_t>(tail.size());
        ::close(fd);
        if (made) {
            return file;
        }
        ::unlink(file.c_str());  // EFBIG or EINVAL: this file system is too small
    }
    return std::nullopt;
}

// Files as long as a 64-bit length goes: the last page asks only for what is
// left, so that the read does not reach past the largest offset. The position
// after the page must stay a 64-bit count too: of a file of 2^63 - 1 bytes,
// the very last byte cannot be listed, and asking for it fails.
TEST(LargestFiles, LastPageListsWhatIsLeft) {
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t length;
        std::int64_t listed;  // by the last page from a multiple of 256
        const char* numbers;
    };
    const Case cases[] = {
        {largest - 99, 156, "  9223372036854775708 / 9223372036854775708 Bytes - PLIM"},
        {largest - 1, 254, "  9223372036854775806 / 9223372036854775806 Bytes - PLIM"},
        {largest, 254, "  9223372036854775806 / 9223372036854775807 Bytes - PLIM"},
    };
    const TempDir usual;
    const TempDir shm("/dev/shm");  // tmpfs takes any length
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const Bytes tail = pattern_bytes(300, 43);
        const std::optional<std::string> file =
            sparse_file_of_length({&usual, &shm}, c.length, tail);
        if (!file) {
            GTEST_SKIP() << "no file system here takes a file of " << c.length << " bytes";
        }
        const std::int64_t offset = c.length / 256 * 256;
        const PageResult last = read_page(*file, offset + 1);
        expect_page(last, *file, offset, contents(*file, offset, c.listed), offset + 1 + c.listed,
                    c.numbers);
        if (offset + c.listed == c.length) {
            expect_refused(read_page(*file, last.file_pos));
        } else {
            expect_failed(read_page(*file, last.file_pos), EOVERFLOW);
        }
        ::unlink(file->c_str());
    }
}

TEST_F(PageTest, FileThatGrowsAfterItsLastPage) {
    const Bytes bytes = pattern_bytes(50, 11);
    const std::string file = dir.write("grows.bin", Bytes(bytes.begin(), bytes.begin() + 20));
    const PageResult before = read_page(file, 1);
    ASSERT_EQ(before.file_pos, 21);
    expect_refused(read_page(file, before.file_pos));

    append(file, Bytes(bytes.begin() + 20, bytes.end()));
    const PageResult after = read_page(file, before.file_pos);
    expect_page(after, file, 20, Bytes(bytes.begin() + 20, bytes.end()), 51,
                "  50 / 50 Bytes - PLIM");
    EXPECT_EQ(after.text.substr(after.text.find("\r\n0") + 2, 8), "0000020|");
    expect_refused(read_page(file, after.file_pos));
}

TEST_F(PageTest, FileThatShrinksBetweenPages) {
    struct Case {
        off_t length;
        bool lists;
    };
    for (const Case c : {Case{100, false}, Case{255, false}, Case{256, false}, Case{257, true}}) {
        SCOPED_TRACE(c.length);
        const Bytes bytes = pattern_bytes(600, 13);
        const std::string file = dir.write("shrinks.bin", bytes);
        const PageResult first = read_page(file, 1);
        ASSERT_EQ(first.file_pos, 257);
        ASSERT_EQ(::truncate(file.c_str(), c.length), 0);
        const PageResult next = read_page(file, first.file_pos);
        if (c.lists) {
            expect_page(next, file, 256, {bytes[256]}, 258, "  257 / 257 Bytes - PLIM");
        } else {
            expect_refused(next);
        }
    }
}

TEST_F(PageTest, FileReplacedBetweenPages) {
    const std::string file = dir.write("listed.bin", pattern_bytes(600, 17));
    const PageResult first = read_page(file, 1);
    ASSERT_EQ(first.file_pos, 257);

    const Bytes replacement = pattern_bytes(300, 19);
    const std::string other = dir.write("replacement.bin", replacement);
    ASSERT_EQ(std::rename(other.c_str(), file.c_str()), 0);
    expect_page(read_page(file, first.file_pos), file, 256,
                Bytes(replacement.begin() + 256, replacement.end()), 301,
                "  300 / 300 Bytes - PLIM");
}

TEST_F(PageTest, FileDeletedBetweenPages) {
    const std::string file = dir.write("deleted.bin", pattern_bytes(600, 23));
    const PageResult first = read_page(file, 1);
    ASSERT_EQ(first.file_pos, 257);
    ASSERT_EQ(::unlink(file.c_str()), 0);
    expect_failed(read_page(file, first.file_pos), ENOENT);
}

// The next page comes from the newly named file, from the position reached.
TEST_F(PageTest, PathChangedBetweenPages) {
    const std::string first_file = dir.write("first.bin", pattern_bytes(600, 29));
    const Bytes second_bytes = pattern_bytes(1000, 31);
    const std::string second_file = dir.write("second.bin", second_bytes);
    const PageResult first = read_page(first_file, 1);
    ASSERT_EQ(first.file_pos, 257);
    expect_page(read_page(second_file, first.file_pos), second_file, 256,
                Bytes(second_bytes.begin() + 256, second_bytes.begin() + 512), 513,
                "  512 / 1000 Bytes - PLIM");
}

// Positions below 1 list from the first byte, exactly as 1 does.
TEST_F(PageTest, PositionBelowOneListsFromTheFirstByte) {
    const Bytes bytes = pattern_bytes(300, 37);
    const std::string file = dir.write("start.bin", bytes);
    for (const std::int64_t file_pos : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-256},
                                        std::numeric_limits<std::int64_t>::min()}) {
        SCOPED_TRACE(file_pos);
        expect_page(read_page(file, file_pos), file, 0, Bytes(bytes.begin(), bytes.begin() + 256),
                    257, "  256 / 300 Bytes - PLIM");
    }
}

// Refusals: nothing to list.
struct Refusal {
    const char* name;
    std::function<std::string(const TempDir&)> path;
    std::int64_t file_pos;
};

void PrintTo(const Refusal& c, std::ostream* out) {
    *out << c.name;
}

class Refusals : public PageTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, AreRefused) {
    const std::string path = GetParam().path(dir);
    expect_refused(read_page(path, GetParam().file_pos));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        Refusal{"EmptyPath", [](const TempDir&) { return std::string(); }, 1},
        Refusal{"EmptyFile", [](const TempDir& d) { return d.write("empty", {}); }, 1},
        Refusal{"EmptyFileBeforeStart", [](const TempDir& d) { return d.write("empty", {}); }, 0},
        Refusal{"AtTheEnd", [](const TempDir& d) { return d.write("f", pattern_bytes(20, 0)); },
                21},
        Refusal{"PastTheEnd", [](const TempDir& d) { return d.write("f", pattern_bytes(20, 0)); },
                1000},
        Refusal{"FarPastTheEnd",
                [](const TempDir& d) { return d.write("f", pattern_bytes(20, 0)); },
                std::numeric_limits<std::int64_t>::max()},
        Refusal{"CharacterDevice", [](const TempDir&) { return std::string("/dev/null"); }, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Lists the FIFO `fifo`; gives nothing if the call waited for a writer,
// after releasing it with a writer that comes and goes.
std::optional<PageResult> read_fifo(const std::string& fifo) {
    auto pending = std::async(std::launch::async, [&] { return read_page(fifo, 1); });
    if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ::close(writer);
        }
        pending.wait();
        return std::nullopt;
    }
    return pending.get();
}

// A FIFO has no length: it is refused before anything could wait on a writer.
TEST_F(PageTest, FifoIsRefusedWithoutBlocking) {
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const std::optional<PageResult> result = read_fifo(fifo);
    ASSERT_TRUE(result.has_value()) << "read_page waited on the FIFO";
    expect_refused(*result);
}

// A path of blanks is a path: it goes to the file system like any other.
TEST_F(PageTest, PathOfBlanksIsLookedUp) {
    const std::string blanks = "   ";
    if (::access(blanks.c_str(), F_OK) == 0) {
        GTEST_SKIP() << "a file named \"" << blanks << "\" exists here";
    }
    expect_failed(read_page(blanks, 1), ENOENT);
    expect_failed(read_page(dir.path(blanks), 1), ENOENT);
}

// Failures of the file system: outcome failed, with the system's reason.
struct Failure {
    const char* name;
    // The path to list, or an empty string when the case cannot be set up here.
    std::function<std::string(const TempDir&)> path;
    int error;  // the reason expected, or 0 for any
    // Read as an unprivileged user: root may read any file.
    bool unprivileged = false;
};

void PrintTo(const Failure& c, std::ostream* out) {
    *out << c.name;
}

class Failures : public PageTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(Failures, AreReportedWithTheReason) {
    const std::string path = GetParam().path(dir);
    if (path.empty()) {
        GTEST_SKIP() << "cannot be set up here";
    }
    std::optional<unprivileged::AsUser> user;
    if (GetParam().unprivileged) {
        const std::string not_given = unprivileged::give_folder(dir.path());
        if (!not_given.empty()) {
            GTEST_SKIP() << not_given;
        }
        user.emplace(dir.path());
        if (!user->acting()) {
            GTEST_SKIP() << user->skip_reason();
        }
    }
    for (const std::int64_t file_pos : {1, 257}) {
        expect_failed(read_page(path, file_pos), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Failures,
    ::testing::Values(
        Failure{"MissingFile", [](const TempDir& d) { return d.path("missing.bin"); }, ENOENT},
        Failure{"MissingDirectory", [](const TempDir& d) { return d.path("none/missing.bin"); },
                ENOENT},
        Failure{"Directory", [](const TempDir& d) { return d.path(); }, 0},
        Failure{"DirectoryWithSlash", [](const TempDir& d) { return d.path() + "/"; }, 0},
        Failure{"FileUsedAsDirectory",
                [](const TempDir& d) { return d.write("plain", pattern_bytes(10, 0)) + "/x"; },
                ENOTDIR},
        // A NUL would end the path early: "plain\0x" must not list "plain".
        Failure{"NulInThePath",
                [](const TempDir& d) {
                    return d.write("plain", pattern_bytes(10, 0)) + std::string(1, '\0') + "x";
                },
                EINVAL},
        Failure{"DanglingLink",
                [](const TempDir& d) {
                    const std::string link = d.path("link");
                    EXPECT_EQ(::symlink(d.path("gone").c_str(), link.c_str()), 0);
                    return link;
                },
                ENOENT},
        Failure{"UnreadableFile",
                [](const TempDir& d) {
                    // Long enough that both positions tried lie inside it.
                    const std::string file = d.write("unreadable", pattern_bytes(600, 0));
                    EXPECT_EQ(::chmod(file.c_str(), 0), 0);
                    return file;
                },
                EACCES, true},
        // A write-only kernel attribute has a length but cannot be opened for
        // reading, not even by root.
        Failure{"WriteOnlyAttribute",
                [](const TempDir&) {
                    const std::string attribute = "/sys/bus/pci/rescan";
                    struct stat info {};
                    const bool usable = ::stat(attribute.c_str(), &info) == 0 &&
                                        S_ISREG(info.st_mode) && info.st_size > 0 &&
                                        (info.st_mode & 0444) == 0;
                    return usable ? attribute : std::string();
                },
                EACCES}),
    [](const auto& info) { return std::string(info.param.name); });

// A kernel attribute says 4096 bytes but holds a short line: the page shows
// what could be read and the position moves by that much.
TEST_F(PageTest, FileShorterThanItsLengthListsWhatWasRead) {
    const std::string attribute = "/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat info {};
    if (::stat(attribute.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        GTEST_SKIP() << attribute << " is not available";
    }
    std::ifstream in(attribute, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (bytes.empty() || size >= info.st_size || size > 256) {
        GTEST_SKIP() << attribute << " does not read short";
    }
    const PageResult result = read_page(attribute, 1);
    expect_page(
        result, attribute, 0, bytes, size + 1,
        "  " + std::to_string(size) + " / " + std::to_string(info.st_size) + " Bytes - PLIM");
    expect_refused(read_page(attribute, result.file_pos));
}

// No call leaves the file open, whatever its outcome.
TEST_F(PageTest, NoFileIsLeftOpen) {
    const std::string file = dir.write("file.bin", pattern_bytes(600, 41));
    const std::string empty = dir.write("empty.bin", {});
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int before = open_descriptors();

    for (int round = 0; round < 3; ++round) {
        for (std::int64_t file_pos = 1; file_pos <= 601; file_pos += 256) {
            EXPECT_TRUE(read_page(file, file_pos).is_page());
        }
        EXPECT_TRUE(read_page(file, 601).refused());
        EXPECT_TRUE(read_page(empty, 1).refused());
        EXPECT_TRUE(read_page("", 1).refused());
        const std::optional<PageResult> from_fifo = read_fifo(fifo);
        EXPECT_TRUE(from_fifo && from_fifo->refused());
        EXPECT_TRUE(read_page("/dev/null", 1).refused());
        EXPECT_TRUE(read_page(dir.path("missing"), 1).failed());
        EXPECT_TRUE(read_page(dir.path(), 1).failed());
        EXPECT_FALSE(read_page("/sys/bus/pci/rescan", 1).is_page());
    }
    EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
