// The copies of a file's old content that rewrites in place keep while they
// run (save/in_place.h), and that a rewrite which was killed leaves behind:
// found before a later save of that file, removed once it has succeeded
// where nothing can be lost with them, and named where they may hold the
// only old content.
#pragma once

#include <string>
#include <vector>

#include "save/save_file.h"
#include "system/descriptor.h"

namespace save {

// The extended attribute of a copy that names the file whose old content it
// holds (the file's full path), where the file system takes one.
inline constexpr char copy_of_attribute[] = "user.plim.copy-of";

// The user's cache folder for Plim, where a copy goes when the file's own
// folder takes none: $XDG_CACHE_HOME/plim, by default ~/.cache/plim; empty
// when the user has no home.
std::string cache_folder();

class OldCopies {
  public:
    // Finds the copies of the old content of `target` (a full path), beside it
    // and in the cache folder, that no running save holds, and holds them
    // until this goes, so that no other save takes them meanwhile; compares
    // each with the content that `target` has now.
    explicit OldCopies(const std::string& target);

    // `produce`, noting whether the bytes that it gives are the content that
    // the target had when the copies were found; `produce` itself where no
    // copy needs to know.
    ProduceBytes watch(ProduceBytes produce);

    // Once the save has succeeded: removes the copies that hold the content
    // the target had before the save, or that the save gave it, and returns
    // the names of the others, which may hold the only old content.
    std::vector<std::string> settle();

  private:
    struct Copy {
        std::string path;
        sys::Descriptor fd;  // locked
        bool needed;         // its content is not the target's as it was
    };
    std::vector<Copy> copies_;
    sys::Descriptor before_;  // the target as it was found, open for reading
    bool new_is_before_ = false;
};

}  // namespace save
