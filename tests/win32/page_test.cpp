// The page routine on Windows: what the file door's Win32 side lists, and
// the system's own reasons when it cannot.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "listing/page.h"
#include "tests/listing/reference.h"
#include "tests/listing/test_bytes.h"
#include "tests/win32/folder.h"

namespace {

using namespace windows_test;
using Bytes = std::vector<unsigned char>;
using listing::PageResult;
using listing::read_page;

void write_bytes(const fs::path& path, const Bytes& bytes) {
    write_file(path, std::string(bytes.begin(), bytes.end()));
}

// Makes `path` a sparse file of `length` bytes that holds `bytes` at
// `offset` and zeros elsewhere. False when this disk cannot hold such a file.
bool sparse_file(const fs::path& path, std::int64_t length, std::int64_t offset,
                 const Bytes& bytes) {
    const Handle file(open_file(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
    if (!file.valid()) {
        return false;
    }
    DWORD returned = 0;
    // Where the file system has no sparse files, the zeros take the disk.
    DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end{};
    end.QuadPart = length;
    if (!SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get())) {
        return false;
    }
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD written = 0;
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, &at) &&
           written == bytes.size();
}

void expect_page(const PageResult& result, const fs::path& file, std::int64_t offset,
                 const Bytes& bytes, const std::string& numbers) {
    ASSERT_TRUE(result.is_page()) << result.error;
    EXPECT_EQ(result.text, reference::page(static_cast<std::uint64_t>(offset), bytes));
    EXPECT_EQ(result.file_pos, offset + 1 + static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(result.caption, bytes_of(file) + numbers);
    EXPECT_EQ(result.error, "");
}

void expect_refused(const PageResult& result) {
    EXPECT_TRUE(result.refused()) << "outcome " << static_cast<int>(result.outcome) << " "
                                  << result.error;
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(result.error, "");
}

void expect_failed(const PageResult& result, DWORD error) {
    EXPECT_TRUE(result.failed()) << "outcome " << static_cast<int>(result.outcome);
    EXPECT_EQ(result.error, system_words(error));
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(result.caption, "");
}

// Names in Japanese, with characters beyond code page 932, and with a
// surrogate pair: the door takes every name as UTF-16.
TEST(PagesOnWindows, NamesInAnyScriptList) {
    for (const char16_t* name :
         {u"一覧表示のテスト.bin", u"ﾃｽﾄ ①～②.bin", u"한국어 Ελληνικά.bin", u"絵文字😀.bin"}) {
        Folder folder;
        const fs::path file = folder / name;
        const Bytes bytes = pattern_bytes(20, 7);
        write_bytes(file, bytes);
        SCOPED_TRACE(bytes_of(file));
        expect_page(read_page(bytes_of(file), 1), file, 0, bytes, "  20 / 20 Bytes - PLIM");
        expect_refused(read_page(bytes_of(file), 21));
    }
}

// Pages that cross 2 GiB and 4 GiB, where a 32-bit offset would wrap, and
// the last page of a file past 4 GiB.
TEST(PagesOnWindows, FilesPastFourGiBListAcrossEachBoundary) {
    for (const std::int64_t boundary : {std::int64_t{1} << 31, std::int64_t{1} << 32}) {
        SCOPED_TRACE(boundary);
        Folder folder;
        const fs::path file = folder / u"large.bin";
        const std::int64_t start = boundary - 128;
        const Bytes bytes = pattern_bytes(256 + 72, 5);
        const std::int64_t length = start + static_cast<std::int64_t>(bytes.size());
        if (!sparse_file(file, length, start, bytes)) {
            GTEST_SKIP() << "this disk takes no file of " << length << " bytes";
        }
        const std::string numbers = " / " + std::to_string(length) + " Bytes - PLIM";
        const PageResult first = read_page(bytes_of(file), start + 1);
        expect_page(first, file, start, Bytes(bytes.begin(), bytes.begin() + 256),
                    "  " + std::to_string(start + 256) + numbers);
        const PageResult last = read_page(bytes_of(file), first.file_pos);
        expect_page(last, file, start + 256, Bytes(bytes.begin() + 256, bytes.end()),
                    "  " + std::to_string(length) + numbers);
        expect_refused(read_page(bytes_of(file), last.file_pos));
    }
}

// A file that another program is writing, and lets others read: a log.
TEST(PagesOnWindows, AFileThatAnotherProgramWritesLists) {
    Folder folder;
    const fs::path file = folder / u"log.txt";
    const Bytes bytes = pattern_bytes(40, 3);
    write_bytes(file, bytes);
    for (const DWORD sharing :
         {DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
        SCOPED_TRACE(sharing);
        const Handle writer(open_file(file, GENERIC_WRITE, sharing));
        ASSERT_TRUE(writer.valid()) << GetLastError();
        expect_page(read_page(bytes_of(file), 1), file, 0, bytes, "  40 / 40 Bytes - PLIM");
    }
}

// The page routine holds the file only while it reads it: afterwards
// another program may open it without sharing, or delete it.
TEST(PagesOnWindows, NoFileIsLeftOpen) {
    Folder folder;
    const fs::path file = folder / u"listed.bin";
    write_bytes(file, pattern_bytes(300, 1));
    EXPECT_TRUE(read_page(bytes_of(file), 1).is_page());
    EXPECT_TRUE(read_page(bytes_of(file), 257).is_page());
    EXPECT_TRUE(read_page(bytes_of(file), 301).refused());
    {
        const Handle alone(open_file(file, GENERIC_READ | GENERIC_WRITE, 0));
        EXPECT_TRUE(alone.valid()) << GetLastError();
    }
    EXPECT_TRUE(DeleteFileW(file.c_str())) << GetLastError();
}

// A range that another program has locked (LockFileEx) cannot be read
// where the system enforces the lock: the page fails with the system's
// reason. Wine keeps such locks among the programs that ask for them but
// lets reads through, and then the page lists.
TEST(PagesOnWindows, ALockedRangeFailsWithTheReasonOrLists) {
    Folder folder;
    const fs::path file = folder / u"locked.bin";
    const Bytes bytes = pattern_bytes(600, 9);
    write_bytes(file, bytes);
    const Handle holder(open_file(file, GENERIC_READ | GENERIC_WRITE, share_all));
    ASSERT_TRUE(holder.valid()) << GetLastError();
    OVERLAPPED range{};
    range.Offset = 256;
    ASSERT_TRUE(LockFileEx(holder.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 16,
                           0, &range))
        << GetLastError();

    // What the system answers another reader of the locked bytes.
    const Handle reader(open_file(file, GENERIC_READ, share_all));
    ASSERT_TRUE(reader.valid());
    unsigned char byte = 0;
    DWORD got = 0;
    OVERLAPPED at{};
    at.Offset = 260;
    const bool enforced = !ReadFile(reader.get(), &byte, 1, &got, &at);
    const DWORD error = enforced ? GetLastError() : 0;

    expect_page(read_page(bytes_of(file), 1), file, 0, Bytes(bytes.begin(), bytes.begin() + 256),
                "  256 / 600 Bytes - PLIM");
    if (enforced) {
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_LOCK_VIOLATION));
        expect_failed(read_page(bytes_of(file), 257), error);
    } else {
        expect_page(read_page(bytes_of(file), 257), file, 256,
                    Bytes(bytes.begin() + 256, bytes.begin() + 512), "  512 / 600 Bytes - PLIM");
    }
    UnlockFileEx(holder.get(), 0, 16, 0, &range);
}

// Failures of the file system: the system's own reason, at any position.
struct Failure {
    const char* name;
    // Makes the case in `folder`; returns the path to list. What it opens
    // stays open in `held` for the test.
    std::function<std::string(const Folder& folder, std::optional<Handle>& held)> path;
    DWORD error;
};

void PrintTo(const Failure& c, std::ostream* out) {
    *out << c.name;
}

class Failures : public ::testing::TestWithParam<Failure> {};

TEST_P(Failures, AreReportedWithTheSystemsReason) {
    Folder folder;
    std::optional<Handle> held;
    const std::string path = GetParam().path(folder, held);
    for (const std::int64_t file_pos : {1, 257}) {
        expect_failed(read_page(path, file_pos), GetParam().error);
    }
}

std::string plain_file(const Folder& folder) {
    const fs::path file = folder / u"plain.bin";
    write_bytes(file, pattern_bytes(600, 0));
    return bytes_of(file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Failures,
    ::testing::Values(
        Failure{"MissingFile", [](const Folder& f, auto&) { return bytes_of(f / u"missing.bin"); },
                ERROR_FILE_NOT_FOUND},
        Failure{"MissingFolder",
                [](const Folder& f, auto&) { return bytes_of(f / u"none" / u"missing.bin"); },
                ERROR_PATH_NOT_FOUND},
        Failure{"MissingJapaneseName",
                [](const Folder& f, auto&) { return bytes_of(f / u"ありません.bin"); },
                ERROR_FILE_NOT_FOUND},
        // Windows answers a folder opened as a file with "access denied".
        Failure{"Folder", [](const Folder& f, auto&) { return bytes_of(f.path()); },
                ERROR_ACCESS_DENIED},
        Failure{"FolderWithBackslash",
                [](const Folder& f, auto&) { return bytes_of(f.path()) + "\\"; },
                ERROR_ACCESS_DENIED},
        Failure{"FileUsedAsFolder", [](const Folder& f, auto&) { return plain_file(f) + "\\x"; },
                ERROR_PATH_NOT_FOUND},
        Failure{"NulInThePath",
                [](const Folder& f, auto&) { return plain_file(f) + std::string(1, '\0') + "x"; },
                ERROR_INVALID_NAME},
        Failure{"CharactersThatNamesCannotHold",
                [](const Folder& f, auto&) { return bytes_of(f.path()) + "\\a<b>.bin"; },
                ERROR_INVALID_NAME},
        // Another program has the file open and shares nothing.
        Failure{"OpenWithoutSharing",
                [](const Folder& f, std::optional<Handle>& held) {
                    const std::string path = plain_file(f);
                    held.emplace(open_file(f / u"plain.bin", GENERIC_READ, 0));
                    EXPECT_TRUE(held->valid()) << GetLastError();
                    return path;
                },
                ERROR_SHARING_VIOLATION},
        // Another program writes the file and lets others only write too.
        Failure{"WrittenAndNotSharedForReading",
                [](const Folder& f, std::optional<Handle>& held) {
                    const std::string path = plain_file(f);
                    held.emplace(open_file(f / u"plain.bin", GENERIC_WRITE, FILE_SHARE_WRITE));
                    EXPECT_TRUE(held->valid()) << GetLastError();
                    return path;
                },
                ERROR_SHARING_VIOLATION}),
    [](const auto& info) { return std::string(info.param.name); });

// Device names, in any folder and in any case, name devices rather than
// files. A device has no length: it is refused with a beep, as on Linux,
// and never read; one that cannot be opened here (CON without a console,
// a printer port that is not there) fails with the system's reason for
// opening it.
TEST(PagesOnWindows, DevicesAreRefusedOrFailWithTheReason) {
    Folder folder;
    for (const std::string& device :
         {std::string("NUL"), std::string("nul"), std::string("NUL.txt"), bytes_of(folder / u"NUL"),
          std::string("\\\\.\\NUL"), std::string("CON"), std::string("CONIN$"), std::string("AUX"),
          std::string("COM1"), std::string("LPT1"), std::string("PRN")}) {
        SCOPED_TRACE(device);
        const Handle opened(open_file(fs::path(sys::from_wtf8(device)), GENERIC_READ, share_all));
        const DWORD error = opened.valid() ? 0 : GetLastError();
        if (opened.valid()) {
            EXPECT_NE(GetFileType(opened.get()), static_cast<DWORD>(FILE_TYPE_DISK));
        }
        for (const std::int64_t file_pos : {1, 257}) {
            const PageResult result = read_page(device, file_pos);
            if (error == 0) {
                expect_refused(result);
            } else {
                expect_failed(result, error);
            }
        }
    }
    EXPECT_EQ(folder.names(), std::vector<std::u16string>{});
}

// A named pipe is refused like a device: it has no length to list.
TEST(PagesOnWindows, APipeIsRefused) {
    const std::wstring name = L"\\\\.\\pipe\\plim-test-" + std::to_wstring(GetCurrentProcessId());
    const Handle pipe(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096,
                                       4096, 0, nullptr));
    ASSERT_TRUE(pipe.valid()) << GetLastError();
    expect_refused(read_page(sys::to_wtf8(std::u16string(name.begin(), name.end())), 1));
}

}  // namespace
