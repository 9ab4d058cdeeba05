// A temporary directory for the files of one test, removed with everything
// in it at the end. Paths are the engine's byte strings: the system's own
// bytes on POSIX, UTF-8 on Windows.
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

// The file-system path for the bytes of a path as the engine takes it, and
// back.
#ifdef _WIN32
inline std::filesystem::path native_path(const std::string& bytes) {
    return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
}
inline std::string engine_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}
#else
inline std::filesystem::path native_path(const std::string& bytes) {
    return bytes;
}
inline std::string engine_path(const std::filesystem::path& path) {
    return path.string();
}
#endif

class TempDir {
  public:
    // A new directory in `base`: TMPDIR, or /tmp (on Windows, TMP or TEMP),
    // unless given.
    explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
#ifdef _WIN32
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate = base / ("plim-listing-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                path_ = engine_path(candidate);
            }
        }
#else
        std::string pattern = base / "plim-listing-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
#endif
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(native_path(path_), ignored);
        }
    }

    bool ok() const {
        return !path_.empty();
    }
    const std::string& path() const {
        return path_;
    }
    std::string path(const std::string& name) const {
        return path_ + separator + name;
    }

    // Creates or replaces the file `name` with `bytes`.
    std::string write(const std::string& name, const std::vector<unsigned char>& bytes) const {
        const std::string file = path(name);
        std::ofstream out(native_path(file), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << file;
        return file;
    }

  private:
#ifdef _WIN32
    static constexpr char separator = '\\';
#else
    static constexpr char separator = '/';
#endif
    std::string path_;
};
