// The new file that a save writes beside its target and then puts in the
// target's place, made so that it cannot outlive the save.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>

#include "save/save_file.h"
#include "system/descriptor.h"

namespace save {

// What the name of a file written beside its target holds, where the file
// system makes no unnamed file: ".<target's name>.plim-save-XXXXXX".
inline constexpr std::string_view beside_mark = ".plim-save-";
// What the name of the copy of a file's old content holds, kept while the
// file is rewritten in place: ".<file's name>.plim-old-XXXXXX".
inline constexpr std::string_view copy_mark = ".plim-old-";

// A new file in the folder of a target:
// - where the file system makes one, an unnamed file (O_TMPFILE), which no
//   kill can leave behind: it gets a name only to be put in place;
// - elsewhere a hidden file named with `beside_mark`, removed on every way
//   out but being put in place. A save that is killed leaves it behind, but
//   its lock (flock) goes with the process, and the next save to the folder
//   removes it (remove_leftovers).
class NewFile {
  public:
    enum class Unnamed { where_possible, never };

    NewFile() = default;
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Makes the file, empty, with the permissions `mode` (less the umask),
    // in the folder of `target`. Returns 0, or the system's error number
    // when the folder takes no new file.
    int create(const std::string& target, mode_t mode, Unnamed unnamed = Unnamed::where_possible);
    int fd() const { return fd_.get(); }
    // The file's name; empty while it has none.
    const std::string& name() const { return name_; }

    // Gives the file the name `name`, at which there must be none. Returns
    // 0, or the system's error number (EEXIST where the name is taken).
    // Where the file system renames only over a name (NFS, CIFS, some FUSE
    // file systems), a second name is linked and the first removed; where it
    // has no hard links either, the name is looked at just before the
    // rename.
    int give_name(const std::string& name);
    // Gives the file a hidden_name() beside `target` with `mark`, another
    // while one is taken. Returns 0, or the system's error number.
    int give_hidden_name(const std::string& target, std::string_view mark);
    // Keeps the file under the name it was given (it is no longer removed at
    // the end) and returns that name.
    std::string keep() { return std::exchange(name_, {}); }
    // Puts the file in place of `target`: renamed over it, or with
    // `Replace::never` given the name only where it is free (as
    // give_name()). Returns 0, or the system's error number (EEXIST where
    // `Replace::never` found the name taken).
    int put_in_place(const std::string& target, Replace replace = Replace::allowed);

  private:
    sys::Descriptor fd_;
    std::string name_;  // while the file has a name of its own, to remove it by
};

// A hidden name in the folder of `target` that says what it is, ending in
// random letters: "<folder>/.<target's name><mark>XXXXXX".
std::string hidden_name(const std::string& target, std::string_view mark = beside_mark);

// Flushes the entries of the folder of `path` (a path's bytes) to the disk,
// so that a name given or changed there survives a crash. Returns 0, or the
// system's error number; 0 too where there is nothing to be done: a file
// system that flushes no folder (EINVAL, EOPNOTSUPP) or a folder that may
// not be read.
int flush_folder(const std::string& path);

// Removes from `folder` (a path's bytes; "" for the current folder) the
// files that saves wrote beside their targets and that no running save
// owns: what killed saves left. A file that cannot be removed stays.
void remove_leftovers(const std::string& folder);

// The entry `name` of the folder open as `dir_fd`, opened and locked, when it
// is a regular file that no running save owns: a save holds the lock on the
// files it makes (NewFile) for as long as it runs. Invalid otherwise. The
// lock lasts as long as the descriptor.
sys::Descriptor take_unowned(int dir_fd, const char* name);

}  // namespace save
