// plim-dump -r: the bytes back from a listing, for every file and for a
// listing saved by the window; refusals name their line and leave an output
// file as it was; a character column that disagrees warns. -o writes beside
// the file and renames.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "listing/format.h"
#include "listing/page.h"
#include "tests/dump/run_dump.h"
#include "tests/listing/temp_dir.h"
#include "tests/listing/test_bytes.h"

namespace {

std::vector<unsigned char> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

class ReverseTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()) << std::strerror(errno); }

    DumpRun run(const std::vector<std::string>& args,
                const std::vector<unsigned char>* input = nullptr) {
        DumpCall call;
        call.args = args;
        call.input = input;
        return run_dump(dir, call);
    }

    // The names in the test folder, but for the files of run_dump().
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename();
            if (name != "out" && name != "err") {
                result.push_back(name);
            }
        }
        std::sort(result.begin(), result.end());
        return result;
    }

    TempDir dir;
};

// plim-dump F | plim-dump -r gives F's bytes, whatever the size (a block
// boundary crossed too), from a pipe and from a file, and for a range.
TEST_F(ReverseTest, RoundTripForEveryFile) {
    for (const std::size_t size :
         {0, 1, 15, 16, 17, 255, 256, 257, 4099, (1 << 20) + 300 * 256 + 77}) {
        const auto bytes = random_bytes(size, static_cast<unsigned>(size));
        const std::string path = dir.write("file", bytes);
        const DumpRun listing = run({path});
        ASSERT_EQ(listing.status, 0) << listing.err;
        const auto text = bytes_of(listing.out);

        const DumpRun piped = run({"-r"}, &text);
        EXPECT_EQ(piped.status, 0) << size << ": " << piped.err;
        EXPECT_EQ(piped.err, "") << size;
        EXPECT_TRUE(piped.out == std::string(bytes.begin(), bytes.end())) << size << " bytes";

        const std::string listing_path = dir.write("listing", text);
        const DumpRun from_file = run({"--reverse", listing_path});
        EXPECT_EQ(from_file.status, 0) << size << ": " << from_file.err;
        EXPECT_TRUE(from_file.out == std::string(bytes.begin(), bytes.end())) << size;
    }
    const auto bytes = random_bytes(5000, 4);
    const std::string path = dir.write("file", bytes);
    const DumpRun range = run({"-s", "100", "-n", "1000", path});
    const auto text = bytes_of(range.out);
    const DumpRun back = run({"-r", "-"}, &text);
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(back.out == std::string(bytes.begin() + 100, bytes.begin() + 1100));
}

// What the window saves: pages as the page routine gives them, one per
// press of Next, the file growing in between (a page then starts where the
// last one ended), the file-name line in Shift_JIS, and Save's last CR LF.
TEST_F(ReverseTest, ListingSavedByTheWindow) {
    const auto bytes = random_bytes(2000, 5);
    const std::string path = dir.path("file");
    std::string saved = listing::file_name_line("C:\\\x83\x66\x81\x5B\x83\x5E\\file.bin");
    std::int64_t pos = 1;
    for (const std::size_t length : {20, 600, 601, 2000}) {
        dir.write("file", {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)});
        for (;;) {
            const auto page = listing::read_page(path, pos);
            if (!page.is_page()) {
                ASSERT_TRUE(page.refused()) << page.error;
                break;
            }
            saved += page.text;
            pos = page.file_pos;
        }
    }
    saved += "\r\n";
    ASSERT_NE(saved.find("0000020|"), std::string::npos);  // a page after growth
    const std::string saved_path = dir.write("saved.PLM", bytes_of(saved));
    const DumpRun r = run({"-r", saved_path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == std::string(bytes.begin(), bytes.end()));
}

