// plim-dump writes the same text as the page routine, page after page, and
// ends it as Save does; its errors name the program and the reason.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "listing/format.h"
#include "listing/page.h"
#include "tests/dump/run_dump.h"
#include "tests/listing/reference.h"
#include "tests/listing/temp_dir.h"

namespace {

class DumpTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()) << std::strerror(errno); }

    // Runs plim-dump with `args`, standard output going to `out_path` (a file
    // of the test directory unless given). With `input`, standard input is a
    // pipe that gets those bytes a few at a time.
    DumpRun run(const std::vector<std::string>& args, std::string out_path = {},
                const std::vector<unsigned char>* input = nullptr) {
        DumpCall call;
        call.args = args;
        call.out_path = std::move(out_path);
        call.input = input;
        return run_dump(dir, call);
    }

    TempDir dir;
};

// The file-name line, every page read_page() gives from the start, and the
// CR LF that Save adds after the listing.
std::string saved_listing_of(const std::string& path) {
    std::string text = listing::file_name_line(path);
    std::int64_t pos = 1;
    for (;;) {
        const auto page = listing::read_page(path, pos);
        if (!page.is_page()) {
            EXPECT_TRUE(page.refused()) << page.error;
            break;
        }
        text += page.text;
        pos = page.file_pos;
    }
    return text + "\r\n";
}

TEST_F(DumpTest, SameTextAsThePageRoutine) {
    std::mt19937 generator(7);
    for (const std::size_t size : {0, 1, 16, 17, 255, 256, 257, 1000, 70001}) {
        std::vector<unsigned char> bytes(size);
        for (auto& b : bytes) {
            b = static_cast<unsigned char>(generator());
        }
        const std::string path = dir.write("file-" + std::to_string(size), bytes);
        const DumpRun r = run({path});
        EXPECT_EQ(r.status, 0) << size << " bytes: " << r.err;
        EXPECT_EQ(r.err, "") << size << " bytes";
        EXPECT_EQ(r.out, saved_listing_of(path)) << size << " bytes";
    }
}

// A pipe gives its bytes in pieces; the listing is the same as the file's,
// a block boundary (1 MiB) crossed too.
TEST_F(DumpTest, StandardInputThatIsAPipe) {
    std::mt19937 generator(11);
    for (const std::size_t size : {0, 300, (1 << 20) + 300 * 256 + 77}) {
        std::vector<unsigned char> bytes(size);
        for (auto& b : bytes) {
            b = static_cast<unsigned char>(generator());
        }
        const std::string path = dir.write("piped", bytes);
        const std::string from_file = saved_listing_of(path);
        const std::string expected = listing::file_name_line("/dev/stdin") +
                                     from_file.substr(listing::file_name_line(path).size());
        const DumpRun r = run({"/dev/stdin"}, {}, &bytes);
        EXPECT_EQ(r.status, 0) << size << " bytes: " << r.err;
        EXPECT_EQ(r.err, "") << size << " bytes";
        // Sizes first: a listing of a megabyte is too long to show.
        EXPECT_EQ(r.out.size(), expected.size()) << size << " bytes";
        EXPECT_TRUE(r.out == expected) << size << " bytes";
    }
}

TEST_F(DumpTest, EveryByteValue) {
    std::vector<unsigned char> bytes(3 * 256 + 5);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(i);
    }
    const std::string path = dir.write("all", bytes);
    const DumpRun r = run({path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, saved_listing_of(path));
}

TEST_F(DumpTest, EmptyFileGivesTheFileNameLineOnly) {
    const std::string path = dir.write("empty", {});
    const DumpRun r = run({path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "File name=" + path + "\r\n\r\n\r\n");
}

TEST_F(DumpTest, TheFileNameLineHoldsThePathsOwnBytes) {
    // Not UTF-8: the bytes are written as they are, whatever the locale.
    const std::string path = dir.write("\xff\xfe-\xe5\x90\x8d.bin", {'a'});
    const DumpRun r = run({path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 10 + path.size() + 4), "File name=" + path + "\r\n\r\n");
    EXPECT_EQ(r.out, saved_listing_of(path));
}

TEST_F(DumpTest, MissingFile) {
    const std::string path = dir.path("missing");
    const DumpRun r = run({path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "plim-dump: " + path + ": No such file or directory\n");
}

TEST_F(DumpTest, Directory) {
    const DumpRun r = run({dir.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "plim-dump: " + dir.path() + ": Is a directory\n");
}

TEST_F(DumpTest, WriteError) {
    if (::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    const std::string path = dir.write("some", std::vector<unsigned char>(300, 'a'));
    const DumpRun r = run({path}, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "plim-dump: cannot write to standard output: No space left on device\n");
}

TEST_F(DumpTest, HelpAndVersion) {
    const DumpRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: plim-dump [OPTION]... FILE\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    // Every option, and an example of each.
    for (const char* text :
         {"--skip=OFFSET", "--length=COUNT", "--text=ENCODING", "--reverse", "--output=FILE",
          "-s 0x100 -n 600", "-s 1G", "| plim-dump -", "--text=shift_jis", "-r -o"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(run({"-h"}).out, help.out);
    for (const char* option : {"--version", "-V"}) {
        const DumpRun version = run({option});
        EXPECT_EQ(version.status, 0) << option;
        EXPECT_EQ(version.out, "plim-dump " PLIM_VERSION "\n") << option;
        EXPECT_EQ(version.err, "") << option;
    }
}

// With no FILE, standard input is read, as with "-", unless it is a
// terminal, which would leave the program waiting for typing.
TEST_F(DumpTest, StandardInputWithoutAFile) {
    const std::vector<unsigned char> bytes = {'h', 'i', 0, 0xff};
    DumpCall from_pipe;
    from_pipe.input = &bytes;
    const DumpRun piped = run_dump(dir, from_pipe);
    EXPECT_EQ(piped.status, 0) << piped.err;
    from_pipe.args = {"-"};
    EXPECT_EQ(piped.out, run_dump(dir, from_pipe).out);
    EXPECT_EQ(piped.out.rfind("File name=-\r\n\r\n", 0), 0u) << piped.out;

    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
        GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
    }
    DumpCall from_terminal;
    from_terminal.in_path = ::ptsname(terminal);
    const DumpRun typed = run_dump(dir, from_terminal);
    ::close(terminal);
    EXPECT_EQ(typed.status, 2);
    EXPECT_EQ(typed.out, "");
    EXPECT_EQ(typed.err.substr(0, typed.err.find('\n')), "plim-dump: no file given");
}

TEST_F(DumpTest, Misuse) {
    const std::string path = dir.write("some", {'a'});
    const struct {
        std::vector<std::string> args;
        std::string first_line;
    } cases[] = {
        {{path, path}, "plim-dump: more than one file given"},
        {{"--bogus", path}, "plim-dump: unknown option '--bogus'"},
        {{"-x", path}, "plim-dump: unknown option '-x'"},
        {{"-v", path}, "plim-dump: unknown option '-v'"},
    };
    for (const auto& c : cases) {
        const DumpRun r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.first_line;
        EXPECT_EQ(r.out, "") << c.first_line;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line);
        EXPECT_NE(r.err.find("Usage: plim-dump"), std::string::npos) << r.err;
    }
}

}  // namespace
