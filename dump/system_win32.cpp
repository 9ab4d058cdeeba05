// plim-dump's system on Windows: the arguments as UTF-16 (wmain), handles
// read from their current position as a pipe needs, standard output written
// as it is (binary), the path in the ANSI code page as Save writes it, and
// messages as characters on a console.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dump/options.h"
#include "dump/system.h"
#include "system/win32.h"
#include "system/wtf8.h"

int wmain(int argc, wchar_t** argv) {
    // The listing is the bytes it is.
    _setmode(_fileno(stdout), _O_BINARY);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const std::wstring_view argument(argv[i]);
        arguments.push_back(
            sys::to_wtf8({reinterpret_cast<const char16_t*>(argument.data()), argument.size()}));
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

int last_error() {
    return static_cast<int>(GetLastError());
}

// What identifies the disk file open at `handle`; false when it is none.
bool file_identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& identity) {
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &identity) &&
           !(identity.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

struct Input::Handle {
    sys::win32::Handle file;  // the file opened, if any
    HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
};

Input::Input() : handle_(std::make_unique<Handle>()) {}
Input::~Input() = default;

int Input::open(const std::string& path) {
    // Others may read, write, rename and delete the file meanwhile; a folder
    // opens too (backup semantics), so that kind() can say what it is.
    const HANDLE file =
        CreateFileW(sys::win32::system_path(path).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return last_error();
    }
    handle_->file.reset(file);
    handle_->handle = file;
    return 0;
}

void Input::use_standard_input() {
    handle_->file.close();
    handle_->handle = GetStdHandle(STD_INPUT_HANDLE);
}

int Input::kind(Kind& kind) const {
    const DWORD type = GetFileType(handle_->handle);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
        return last_error();
    }
    kind = {};
    if (type == FILE_TYPE_DISK) {
        BY_HANDLE_FILE_INFORMATION information{};
        // A volume or a disk opened as a file has no file information.
        kind.directory = GetFileInformationByHandle(handle_->handle, &information) &&
                         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        kind.seekable = !kind.directory;
    }
    return 0;
}

bool Input::is_standard_output() const {
    BY_HANDLE_FILE_INFORMATION in{};
    BY_HANDLE_FILE_INFORMATION out{};
    return file_identity(handle_->handle, in) &&
           file_identity(GetStdHandle(STD_OUTPUT_HANDLE), out) &&
           in.dwVolumeSerialNumber == out.dwVolumeSerialNumber &&
           in.nFileIndexHigh == out.nFileIndexHigh && in.nFileIndexLow == out.nFileIndexLow;
}

std::int64_t Input::read(unsigned char* buffer, std::size_t size, int& error) {
    return sys::win32::read_up_to(handle_->handle, buffer, size, std::nullopt, error);
}

std::int64_t Input::skip(std::uint64_t count, bool seekable, unsigned char* scratch,
                         std::size_t scratch_size, int& error) {
    return sys::win32::skip_up_to(handle_->handle, count, seekable, scratch, scratch_size, error);
}

bool standard_input_is_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

namespace {

// Whether standard output is given UTF-8 text to show as characters.
bool output_is_text = false;

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Writes `text` to the console `console` as its characters, a piece at a
// time (a console takes some tens of kilobytes at most in one call).
int write_console(HANDLE console, const std::u16string& text) {
    constexpr std::size_t piece = 8192;
    for (std::size_t done = 0; done < text.size();) {
        std::size_t n = std::min(piece, text.size() - done);
        if (n < text.size() - done && text[done + n - 1] >= 0xd800 &&
            text[done + n - 1] <= 0xdbff) {
            --n;  // a surrogate pair stays whole
        }
        DWORD written = 0;
        if (!WriteConsoleW(console, reinterpret_cast<const wchar_t*>(text.data() + done),
                           static_cast<DWORD>(n), &written, nullptr)) {
            return last_error();
        }
        if (written == 0) {
            return ERROR_WRITE_FAULT;
        }
        done += written;
    }
    return 0;
}

}  // namespace

int write_standard_output(std::string_view bytes) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output_is_text && is_console(out)) {
        return write_console(out, sys::from_wtf8(bytes));
    }
    return sys::win32::write_all(out, bytes);
}

sys::CharacterSet text_character_set(const Options& options) {
    return !options.output && is_console(GetStdHandle(STD_OUTPUT_HANDLE))
               ? sys::CharacterSet::utf_8
               : sys::CharacterSet::locale;
}

void show_standard_output_as_characters() {
    output_is_text = true;
}

int close_standard_output() {
    return CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE)) ? 0 : last_error();
}

// The path in the ANSI code page, as Plim's window saves a listing.
std::string listed_path(const std::string& path, sys::CharacterSet characters) {
    if (characters == sys::CharacterSet::utf_8) {
        return path;
    }
    std::string bytes;
    sys::win32::append_ansi(sys::from_wtf8(path), bytes);
    return bytes;
}

namespace {

// `text` to `handle`: on a console as its characters, elsewhere in the ANSI
// code page.
void write_text(HANDLE handle, const std::string& text) {
    const std::u16string characters = sys::from_wtf8(text);
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(characters.data()),
                      static_cast<DWORD>(characters.size()), &written, nullptr);
        return;
    }
    std::string bytes;
    sys::win32::append_ansi(characters, bytes);
    sys::win32::write_all(handle, bytes);
}

}  // namespace

void write_standard_error(const std::string& text) {
    write_text(GetStdHandle(STD_ERROR_HANDLE), text);
}

void write_standard_output_text(const std::string& text) {
    write_text(GetStdHandle(STD_OUTPUT_HANDLE), text);
}

}  // namespace dump
