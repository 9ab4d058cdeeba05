// plim-dump started with a standard descriptor closed: no file that it opens
// takes the descriptor's number, so that its messages and its listing go
// nowhere they should not, and writing to a closed standard output fails
// as it does for any program.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/dump/run_dump.h"
#include "tests/listing/temp_dir.h"

namespace {

class ClosedDescriptors : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()) << std::strerror(errno); }
    TempDir dir;
};

// plim-dump -r -o out.bin 2>&- < listing, with a listing whose character
// column was edited: the warning is lost, not written into out.bin.
TEST_F(ClosedDescriptors, AWarningWithStandardErrorClosedStaysOutOfTheOutput) {
    const std::vector<unsigned char> bytes(16 * 4, 'a');
    DumpCall list;
    list.args = {dir.write("file", bytes)};
    std::string listing = run_dump(dir, list).out;
    const auto at = listing.find("aaaaaaaaaaaaaaaa");
    ASSERT_NE(at, std::string::npos);
    listing.replace(at, 16, "bbbbbbbbbbbbbbbb");
    const std::string in = dir.write("listing", {listing.begin(), listing.end()});

    DumpCall call;
    call.args = {"-r", "-o", dir.path("out.bin")};
    call.in_path = in;
    call.closed = {2};
    const DumpRun r = run_dump(dir, call);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(slurp(dir.path("out.bin")) == std::string(bytes.begin(), bytes.end()))
        << slurp(dir.path("out.bin"));
}

// plim-dump FILE >&-: the file opened is not standard output; writing the
// listing fails for the closed descriptor.
TEST_F(ClosedDescriptors, StandardOutputClosedIsAWriteError) {
    DumpCall call;
    call.args = {dir.write("hello.bin", {'h', 'e', 'l', 'l', 'o'})};
    call.closed = {1};
    const DumpRun r = run_dump(dir, call);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "plim-dump: cannot write to standard output: Bad file descriptor\n");
}

// plim-dump -o out.bin <&-: standard input closed reads as a closed
// descriptor, and the output file is not taken for it.
TEST_F(ClosedDescriptors, StandardInputClosedIsAReadError) {
    DumpCall call;
    call.args = {"-o", dir.path("out.bin"), "-"};
    call.closed = {0};
    const DumpRun r = run_dump(dir, call);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "plim-dump: standard input: Bad file descriptor\n");
    EXPECT_EQ(slurp(dir.path("out.bin")), "");
}

}  // namespace
