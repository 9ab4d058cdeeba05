// Where plim-dump writes: standard output, or with -o a file through the
// save routine (save/save_file.h), which writes it beside and renames it
// into place only once it is complete.
#pragma once

#include <functional>
#include <string_view>

#include "dump/options.h"

namespace dump {

// Takes the next piece of the output; false once writing has failed, whose
// reason write_output() tells.
using Write = std::function<bool(std::string_view bytes)>;

// What a producer returns when `write` refused a piece: write_output() says
// why. Any other status is the producer's own (0 when all went well).
inline constexpr int write_refused = -1;

// Runs `produce` with a `write` to where the options say, and returns the
// exit status: the producer's own, or 1 when the output could not be
// written, having said why on standard error. With -o, a producer that
// fails leaves the file as it was.
int write_output(const Options& options, const std::function<int(const Write& write)>& produce);

}  // namespace dump
