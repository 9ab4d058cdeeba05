// Rewriting an existing file where it is, for a file whose folder takes no
// new file.
#pragma once

#include <sys/stat.h>

#include <string>

#include "save/content.h"

namespace save {

// Rewrites the regular file `target`, which `old` describes, in place: all of
// the content is produced and its space reserved before the file changes.
// `no_new_file_error` is why the folder took no new file, for the refusal on
// a file system that is not one of `in_place_file_systems`.
Result rewrite_in_place(const std::string& target, const struct stat& old,
                        const ProduceBytes& produce, int no_new_file_error);

}  // namespace save
