// Why a save failed, in the words the window shows.
#pragma once

#include <QString>
#include <optional>

#include "save/save_file.h"

namespace plim {

// The reason to show for `failure`: the system's own where it gave one,
// and, on a line of its own, where the old content was kept, if it was.
// `produce_reason` is what the producer said when it could not give the
// bytes (a text the character set cannot take, say).
QString save_reason(const save::Failure& failure, const std::optional<QString>& produce_reason);

}  // namespace plim
