// plim-dump FILE: the listing of a file, or of a range of it.
#pragma once

#include <string>

#include "dump/options.h"
#include "dump/output.h"
#include "dump/system.h"

namespace dump {

// Writes the listing of the file that `input` reads, which the file-name
// line calls `path`, from options.skip on and for at most options.length bytes,
// with the character column in options.text, to `write`, and one more CR LF
// at the end as Save writes it. Returns the exit status, having said why on
// standard error when it is not 0 (write_refused: `write` failed, whose
// reason is for write_output() to tell); `name` names the file there.
int list_file(const Options& options, Input& input, const Input::Kind& kind,
              const std::string& name, const Write& write);

}  // namespace dump
