// The save routine on Windows. The new content is written into a hidden file
// beside the target, flushed to the disk and only then put in the target's
// place: ReplaceFileW for an existing file, which keeps its security, its
// creation time and its other streams, MoveFileExW for a new one. The new
// file takes the old one's hidden, system and not-indexed attributes itself,
// which ReplaceFileW is not documented to carry over. The hidden file is
// marked to be deleted when its handle closes, so that a failure or a kill
// while it is written leaves nothing; the mark is taken off just before it
// is put in place, and a later save to the folder removes what a kill at
// that moment left.
//
// ReplaceFileW is given a name for the old file (a backup), so that at no
// step of it the old content is only in the system's hands: when it fails
// half-way, the old file is under that name and the new one beside, and the
// save puts what exists into place. The file written beside is deleted only
// once the target is confirmed.
#include <windows.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "save/replace_win32.h"
#include "save/save_file.h"
#include "system/win32.h"
#include "system/wtf8.h"

namespace save {
namespace {

using Result = std::optional<Failure>;
using sys::win32::Handle;
using sys::win32::system_path;

int last_error() {
    return static_cast<int>(GetLastError());
}

Failure system_failure(int error) {
    return {Failure::Kind::system, error};
}

std::wstring folder_of(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// The attributes that a saved file keeps from the one it replaces. Archive is
// set, as on any file whose content changed.
DWORD kept_attributes(DWORD old_attributes) {
    constexpr DWORD kept =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    return (old_attributes & kept) | FILE_ATTRIBUTE_ARCHIVE;
}

// Gives the open file `attributes` in place of its own. Returns 0 or the
// system's error.
int set_attributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic{};  // times of 0 are left as they are
    basic.FileAttributes = attributes;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) ? 0 : last_error();
}

// Marks the open file to be deleted when its last handle closes, or takes
// the mark off. Returns 0 or the system's error.
int delete_on_close(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)
               ? 0
               : last_error();
}

