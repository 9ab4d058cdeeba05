// Why a save failed, in the words the window shows.
#pragma once

#include <optional>
#include <string>

#include "app/window.h"
#include "save/save_file.h"

namespace app {

// The reason to show for `failure`: the system's own where it gave one, as
// `platform` words it, and, on a line of its own, where the old content was
// kept, if it was. `produce_reason` is what the producer said when it could
// not give the bytes (a text the character set cannot take, say).
std::u16string save_reason(const save::Failure& failure,
                           const std::optional<std::u16string>& produce_reason,
                           const Platform& platform);

}  // namespace app
