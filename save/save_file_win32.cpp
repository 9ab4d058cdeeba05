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
#include <windows.h>

#include <random>
#include <string>
#include <utility>

#include "save/save_file.h"
#include "system/win32.h"

namespace save {
namespace {

using Result = std::optional<Failure>;

// What a save writes beside its target: ".<target's name>.plim-save-XXXXXX".
constexpr std::wstring_view beside_mark = L".plim-save-";

int last_error() {
    return static_cast<int>(GetLastError());
}

Failure system_failure(int error) {
    return {Failure::Kind::system, error};
}

// A handle, closed on every way out.
class Handle {
  public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    // Holds `handle` instead of what it held, which it closes.
    void reset(HANDLE handle) {
        close();
        handle_ = handle;
    }
    // Gives the handle up without closing it.
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    // Closes it now; returns 0 or the system's error.
    int close() {
        if (!valid()) {
            return 0;
        }
        const BOOL closed = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed ? 0 : last_error();
    }

  private:
    HANDLE handle_;
};

std::wstring folder_of(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring name_of(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Wine's ReplaceFileW moves the old file aside and deletes it before it
// moves the new one in, and leaves an empty "rf*.tmp" file beside the
// target when the old file cannot be moved; its MoveFileExW replaces a file
// in one rename, as Windows' ReplaceFileW does.
bool runs_on_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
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
    const std::wstring pattern = folder + L".*" + std::wstring(beside_mark) + L"*";
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            const std::wstring leftover = folder + found.cFileName;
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

// Makes the hidden file beside `target`, marked to be deleted when it closes.
int create_beside(const std::wstring& target, Handle& file, std::wstring& name) {
    static constexpr wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> letter(0, std::size(letters) - 2);
    const std::wstring prefix =
        folder_of(target) + L"." + name_of(target) + std::wstring(beside_mark);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix;
        for (int i = 0; i < 6; ++i) {
            name += letters[letter(random)];
        }
        // DELETE access, so that the mark can be set and taken off; no
        // sharing of deletion, so that a later save leaves the file alone.
        const HANDLE made =
            CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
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

}  // namespace

std::optional<Failure> save_file(const std::string& path, const ProduceBytes& produce,
                                 std::chrono::milliseconds, Saved*) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        return system_failure(ERROR_INVALID_NAME);
    }
    const std::wstring target = sys::win32::wide(path);
    WIN32_FILE_ATTRIBUTE_DATA existing{};
    const bool exists = GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &existing);
    if (!exists) {
        const int error = last_error();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        if (!missing) {
            // A device that cannot be opened here (CON without a console)
            // has the reason for that, rather than the attribute query's.
            bool device = false;
            if (const int open_error = sys::win32::open_as_device(target, device)) {
                return system_failure(open_error);
            }
            return device ? write_to_device(target, produce) : system_failure(error);
        }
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
    if (const int error =
            set_attributes(file.get(), kept_attributes(exists ? existing.dwFileAttributes : 0))) {
        return system_failure(error);
    }
    // From here the file must outlive its handle, to be put in place.
    if (const int error = delete_on_close(file.get(), false)) {
        return system_failure(error);
    }
    if (const int error = file.close()) {
        DeleteFileW(beside.c_str());
        return system_failure(error);
    }
    BOOL placed = FALSE;
    if (!exists) {
        placed = MoveFileExW(beside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    } else if (runs_on_wine()) {
        placed = MoveFileExW(beside.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    } else {
        placed = ReplaceFileW(target.c_str(), beside.c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    }
    if (!placed) {
        const int error = last_error();
        DeleteFileW(beside.c_str());
        return Failure{Failure::Kind::put_in_place, error};
    }
    return std::nullopt;
}

void ignore_write_signals() {
    // Windows raises no signal for a failed write: it is an error like any.
}

bool name_taken(const std::string& path) {
    const std::wstring name = sys::win32::wide(path);
    bool device = false;
    return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES ||
           (sys::win32::open_as_device(name, device) == 0 && device);
}

}  // namespace save
