// How a save on Windows puts its new file in the place of the old one, and
// the hidden names it gives the files it writes beside its target; apart
// from save_file_win32.cpp, so that the tests can reach them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace save::win32 {

// What a save writes beside its target: ".<target's name>.plim-save-XXXXXX";
// and what the old file is called while it is replaced, until the new one is
// in its place: ".<target's name>.plim-old-XXXXXX".
inline constexpr std::wstring_view beside_mark = L".plim-save-";
inline constexpr std::wstring_view backup_mark = L".plim-old-";
inline constexpr std::size_t random_letters = 6;
// The longest name that NTFS, FAT and exFAT take for one file, in UTF-16 units.
inline constexpr std::size_t longest_name = 255;

// The hidden name beside `target` that ends in `mark` and `letters`: the
// target's own name, cut (between two characters, never inside one) where
// the whole would be longer than longest_name.
std::wstring hidden_name(const std::wstring& target, std::wstring_view mark,
                         std::wstring_view letters);

// ReplaceFileW's work: puts the file `replacement` in the place of
// `replaced`, which becomes `backup`. Returns 0, or the system's error with
// the files where ReplaceFileW leaves them for that error.
using ReplaceFile = std::function<int(const std::wstring& replaced, const std::wstring& replacement,
                                      const std::wstring& backup)>;

// Makes `replace` the call that saves use from now on (ReplaceFileW until
// then), and gives back the one before: tests put in calls that fail as
// ReplaceFileW can.
ReplaceFile use_replace_file(ReplaceFile replace);

}  // namespace save::win32