// A line out of the format: status 1 and a message that names the listing
// and the line; -o leaves the file it names as it was, and nothing beside.
TEST_F(ReverseTest, RefusalsNameTheirLine) {
    std::vector<unsigned char> bytes(40, 'a');
    const std::string path = dir.write("file", bytes);
    const std::string good = run({path}).out;
    std::string bad = good;
    bad.replace(bad.find("0000032|"), 8, "0000031|");
    const auto bad_bytes = bytes_of(bad);
    const std::string bad_path = dir.write("bad.PLM", bad_bytes);

    const DumpRun piped = run({"-r"}, &bad_bytes);
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.err,
              "plim-dump: standard input: line 7: the offset 0000031 does not follow on from "
              "the line before, which ends at 0000032\n");

    dir.write("target", bytes_of("what was there"));
    const DumpRun to_file = run({"-r", "-o", dir.path("target"), bad_path});
    EXPECT_EQ(to_file.status, 1);
    EXPECT_EQ(to_file.err.rfind("plim-dump: " + bad_path + ": line 7: the offset", 0), 0u)
        << to_file.err;
    EXPECT_EQ(slurp(dir.path("target")), "what was there");
    const DumpRun to_new_file = run({"-r", "-o", dir.path("new"), bad_path});
    EXPECT_EQ(to_new_file.status, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"bad.PLM", "file", "target"}));

    const DumpRun not_a_listing = run({"-r", path});
    EXPECT_EQ(not_a_listing.status, 1);
    EXPECT_EQ(not_a_listing.err, "plim-dump: " + path +
                                     ": line 1: expected \"File name=\" and the path of the "
                                     "listed file\n");
    const DumpRun missing = run({"-r", dir.path("missing")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "plim-dump: " + dir.path("missing") + ": No such file or directory\n");
}

// Edited characters: a warning for each line, ten at most and then how many
// more; the bytes follow the cells.
TEST_F(ReverseTest, CharacterColumnThatDisagreesWarns) {
    const std::vector<unsigned char> bytes(16 * 13, 'a');
    const std::string path = dir.write("file", bytes);
    std::string text = run({path}).out;
    for (std::size_t at = 0; (at = text.find("aaaaaaaaaaaaaaaa", at)) != std::string::npos;) {
        text.replace(at, 16, "bbbbbbbbbbbbbbbb");
    }
    const auto edited = bytes_of(text);
    const DumpRun r = run({"-r"}, &edited);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == std::string(bytes.begin(), bytes.end()));
    std::string expected;
    for (int line = 5; line < 15; ++line) {
        expected += "plim-dump: standard input: line " + std::to_string(line) +
                    ": warning: the character column does not show the bytes of the cells; "
                    "the cells count\n";
    }
    expected +=
        "plim-dump: standard input: 3 more lines whose character column does not "
        "show the bytes of the cells\n";
    EXPECT_EQ(r.err, expected);
}

// -o writes through the save routine: a new file with the mode a new file
// gets, an existing one replaced keeping its mode, the file that a link
// points to, and nothing else left in the folder; for listings too.
TEST_F(ReverseTest, OutputFileBesideAndRenamed) {
    const auto bytes = random_bytes(3000, 6);
    const std::string path = dir.write("file", bytes);
    const DumpRun listed = run({"-o", dir.path("file.PLM"), path});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "");
    const std::string listing_text = slurp(dir.path("file.PLM"));
    EXPECT_EQ(listing_text, run({path}).out);

    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(dir.path("file.PLM").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

    dir.write("copy", bytes_of("old"));
    ASSERT_EQ(::chmod(dir.path("copy").c_str(), 0640), 0);
    const DumpRun back = run({"-r", "--output", dir.path("copy"), dir.path("file.PLM")});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(slurp(dir.path("copy")) == std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(::stat(dir.path("copy").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(names(), (std::vector<std::string>{"copy", "file", "file.PLM"}));

    // The listing read back into the file it came from.
    const DumpRun in_place = run({"-r", "-o", dir.path("file.PLM"), dir.path("file.PLM")});
    EXPECT_EQ(in_place.status, 0) << in_place.err;
    EXPECT_TRUE(slurp(dir.path("file.PLM")) == std::string(bytes.begin(), bytes.end()));

    // Through a symbolic link, the file it points to is written and the link kept.
    ASSERT_EQ(::symlink("copy", dir.path("link").c_str()), 0) << std::strerror(errno);
    const DumpRun linked = run({"-o", dir.path("link"), path});
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_EQ(slurp(dir.path("copy")), listing_text);
    struct stat link_info {};
    ASSERT_EQ(::lstat(dir.path("link").c_str(), &link_info), 0);
    EXPECT_TRUE(S_ISLNK(link_info.st_mode));
    ASSERT_EQ(::unlink(dir.path("link").c_str()), 0);

    const DumpRun folder = run({"-o", dir.path(), path});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "plim-dump: cannot write " + dir.path() + ": Is a directory\n");
    const DumpRun no_folder = run({"-o", dir.path("none/file"), path});
    EXPECT_EQ(no_folder.status, 1);
    EXPECT_EQ(no_folder.err, "plim-dump: cannot write " + dir.path("none/file") +
                                 ": cannot make a new file beside it (No such file or "
                                 "directory)\n");
}

}  // namespace
