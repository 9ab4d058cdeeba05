// plim-dump -r: the bytes that a listing lists, back from the listing.
#pragma once

#include <string>

#include "dump/options.h"
#include "dump/output.h"
#include "dump/system.h"

namespace dump {

// The character-column warnings said one by one; the rest are counted.
inline constexpr std::size_t warnings_shown = 10;

// Reads the listing that `input` reads and writes the bytes it lists to `write`.
// A line that is not in the format ends it with an error naming the line; a
// character column that disagrees with its cells is a warning. Returns the
// exit status, having said why on standard error when it is not 0 (or
// write_refused, as list_file()); `name` names the listing there.
int read_listing(Input& input, const std::string& name, const Write& write);

}  // namespace dump
