// What the Windows programs share of the system's API: a handle with one
// owner, a path from its WTF-8 bytes as the system takes it, a device told
// from a file, text in the ANSI code page as Plim saves a listing, and the
// loops that read into a buffer and write one to a handle whole.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sys::win32 {

// A handle, closed with the object on every way out.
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
        return closed ? 0 : static_cast<int>(GetLastError());
    }

  private:
    HANDLE handle_;
};

// The UTF-16 path of `wtf8` (wtf8.h), for the system's wide functions.
std::wstring wide(std::string_view wtf8);

// How long a path may be before the system's functions refuse it without
// the "\\?\" form: MAX_PATH less the 12 characters that a folder must leave
// for an 8.3 name in it (CreateDirectoryW's limit, the shortest of them).
inline constexpr std::size_t longest_plain_path = MAX_PATH - 12;

// `path` as the system's wide functions take it at any length: as it is
// while it is shorter than longest_plain_path, since the "\\?\" form names
// devices (NUL, CON) and names ending in dots or spaces differently;
// otherwise in the "\\?\" form of its full path, which has no such limit
// and which Windows takes whether or not long paths are enabled for the
// program.
std::wstring system_path(const std::wstring& path);
// The UTF-16 path of `wtf8`, as system_path() gives it.
std::wstring system_path(std::string_view wtf8);

// The "\\?\" form of `full`, a full path as GetFullPathNameW gives it:
// C:\a as \\?\C:\a, \\server\share as \\?\UNC\server\share, and a path
// already in that form, or in the device form \\.\, as it is.
std::wstring verbatim_path(const std::wstring& full);

// Devices (NUL, CON) and pipes have no attributes to ask for: they are
// asked of the device itself, opened for nothing. Returns 0 with `device`
// set when `path` names one, or the system's reason why it could not be
// opened.
int open_as_device(const std::wstring& path, bool& device);

// Appends `text`, which splits no surrogate pair, in the ANSI code page to
// `out`: "?" for a character that the code page lacks, with no "best fit"
// look-alike in its place (a system set to UTF-8 takes every character).
// Returns false, and appends nothing, when the system cannot convert it.
bool append_ansi(std::u16string_view text, std::string& out);

// Reads from `handle` into `buffer` until `size` bytes are in or the file
// ends (the end of a file, or of a pipe whose writer has closed it), going
// on after reads that return less. With an `offset`, reads from there;
// without one, from the current position, as a pipe needs. Returns the
// count read (below `size` only at the end), or -1 with the system's error
// in `error`.
std::int64_t read_up_to(HANDLE handle, unsigned char* buffer, std::size_t size,
                        std::optional<std::int64_t> offset, int& error);

// Moves the position of `handle` `count` bytes on (at most 2^63 - 1): on a
// file that can seek (`seekable`), by seeking, to its end at most, though
// the count returned is all of `count`; on a pipe by reading into `scratch`
// and dropping what it read. Returns the count it moved on (below `count`
// only at the end of a pipe), or -1 with the system's error in `error`.
std::int64_t skip_up_to(HANDLE handle, std::uint64_t count, bool seekable, unsigned char* scratch,
                        std::size_t scratch_size, int& error);

// Writes all of `bytes` to `handle`, going on after writes that take less; a
// write that takes nothing is ERROR_WRITE_FAULT. Returns 0 or the system's
// error.
int write_all(HANDLE handle, std::string_view bytes);

}  // namespace sys::win32
