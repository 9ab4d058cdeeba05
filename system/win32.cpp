#include "system/win32.h"

#include <algorithm>

#include "system/skip_by_reading.h"
#include "system/wtf8.h"

namespace sys::win32 {

std::wstring wide(std::string_view wtf8) {
    const std::u16string text = from_wtf8(wtf8);
    return {text.begin(), text.end()};
}

std::wstring verbatim_path(const std::wstring& full) {
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) {
        return full;
    }
    if (full.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

std::wstring system_path(const std::wstring& path) {
    if (path.size() < longest_plain_path) {
        return path;
    }
    // The full path, as the system would make it of the plain one: "/" as
    // "\\", "." and ".." taken away, the current folder put before a
    // relative path.
    std::wstring full(path.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD size =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (size == 0) {
            return path;  // the system gives its reason when the path is used
        }
        if (size < full.size()) {
            full.resize(size);
            return verbatim_path(full);
        }
        full.resize(size);
    }
}

std::wstring system_path(std::string_view wtf8) {
    return system_path(wide(wtf8));
}

int open_as_device(const std::wstring& path, bool& device) {
    const HANDLE opened =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return static_cast<int>(GetLastError());
    }
    const DWORD type = GetFileType(opened);
    CloseHandle(opened);
    device = type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
    return 0;
}

bool append_ansi(std::u16string_view text, std::string& out) {
    if (text.empty()) {
        return true;
    }
    const UINT code_page = GetACP();
    const auto* in = reinterpret_cast<const wchar_t*>(text.data());
    const int size = static_cast<int>(text.size());
    // UTF-8 takes every character, and no default character: a lone
    // surrogate becomes U+FFFD there.
    const bool utf8 = code_page == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* question_mark = utf8 ? nullptr : "?";
    const int bytes =
        WideCharToMultiByte(code_page, flags, in, size, nullptr, 0, question_mark, nullptr);
    if (bytes <= 0) {
        return false;
    }
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(bytes));
    if (WideCharToMultiByte(code_page, flags, in, size, out.data() + at, bytes, question_mark,
                            nullptr) != bytes) {
        out.resize(at);
        return false;
    }
    return true;
}

std::int64_t read_up_to(HANDLE handle, unsigned char* buffer, std::size_t size,
                        std::optional<std::int64_t> offset, int& error) {
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED where{};
        if (offset) {
            const auto at = static_cast<std::uint64_t>(*offset) + done;
            where.Offset = static_cast<DWORD>(at);
            where.OffsetHigh = static_cast<DWORD>(at >> 32);
        }
        const auto want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1 << 30));
        DWORD got = 0;
        if (!ReadFile(handle, buffer + done, want, &got, offset ? &where : nullptr)) {
            if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) {
                break;
            }
            error = static_cast<int>(GetLastError());
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t skip_up_to(HANDLE handle, std::uint64_t count, bool seekable, unsigned char* scratch,
                        std::size_t scratch_size, int& error) {
    if (seekable) {
        // No further than the end, as on POSIX.
        LARGE_INTEGER here{};
        LARGE_INTEGER end{};
        if (!SetFilePointerEx(handle, {}, &here, FILE_CURRENT) || !GetFileSizeEx(handle, &end)) {
            error = static_cast<int>(GetLastError());
            return -1;
        }
        LARGE_INTEGER to = end;
        if (end.QuadPart > here.QuadPart &&
            static_cast<std::uint64_t>(end.QuadPart - here.QuadPart) > count) {
            to.QuadPart = here.QuadPart + static_cast<LONGLONG>(count);
        }
        if (!SetFilePointerEx(handle, to, nullptr, FILE_BEGIN)) {
            error = static_cast<int>(GetLastError());
            return -1;
        }
        return static_cast<std::int64_t>(count);
    }
    return skip_by_reading(count, scratch, scratch_size,
                           [&](unsigned char* buffer, std::size_t size) {
                               return read_up_to(handle, buffer, size, std::nullopt, error);
                           });
}

int write_all(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), piece, &written, nullptr)) {
            return static_cast<int>(GetLastError());
        }
        if (written == 0) {
            return ERROR_WRITE_FAULT;
        }
        bytes.remove_prefix(written);
    }
    return 0;
}

}  // namespace sys::win32
