// Whether two paths name one file: the same file by its identity, not by its
// name. A hard link or a symbolic link to a file names that file; another
// file of the same name in another folder does not.
//
// Paths are as in file.h: the system's own bytes on POSIX, WTF-8 on Windows.
#pragma once

#include <string>

namespace sys {

// True when `a` and `b`, each followed through its links, are one file: the
// same device and inode on POSIX, the same volume serial number and file ID
// on Windows. False when either names nothing that can be asked.
bool same_file(const std::string& a, const std::string& b);

}  // namespace sys
