// The save routine on Windows: what a save leaves behind, and what it keeps.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "listing/wtf8.h"
#include "save/save_file.h"

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed with what it holds.
class Folder {
  public:
    Folder() {
        path_ = fs::temp_directory_path() / ("plim-save-" + std::to_string(GetCurrentProcessId()) +
                                             "-" + std::to_string(GetTickCount64()));
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(path_, ignored)) {
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(path_, ignored);
    }
    fs::path operator/(const std::u16string& name) const { return path_ / name; }
    std::vector<std::u16string> names() const {
        std::vector<std::u16string> found;
        for (const auto& entry : fs::directory_iterator(path_)) {
            found.push_back(entry.path().filename().u16string());
        }
        return found;
    }

  private:
    fs::path path_;
};

// The path as the engine carries it.
std::string bytes_of(const fs::path& path) {
    return listing::to_wtf8(path.u16string());
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

save::ProduceBytes giving(const std::string& content) {
    return [content](const save::WriteBytes& write) {
        write(content);
        return true;
    };
}

TEST(SaveOnWindows, ANewFileUnderAJapaneseName) {
    Folder folder;
    const fs::path target = folder / u"一覧.PLM";
    EXPECT_FALSE(save::name_taken(bytes_of(target)));
    EXPECT_FALSE(save::save_file(bytes_of(target), giving("File name=x\r\n\r\n\r\n")));
    EXPECT_EQ(read_all(target), "File name=x\r\n\r\n\r\n");
    EXPECT_TRUE(save::name_taken(bytes_of(target)));
    EXPECT_EQ(folder.names(), std::vector<std::u16string>{u"一覧.PLM"});
}

TEST(SaveOnWindows, AReplacedFileGetsTheNewContentAndNothingIsLeftBeside) {
    Folder folder;
    const fs::path target = folder / u"listing.PLM";
    write_file(target, "old content, longer than the new one");
    EXPECT_FALSE(save::save_file(bytes_of(target), giving("new")));
    EXPECT_EQ(read_all(target), "new");
    EXPECT_EQ(folder.names(), std::vector<std::u16string>{u"listing.PLM"});
}

TEST(SaveOnWindows, AFailedProducerLeavesTheOldFileAndNothingBeside) {
    Folder folder;
    const fs::path target = folder / u"listing.PLM";
    write_file(target, "old");
    const auto failure = save::save_file(bytes_of(target), [](const save::WriteBytes& write) {
        write("part of the new");
        return false;
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, save::Failure::Kind::produce);
    EXPECT_EQ(read_all(target), "old");
    EXPECT_EQ(folder.names(), std::vector<std::u16string>{u"listing.PLM"});
}

TEST(SaveOnWindows, WhatAKilledSaveLeftIsRemovedByTheNext) {
    Folder folder;
    const fs::path target = folder / u"listing.PLM";
    write_file(folder / u".listing.PLM.plim-save-abc123", "left by a killed save");
    write_file(folder / u"mine.plim-save-notes", "the user's own");
    EXPECT_FALSE(save::save_file(bytes_of(target), giving("new")));
    auto names = folder.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"listing.PLM", u"mine.plim-save-notes"}));
}

TEST(SaveOnWindows, AReadOnlyFileIsNotReplaced) {
    Folder folder;
    const fs::path target = folder / u"kept.PLM";
    write_file(target, "old");
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
    const auto failure = save::save_file(bytes_of(target), giving("new"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error, ERROR_ACCESS_DENIED);
    EXPECT_EQ(read_all(target), "old");
}

TEST(SaveOnWindows, AMissingFolderIsTheNewFileThatCouldNotBeMade) {
    Folder folder;
    const fs::path target = folder / u"no such folder" / u"listing.PLM";
    const auto failure = save::save_file(bytes_of(target), giving("new"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, save::Failure::Kind::new_file);
    EXPECT_EQ(failure->error, ERROR_PATH_NOT_FOUND);
}

}  // namespace
