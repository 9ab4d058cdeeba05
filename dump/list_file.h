// plim-dump FILE: the listing of a file, or of a range of it.
#pragma once

#include <string>

#include "dump/options.h"
#include "dump/output.h"
#include "dump/system.h"

namespace dump {

// The size of the blocks read: a whole number of pages, so that every page
// but the last one of the file is formatted from a single block. Chosen by
// measuring (32 KiB to 1 MiB, on an AMD EPYC with 1 MiB of L2 cache a core):
// from 32 to 128 KiB as fast as any, and faster than 1 MiB (whose 6.9 MB of
// output leaves the cache), with the program under 4 MB of memory for
// every option (128 KiB takes --text past it).
inline constexpr std::size_t block_size = 64 << 10;

// Writes the listing of the file that `input` reads, which the file-name
// line calls `path`, from options.skip on and for at most options.length bytes,
// with the character column in options.text, to `write`, and one more CR LF
// at the end as Save writes it. Returns the exit status, having said why on
// standard error when it is not 0 (write_refused: `write` failed, whose
// reason is for write_output() to tell); `name` names the file there.
int list_file(const Options& options, Input& input, const Input::Kind& kind,
              const std::string& name, const Write& write);

}  // namespace dump
