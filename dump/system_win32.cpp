// plim-dump's system on Windows: the arguments as UTF-16 (wmain), the file
// through the listing engine's file door, standard output written as it is
// (binary), the path in the ANSI code page as Save writes it.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dump/system.h"
#include "listing/file.h"
#include "listing/wtf8.h"

int wmain(int argc, wchar_t** argv) {
    // The help and the version, like the listing, as the bytes they are.
    _setmode(_fileno(stdout), _O_BINARY);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const std::wstring_view argument(argv[i]);
        arguments.push_back(listing::to_wtf8(std::u16string_view(
            reinterpret_cast<const char16_t*>(argument.data()), argument.size())));
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    return dump::plim_dump(argc, pointers.data());
}

namespace dump {
namespace {

std::wstring wide(const std::string& text) {
    const std::u16string utf16 = listing::from_wtf8(text);
    return {utf16.begin(), utf16.end()};
}

// `text` in the code page `code_page`; "?" for what it cannot represent.
std::string narrow(const std::wstring& text, UINT code_page) {
    if (text.empty()) {
        return {};
    }
    // No best fit: "?" for a character the code page lacks, rather than a
    // look-alike that would name another file.
    const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int size = WideCharToMultiByte(
        code_page, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(code_page, flags, text.data(), static_cast<int>(text.size()), bytes.data(),
                        size, nullptr, nullptr);
    return bytes;
}

int write_all(HANDLE handle, const char* data, std::size_t size) {
    while (size > 0) {
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(handle, data, piece, &written, nullptr)) {
            return static_cast<int>(GetLastError());
        }
        data += written;
        size -= written;
    }
    return 0;
}

}  // namespace

struct InputFile::Handle {
    listing::InputFile file;
    std::int64_t offset = 0;
};

InputFile::InputFile() : handle_(std::make_unique<Handle>()) {}
InputFile::~InputFile() = default;

int InputFile::open(const std::string& path) {
    listing::FileStatus status;
    if (const int error = listing::file_status(path, status)) {
        return error;
    }
    if (status.kind == listing::FileStatus::Kind::directory) {
        return listing::errors::is_directory;
    }
    return handle_->file.open(path);
}

std::int64_t InputFile::read(unsigned char* buffer, std::size_t size, int& error) {
    const std::int64_t count = handle_->file.read_at(buffer, size, handle_->offset, error);
    if (count > 0) {
        handle_->offset += count;
    }
    return count;
}

int write_output(const char* data, std::size_t size) {
    return write_all(GetStdHandle(STD_OUTPUT_HANDLE), data, size);
}

int close_output() {
    return CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE)) ? 0 : static_cast<int>(GetLastError());
}

std::string listed_path(const std::string& path) {
    return narrow(wide(path), CP_ACP);
}

void say(const std::string& message) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    const std::wstring text = wide(message);
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(error, &mode)) {
        WriteConsoleW(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const std::string bytes = narrow(text, CP_ACP);
    write_all(error, bytes.data(), bytes.size());
}

}  // namespace dump
