// plim-dump FILE: the listing of a file, or of a range of it.
#pragma once

#include <string>

#include "dump/options.h"
#include "dump/output.h"
#include "listing/file.h"

namespace dump {

// The size of the blocks read: a whole number of pages, so that every page
// but the last one of the file is formatted from a single block.
inline constexpr std::size_t block_size = 1 << 20;

// Writes the listing of the file open at `fd`, which the file-name line
// calls `path`, from options.skip on and for at most options.length bytes,
// with the character column in options.text, to `output`, and one more CR LF
// at the end as Save writes it. Returns the exit status, having said why on
// standard error when it is not 0; `name` names the file there.
int list_file(const Options& options, int fd, const listing::FileKind& kind,
              const std::string& name, Output& output);

}  // namespace dump
