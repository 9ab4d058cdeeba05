// What the Windows programs share of the system's API: a path from its WTF-8
// bytes as the system takes it, a device told from a file, text in the ANSI
// code page as Plim saves a listing, and a buffer written to a handle whole.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace sys::win32 {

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

// Writes all of `bytes` to `handle`, going on after writes that take less; a
// write that takes nothing is ERROR_WRITE_FAULT. Returns 0 or the system's
// error.
int write_all(HANDLE handle, std::string_view bytes);

}  // namespace sys::win32