// Removes from `folder` the hidden files that saves wrote beside their
// targets and left behind when they were killed. One that a running save
// still writes is open without sharing its deletion, and stays.
void remove_leftovers(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern =
        system_path(folder + L".*" + std::wstring(win32::beside_mark) + L"*");
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            const std::wstring leftover = system_path(folder + found.cFileName);
            SetFileAttributesW(leftover.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(leftover.c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Runs `produce` into `file`; the write's failure comes before the
// producer's.
Result write_content(HANDLE file, const ProduceBytes& produce) {
    int error = 0;
    const bool produced = produce([&](std::string_view bytes) {
        error = sys::win32::write_all(file, bytes);
        return error == 0;
    });
    if (error != 0) {
        return system_failure(error);
    }
    return produced ? Result() : Failure{Failure::Kind::produce, 0};
}

// Writes to the device at `path` as it is.
Result write_to_device(const std::wstring& path, const ProduceBytes& produce) {
    Handle device(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!device.valid()) {
        return system_failure(last_error());
    }
    if (const auto failure = write_content(device.get(), produce)) {
        return failure;
    }
    if (const int error = device.close()) {
        return system_failure(error);
    }
    return std::nullopt;
}

// Six random letters for a hidden name.
std::wstring random_name_letters() {
    static constexpr wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> letter(0, std::size(letters) - 2);
    std::wstring chosen;
    for (std::size_t i = 0; i < win32::random_letters; ++i) {
        chosen += letters[letter(random)];
    }
    return chosen;
}

// Makes the hidden file beside `target`, marked to be deleted when it closes.
int create_beside(const std::wstring& target, Handle& file, std::wstring& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = win32::hidden_name(target, win32::beside_mark, random_name_letters());
        // DELETE access, so that the mark can be set and taken off; no
        // sharing of deletion, so that a later save leaves the file alone.
        const HANDLE made = CreateFileW(
            system_path(name).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, nullptr);
        if (made == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return last_error();
        }
        Handle owned(made);
        if (const int error = delete_on_close(owned.get(), true)) {
            return error;
        }
        file.reset(owned.release());
        return 0;
    }
    return ERROR_FILE_EXISTS;
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(system_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool move(const std::wstring& from, const std::wstring& to) {
    return MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), MOVEFILE_WRITE_THROUGH);
}

void delete_file(const std::wstring& path) {
    const std::wstring name = system_path(path);
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(name.c_str());
}

win32::ReplaceFile& replace_file() {
    // Set by tests before they save, never while a save runs.
    static win32::ReplaceFile replace = [](const std::wstring& replaced,
                                           const std::wstring& replacement,
                                           const std::wstring& backup) {
        return ReplaceFileW(system_path(replaced).c_str(), system_path(replacement).c_str(),
                            system_path(backup).c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                            nullptr)
                   ? 0
                   : last_error();
    };
    return replace;
}

// Whether a failure to replace may pass in a moment, leaving both files
// where they were: another program (a virus scanner, an indexer) has one of
// them open.
bool passing(int error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION;
}

// Puts `beside`, complete and flushed, in the place of the existing file
// `target`, through a backup name.
Result replace_target(const std::wstring& target, const std::wstring& beside) {
    std::wstring backup;
    for (int attempt = 0; attempt < 100 && (backup.empty() || exists(backup)); ++attempt) {
        backup = win32::hidden_name(target, win32::backup_mark, random_name_letters());
    }
    int error = 0;
    // A file that another program has just opened is tried again for a
    // moment (about 0.6 s in all), while both files are where they were.
    auto pause = std::chrono::milliseconds(10);
    for (int attempt = 0;; ++attempt) {
        error = replace_file()(target, beside, backup);
        if (error == 0 || attempt == 6 || !passing(error) || exists(backup) || !exists(beside)) {
            break;
        }
        std::this_thread::sleep_for(pause);
        pause *= 2;
    }
    if (error == 0) {
        delete_file(backup);
        return std::nullopt;
    }
    Failure failure{Failure::Kind::put_in_place, error};
    if (!exists(backup)) {
        // Nothing was moved: the old file is in its place.
        delete_file(beside);
        return failure;
    }
    // The old file is under the backup name and the new one, which could
    // not be moved, still beside: what can be put into place is, the new
    // file first.
    if (!exists(target) && move(beside, target)) {
        delete_file(backup);
        return std::nullopt;
    }
    if (!exists(target) && move(backup, target)) {
        delete_file(beside);
        return failure;
    }
    // Neither could be put in place: both stay, and the message names where
    // the old content is.
    failure.kept_copy = sys::to_wtf8(std::u16string(backup.begin(), backup.end()));
    return failure;
}

}  // namespace

std::optional<Failure> save_file(const std::string& path, const ProduceBytes& produce,
                                 std::chrono::milliseconds, Replace replace, Saved*) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        return system_failure(ERROR_INVALID_NAME);
    }
    const std::wstring target = sys::win32::wide(path);
    WIN32_FILE_ATTRIBUTE_DATA existing{};
    const bool replacing =
        GetFileAttributesExW(system_path(target).c_str(), GetFileExInfoStandard, &existing);
    if (!replacing) {
        const int error = last_error();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        if (!missing) {
            // A device that cannot be opened here (CON without a console)
            // has the reason for that, rather than the attribute query's.
            bool device = false;
            if (const int open_error = sys::win32::open_as_device(system_path(target), device)) {
                return system_failure(open_error);
            }
            return device ? write_to_device(system_path(target), produce) : system_failure(error);
        }
    } else if (replace == Replace::never) {
        return Failure{Failure::Kind::name_taken, ERROR_FILE_EXISTS};
    } else if (existing.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        return system_failure(ERROR_ACCESS_DENIED);
    } else if (existing.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        return system_failure(ERROR_ACCESS_DENIED);  // a read-only file is not replaced
    }

    remove_leftovers(folder_of(target));
    Handle file;
    std::wstring beside;
    if (const int error = create_beside(target, file, beside)) {
        return Failure{Failure::Kind::new_file, error};
    }
    if (const auto failure = write_content(file.get(), produce)) {
        return failure;
    }
    if (!FlushFileBuffers(file.get())) {
        return system_failure(last_error());
    }
    if (const int error = set_attributes(
            file.get(), kept_attributes(replacing ? existing.dwFileAttributes : 0))) {
        return system_failure(error);
    }
    // From here the file must outlive its handle, to be put in place.
    if (const int error = delete_on_close(file.get(), false)) {
        return system_failure(error);
    }
    if (const int error = file.close()) {
        delete_file(beside);
        return system_failure(error);
    }
    if (replacing) {
        return replace_target(target, beside);
    }
    if (!move(beside, target)) {
        const int error = last_error();
        delete_file(beside);
        // A new name is never moved over a file that took it meanwhile.
        const bool taken = replace == Replace::never &&
                           (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS);
        return Failure{taken ? Failure::Kind::name_taken : Failure::Kind::put_in_place, error};
    }
    return std::nullopt;
}

void ignore_write_signals() {
    // Windows raises no signal for a failed write: it is an error like any.
}

bool name_taken(const std::string& path) {
    const std::wstring name = system_path(path);
    bool device = false;
    return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES ||
           (sys::win32::open_as_device(name, device) == 0 && device);
}

namespace win32 {

std::wstring hidden_name(const std::wstring& target, std::wstring_view mark,
                         std::wstring_view letters) {
    const std::size_t slash = target.find_last_of(L"\\/");
    const std::size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    std::wstring_view name = std::wstring_view(target).substr(start);
    const std::size_t room = longest_name - 1 - mark.size() - letters.size();
    if (name.size() > room) {
        // A cut between the two halves of a surrogate pair would leave half
        // a character.
        std::size_t cut = room;
        if (cut > 0 && IS_HIGH_SURROGATE(name[cut - 1])) {
            --cut;
        }
        name = name.substr(0, cut);
    }
    std::wstring hidden = target.substr(0, start);
    hidden += L'.';
    hidden += name;
    hidden += mark;
    hidden += letters;
    return hidden;
}

ReplaceFile use_replace_file(ReplaceFile replace) {
    return std::exchange(replace_file(), std::move(replace));
}

}  // namespace win32

}  // namespace save
