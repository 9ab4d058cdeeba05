// What the Windows tests share: a folder of a test's own, and the file work
// and the system's words that the tests ask of Windows themselves, apart from
// the code under test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "system/win32.h"
#include "system/wtf8.h"

namespace windows_test {

namespace fs = std::filesystem;

// A new folder in the system's temporary folder, removed with what it holds.
class Folder {
  public:
    Folder() {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const fs::path candidate =
                fs::temp_directory_path() / ("plim-test-" + std::to_string(random()));
            if (CreateDirectoryW(candidate.c_str(), nullptr)) {
                path_ = candidate;
            }
        }
        EXPECT_FALSE(path_.empty()) << "no folder could be made";
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (path_.empty()) {
            return;
        }
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(path_, ignored);
    }

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::u16string& name) const { return path_ / name; }
    // The names in the folder, sorted.
    std::vector<std::u16string> names() const {
        std::vector<std::u16string> found;
        for (const auto& entry : fs::directory_iterator(path_)) {
            found.push_back(entry.path().filename().u16string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

  private:
    fs::path path_;
};

// The path as the engine carries it: WTF-8.
inline std::string bytes_of(const fs::path& path) {
    return sys::to_wtf8(path.u16string());
}

inline std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    EXPECT_TRUE(out.good()) << path.string();
}

// A handle that the test holds, closed with the object.
using sys::win32::Handle;

// Opens `path` as another program would, with the access and the sharing
// given.
inline HANDLE open_file(const fs::path& path, DWORD access, DWORD sharing,
                        DWORD disposition = OPEN_EXISTING) {
    return CreateFileW(path.c_str(), access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What Windows itself says for `error` (FormatMessageW), as UTF-8 without
// the line end it puts after its messages: the reason a failure must give.
inline std::string system_words(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words(text, length);
    LocalFree(text);
    while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n')) {
        words.pop_back();
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, words.data(), static_cast<int>(words.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, words.data(), static_cast<int>(words.size()), utf8.data(), size,
                        nullptr, nullptr);
    EXPECT_FALSE(utf8.empty()) << "Windows has no words for error " << error;
    return utf8;
}

}  // namespace windows_test
