// The save routine on Windows: what a save leaves behind, and what it keeps.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "save/replace_win32.h"
#include "save/save_file.h"
#include "tests/win32/folder.h"

namespace {

using namespace windows_test;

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
    EXPECT_EQ(folder.names(),
              (std::vector<std::u16string>{u"listing.PLM", u"mine.plim-save-notes"}));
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

TEST(SaveOnWindows, AJapaneseNameIsReplacedInAJapaneseFolder) {
    Folder folder;
    ASSERT_TRUE(CreateDirectoryW((folder / u"保存先").c_str(), nullptr));
    const fs::path target = folder / u"保存先" / u"一覧表示.PLM";
    write_file(target, "old");
    EXPECT_TRUE(save::name_taken(bytes_of(target)));
    EXPECT_FALSE(save::save_file(bytes_of(target), giving("new")));
    EXPECT_EQ(read_all(target), "new");
    EXPECT_EQ(folder.names(), std::vector<std::u16string>{u"保存先"});
}

// Another program holds the file open without letting it be deleted or
// renamed (a viewer that shares reading and writing only, or one that
// shares nothing): the save fails, the file keeps its content and nothing
// is left beside it.
TEST(SaveOnWindows, AFileThatAnotherProgramHoldsIsLeftAsItWas) {
    for (const DWORD sharing : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
        SCOPED_TRACE(sharing);
        Folder folder;
        const fs::path target = folder / u"held.PLM";
        write_file(target, "old");
        std::optional<save::Failure> failure;
        {
            const Handle holder(open_file(target, GENERIC_READ, sharing));
            ASSERT_TRUE(holder.valid()) << GetLastError();
            failure = save::save_file(bytes_of(target), giving("new"));
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, save::Failure::Kind::put_in_place);
        // A rename over the file is denied; Windows' ReplaceFileW may word
        // it as the file that could not be moved aside.
        EXPECT_TRUE(failure->error == ERROR_ACCESS_DENIED ||
                    failure->error == ERROR_SHARING_VIOLATION ||
                    failure->error == ERROR_UNABLE_TO_REMOVE_REPLACED)
            << failure->error;
        EXPECT_EQ(read_all(target), "old");
        EXPECT_EQ(folder.names(), std::vector<std::u16string>{u"held.PLM"});
    }
}

// The hidden, system and not-indexed attributes stay with the file; archive
// is set, as on any file whose content changed. A new file is a plain one.
TEST(SaveOnWindows, AReplacedFileKeepsItsAttributes) {
    Folder folder;
    const fs::path target = folder / u"kept.PLM";
    write_file(target, "old");
    constexpr DWORD old_attributes =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), old_attributes));
    // Wine keeps the hidden and system attributes only.
    const DWORD kept = GetFileAttributesW(target.c_str());
    ASSERT_TRUE(kept & FILE_ATTRIBUTE_HIDDEN) << kept;
    EXPECT_FALSE(save::save_file(bytes_of(target), giving("new")));
    EXPECT_EQ(read_all(target), "new");
    EXPECT_EQ(GetFileAttributesW(target.c_str()), kept | FILE_ATTRIBUTE_ARCHIVE);

    const fs::path fresh = folder / u"new.PLM";
    EXPECT_FALSE(save::save_file(bytes_of(fresh), giving("new")));
    EXPECT_EQ(GetFileAttributesW(fresh.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

// Another stream of the file (a download's Zone.Identifier, say) stays with
// it, on file systems that have streams.
TEST(SaveOnWindows, AReplacedFileKeepsItsOtherStreams) {
    Folder folder;
    const fs::path target = folder / u"streams.PLM";
    write_file(target, "old");
    write_file(folder.path() / u"streams.PLM:Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
    if (folder.names().size() != 1) {
        GTEST_SKIP() << "this file system has no streams: the stream became a file of its own";
    }
    EXPECT_FALSE(save::save_file(bytes_of(target), giving("new")));
    EXPECT_EQ(read_all(target), "new");
    EXPECT_EQ(read_all(folder.path() / u"streams.PLM:Zone.Identifier"),
              "[ZoneTransfer]\r\nZoneId=3\r\n");
}

// A device's name is taken; a device is written to as it is, and nothing is
// made beside it; one that cannot be opened here (CON without a console)
// fails with the system's reason for opening it.
TEST(SaveOnWindows, ADeviceIsWrittenToAsItIs) {
    Folder folder;
    for (const std::string& device :
         {std::string("NUL"), std::string("nul"), bytes_of(folder / u"NUL"), std::string("CON")}) {
        SCOPED_TRACE(device);
        const Handle opened(open_file(fs::path(sys::from_wtf8(device)), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE));
        const DWORD error = opened.valid() ? 0 : GetLastError();
        EXPECT_TRUE(save::name_taken(device));
        const auto failure = save::save_file(device, giving("File name=x\r\n\r\n\r\n"));
        if (opened.valid()) {
            EXPECT_FALSE(failure) << failure->error;
        } else {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->kind, save::Failure::Kind::system);
            EXPECT_EQ(static_cast<DWORD>(failure->error), error);
        }
    }
    EXPECT_EQ(folder.names(), std::vector<std::u16string>{});
}

// The replace call of the saves that a test makes, put back when the test
// ends.
class ReplacedBy {
  public:
    explicit ReplacedBy(save::win32::ReplaceFile replace)
        : before_(save::win32::use_replace_file(std::move(replace))) {}
    ~ReplacedBy() { save::win32::use_replace_file(std::move(before_)); }
    ReplacedBy(const ReplacedBy&) = delete;
    ReplacedBy& operator=(const ReplacedBy&) = delete;

  private:
    save::win32::ReplaceFile before_;
};

// ReplaceFileW itself, for a seam that fails only at first.
int real_replace(const std::wstring& replaced, const std::wstring& replacement,
                 const std::wstring& backup) {
    return ReplaceFileW(replaced.c_str(), replacement.c_str(), backup.c_str(),
                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
               ? 0
               : static_cast<int>(GetLastError());
}

// How ReplaceFileW, given a backup name, leaves the files when it fails:
// both where they were (1176, 1175 and any other error), or the old file
// under the backup name and the new one still beside (1177).
struct ReplaceFailure {
    const char* what;
    int error;
    bool old_moved_to_backup;
};

void PrintTo(const ReplaceFailure& failure, std::ostream* out) {
    *out << failure.what;
}

class ReplaceFails : public ::testing::TestWithParam<ReplaceFailure> {};

// Whatever the failure, the target ends old or new, and nothing is left
// beside it: what exists is put into place.
TEST_P(ReplaceFails, TheTargetIsOldOrNewAndNothingIsLeftBeside) {
    const ReplaceFailure& failure = GetParam();
    Folder folder;
    const fs::path target = folder / u"listing.PLM";
    write_file(target, "old");
    int calls = 0;
    const ReplacedBy replaced([&](const std::wstring& replaced_name, const std::wstring&,
                                  const std::wstring& backup) {
        ++calls;
        if (failure.old_moved_to_backup) {
            EXPECT_TRUE(MoveFileExW(replaced_name.c_str(), backup.c_str(), 0)) << GetLastError();
        }
        return failure.error;
    });
    const auto result = save::save_file(bytes_of(target), giving("new"));
    if (failure.old_moved_to_backup) {
        // The new file is moved in by the save itself.
        EXPECT_FALSE(result) << result->error;
        EXPECT_EQ(read_all(target), "new");
    } else {
        ASSERT_TRUE(result);
        EXPECT_EQ(result->kind, save::Failure::Kind::put_in_place);
        EXPECT_EQ(result->error, failure.error);
        EXPECT_EQ(result->kept_copy, "");
        EXPECT_EQ(read_all(target), "old");
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(folder.names(), std::vector<std::u16string>{u"listing.PLM"});
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ReplaceFails,
    ::testing::Values(
        ReplaceFailure{"UnableToMoveReplacement", ERROR_UNABLE_TO_MOVE_REPLACEMENT, false},
        ReplaceFailure{"UnableToMoveReplacement2", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, true},
        ReplaceFailure{"UnableToRemoveReplaced", ERROR_UNABLE_TO_REMOVE_REPLACED, false},
        ReplaceFailure{"InvalidParameter", ERROR_INVALID_PARAMETER, false},
        ReplaceFailure{"DiskFull", ERROR_DISK_FULL, false}),
    [](const auto& info) { return std::string(info.param.what); });

// After 1177 the new file cannot be moved in either (another program holds
// it): the old file goes back into its place, and the failure is reported.
TEST(SaveOnWindows, WhenTheNewFileCannotBeMovedInTheOldOneGoesBack) {
    Folder folder;
    const fs::path target = folder / u"listing.PLM";
    write_file(target, "old");
    HANDLE holder = INVALID_HANDLE_VALUE;
    {
        const ReplacedBy replaced([&](const std::wstring& replaced_name,
                                      const std::wstring& replacement, const std::wstring& backup) {
            EXPECT_TRUE(MoveFileExW(replaced_name.c_str(), backup.c_str(), 0)) << GetLastError();
            holder = open_file(replacement, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
            EXPECT_NE(holder, INVALID_HANDLE_VALUE) << GetLastError();
            return ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
        });
        const auto result = save::save_file(bytes_of(target), giving("new"));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->kind, save::Failure::Kind::put_in_place);
        EXPECT_EQ(result->error, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
        EXPECT_EQ(result->kept_copy, "");
        EXPECT_EQ(read_all(target), "old");
    }
    // The file written beside could not be deleted while it was held; the
    // next save removes it.
    CloseHandle(holder);
    EXPECT_FALSE(save::save_file(bytes_of(target), giving("newer")));
    EXPECT_EQ(read_all(target), "newer");
    EXPECT_EQ(folder.names(), std::vector<std::u16string>{u"listing.PLM"});
}

// After 1177 something else has taken the target's name: neither file can
// be put there, both stay, and the failure names the file that holds the
// old content.
TEST(SaveOnWindows, WhenNeitherFileCanBePutInPlaceTheOldContentIsNamed) {
    Folder folder;
    const fs::path target = folder / u"listing.PLM";
    write_file(target, "old");
    const ReplacedBy replaced(
        [&](const std::wstring& replaced_name, const std::wstring&, const std::wstring& backup) {
            EXPECT_TRUE(MoveFileExW(replaced_name.c_str(), backup.c_str(), 0)) << GetLastError();
            EXPECT_TRUE(CreateDirectoryW(replaced_name.c_str(), nullptr)) << GetLastError();
            return ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
        });
    const auto result = save::save_file(bytes_of(target), giving("new"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, save::Failure::Kind::put_in_place);
    ASSERT_NE(result->kept_copy, "");
    const fs::path copy(sys::from_wtf8(result->kept_copy));
    EXPECT_EQ(copy.parent_path(), folder.path());
    EXPECT_EQ(read_all(copy), "old");
    // The folder in the target's place, the copy, and the new file.
    EXPECT_EQ(folder.names().size(), 3u);
}

// A file that a virus scanner or an indexer has just opened is tried again
// for a moment; one held for longer is left as it was, with nothing beside.
TEST(SaveOnWindows, AReplaceThatIsRefusedForAMomentIsTriedAgain) {
    for (const int error : {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED}) {
        SCOPED_TRACE(error);
        Folder folder;
        const fs::path target = folder / u"listing.PLM";
        write_file(target, "old");
        int calls = 0;
        {
            const ReplacedBy replaced([&](const std::wstring& replaced_name,
                                          const std::wstring& replacement,
                                          const std::wstring& backup) {
                return ++calls < 3 ? error : real_replace(replaced_name, replacement, backup);
            });
            EXPECT_FALSE(save::save_file(bytes_of(target), giving("new")));
        }
        EXPECT_EQ(calls, 3);
        EXPECT_EQ(read_all(target), "new");
        EXPECT_EQ(folder.names(), std::vector<std::u16string>{u"listing.PLM"});

        calls = 0;
        const ReplacedBy refusing(
            [&](const std::wstring&, const std::wstring&, const std::wstring&) {
                ++calls;
                return error;
            });
        const auto result = save::save_file(bytes_of(target), giving("newer"));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->error, error);
        EXPECT_GT(calls, 3);
        EXPECT_EQ(read_all(target), "new");
        EXPECT_EQ(folder.names(), std::vector<std::u16string>{u"listing.PLM"});
    }
}

// The old file goes under a hidden name beside the target while it is
// replaced, and that name is gone once the new file is in place.
TEST(SaveOnWindows, TheOldFileIsKeptUnderAHiddenNameUntilTheNewOneIsInPlace) {
    Folder folder;
    const fs::path target = folder / u"一覧.PLM";
    write_file(target, "old");
    std::wstring backup_seen;
    const ReplacedBy replaced([&](const std::wstring& replaced_name,
                                  const std::wstring& replacement, const std::wstring& backup) {
        backup_seen = backup;
        return real_replace(replaced_name, replacement, backup);
    });
    EXPECT_FALSE(save::save_file(bytes_of(target), giving("new")));
    const std::wstring name = fs::path(backup_seen).filename().wstring();
    EXPECT_TRUE(name.starts_with(L".一覧.PLM.plim-old-")) << fs::path(backup_seen).string();
    EXPECT_EQ(name.size(), std::wstring(L".一覧.PLM.plim-old-").size() + 6);
    EXPECT_EQ(read_all(target), "new");
    EXPECT_EQ(folder.names(), std::vector<std::u16string>{u"一覧.PLM"});
}

}  // namespace
