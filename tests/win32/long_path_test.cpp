// Paths longer than MAX_PATH: the names that the save routine builds, and the
// form in which the programs give a long path to the system. Wine takes long
// paths in either form, so the names themselves are checked here.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "save/replace_win32.h"
#include "save/save_file.h"
#include "system/win32.h"
#include "tests/win32/folder.h"

namespace {

using namespace windows_test;
using save::win32::hidden_name;
using sys::win32::system_path;
using sys::win32::verbatim_path;

TEST(LongPaths, AHiddenNameIsCutToTheLongestNameAFolderTakes) {
    const std::wstring folder = L"C:\\Users\\user\\";
    const std::wstring letters = L"abc123";
    // A short name is kept whole.
    EXPECT_EQ(hidden_name(folder + L"listing.PLM", L".plim-save-", letters),
              folder + L".listing.PLM.plim-save-abc123");
    EXPECT_EQ(hidden_name(L"listing.PLM", L".plim-old-", letters), L".listing.PLM.plim-old-abc123");
    // A name of 255 characters, the longest, is cut so that the hidden name
    // is 255 long too.
    const std::wstring longest(255, L'x');
    const std::wstring hidden = hidden_name(folder + longest, L".plim-save-", letters);
    ASSERT_TRUE(hidden.starts_with(folder + L".xxx"));
    EXPECT_EQ(hidden.size() - folder.size(), save::win32::longest_name);
    EXPECT_TRUE(hidden.ends_with(L".plim-save-abc123"));
    // A cut never splits a character of two UTF-16 units.
    for (std::size_t before = 230; before < 240; ++before) {
        SCOPED_TRACE(before);
        std::wstring name(before, L'x');
        for (int i = 0; i < 10; ++i) {
            name += L"\U0001F600";  // two units each
        }
        const std::wstring cut = hidden_name(folder + name, L".plim-save-", letters);
        EXPECT_LE(cut.size() - folder.size(), save::win32::longest_name);
        const std::wstring kept = cut.substr(folder.size() + 1, cut.size() - folder.size() - 18);
        EXPECT_FALSE(IS_HIGH_SURROGATE(kept.back())) << "half a character at the cut";
    }
}

TEST(LongPaths, TheVerbatimFormOfAFullPath) {
    EXPECT_EQ(verbatim_path(L"C:\\a\\b.bin"), L"\\\\?\\C:\\a\\b.bin");
    EXPECT_EQ(verbatim_path(L"\\\\server\\share\\b.bin"), L"\\\\?\\UNC\\server\\share\\b.bin");
    EXPECT_EQ(verbatim_path(L"\\\\?\\C:\\a"), L"\\\\?\\C:\\a");
    EXPECT_EQ(verbatim_path(L"\\\\.\\COM1"), L"\\\\.\\COM1");
}

TEST(LongPaths, OnlyALongPathIsGivenInTheVerbatimForm) {
    // Short paths stay as they are: the verbatim form would name a device
    // or a name with a trailing dot differently.
    for (const std::wstring path : {L"NUL", L"C:\\a\\file.", L"a/b.bin", L"..\\x"}) {
        EXPECT_EQ(system_path(path), path);
    }
    // A long one becomes the verbatim form of its full path: "/" as "\",
    // "." and ".." resolved, the current folder before a relative path.
    const std::wstring part(60, L'p');
    const std::wstring relative = part + L"/./" + part + L"/../" + part + L"/" + part + L"/f.bin";
    ASSERT_GE(relative.size(), sys::win32::longest_plain_path);
    std::wstring current(MAX_PATH * 4, L'\0');
    current.resize(GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data()));
    if (!current.ends_with(L'\\')) {
        current += L'\\';
    }
    const std::wstring expected =
        verbatim_path(current + part + L"\\" + part + L"\\" + part + L"\\f.bin");
    EXPECT_EQ(system_path(relative), expected);
    EXPECT_EQ(system_path(L"C:" + std::wstring(L"\\") + part + L"\\" + part + L"\\" + part + L"\\" +
                          part + L"\\f.bin"),
              L"\\\\?\\C:\\" + part + L"\\" + part + L"\\" + part + L"\\" + part + L"\\f.bin");
}

// A file whose path is longer than MAX_PATH, in a folder whose own path is
// nearly that long, is saved, replaced and listed, and nothing is left
// beside it.
TEST(LongPaths, AFileWithALongPathIsSavedAndReplaced) {
    Folder folder;
    std::wstring deep = folder.path().wstring();
    while (deep.size() < MAX_PATH - 20) {
        deep += L"\\" + std::wstring(std::min<std::size_t>(60, MAX_PATH - 20 - deep.size()), L'd');
        ASSERT_TRUE(CreateDirectoryW(verbatim_path(deep).c_str(), nullptr)) << GetLastError();
    }
    const std::wstring target = deep + L"\\" + std::wstring(240, L'n') + L".PLM";
    ASSERT_GT(target.size(), MAX_PATH);
    const std::string path = bytes_of(fs::path(target));
    EXPECT_FALSE(save::name_taken(path));
    const auto write = [](const std::string& content) {
        return [content](const save::WriteBytes& put) { return put(content); };
    };
    ASSERT_FALSE(save::save_file(path, write("first")));
    EXPECT_TRUE(save::name_taken(path));
    ASSERT_FALSE(save::save_file(path, write("second")));
    const HANDLE file = CreateFileW(verbatim_path(target).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    char content[16] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, content, sizeof content, &read, nullptr));
    CloseHandle(file);
    EXPECT_EQ(std::string(content, read), "second");
    // Only the file itself is in its folder.
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(verbatim_path(deep + L"\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::vector<std::wstring> names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    EXPECT_EQ(names, std::vector<std::wstring>{std::wstring(240, L'n') + L".PLM"});
}

}  // namespace
