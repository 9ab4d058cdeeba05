// The file door on Windows: paths as UTF-16, the system's own errors.
#include <windows.h>

#include "system/file.h"
#include "system/translation.h"
#include "system/win32.h"
#include "system/wtf8.h"

namespace sys {

namespace errors {
const int invalid_name = ERROR_INVALID_NAME;
// What Windows itself answers for a folder opened as a file.
const int is_directory = ERROR_ACCESS_DENIED;
const int too_large = ERROR_ARITHMETIC_OVERFLOW;
}  // namespace errors

namespace {

HANDLE as_handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

int last_error() {
    return static_cast<int>(GetLastError());
}

// What is at `path`, from its attributes, without opening it.
int file_status(const std::string& path, FileStatus& status) {
    const std::wstring name = win32::system_path(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
        const int error = last_error();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return error;
        }
        // A device that cannot be opened here (CON without a console) has
        // the reason for that, rather than the attribute query's.
        bool device = false;
        if (const int open_error = win32::open_as_device(name, device)) {
            return open_error;
        }
        if (!device) {
            return error;
        }
        status.kind = FileStatus::Kind::other;
        status.length = 0;
        return 0;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        status.kind = FileStatus::Kind::directory;
        status.length = 0;
        return 0;
    }
    status.kind = FileStatus::Kind::regular;
    status.length =
        static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
    return 0;
}

}  // namespace

int InputFile::find(const std::string& path, FileStatus& status) {
    path_ = path;
    return file_status(path, status);
}

InputFile::~InputFile() {
    if (handle_ != -1) {
        CloseHandle(as_handle(handle_));
    }
}

int InputFile::open() {
    const HANDLE file = CreateFileW(win32::system_path(path_).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return last_error();
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return 0;
}

std::int64_t InputFile::read_at(unsigned char* buffer, std::size_t size, std::int64_t offset,
                                int& error) {
    return win32::read_up_to(as_handle(handle_), buffer, size, offset, error);
}

std::int64_t InputFile::length(int& error) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(as_handle(handle_), &size)) {
        error = last_error();
        return -1;
    }
    return size.QuadPart;
}

std::string error_text(int error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string words;
    if (length > 0 && text != nullptr) {
        words.assign(text, text + length);
        LocalFree(text);
    }
    // The system ends its messages with a line end.
    while (!words.empty() && (words.back() == u'\n' || words.back() == u'\r')) {
        words.pop_back();
    }
    if (words.empty()) {
        const std::string number = std::to_string(static_cast<unsigned>(error));
        return fill(_("Windows error %s"), {number});
    }
    return to_wtf8(words);
}

}  // namespace sys
