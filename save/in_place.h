// Rewriting an existing file where it is, for a file whose folder takes no
// new file.
#pragma once

#include <sys/stat.h>

#include <string>

#include "save/content.h"

namespace save {

// Rewrites the regular file `target`, which `old` describes, in place: all of
// the content is produced, a copy of the old content kept and the space for
// the new one reserved before the file changes. On a file system that is not
// one of `in_place_file_systems`, refuses with `refusal` and `error` (why
// the file is not replaced instead).
Result rewrite_in_place(const std::string& target, const struct stat& old,
                        const ProduceBytes& produce, Failure::Kind refusal, int error);

}  // namespace save
