// Writing a saved listing to disk.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace plim {

// Writes `data` as the whole content of the file at `path`. An existing file
// is replaced only once everything has been written to a new file beside it,
// keeping its permissions; through a symbolic link, the file that it points
// to is replaced and the link kept. Where the folder takes no new file, the
// file is written in place; a device or pipe is always written in place.
// Returns the reason when the file could not be written.
std::optional<QString> save_file(const QString& path, const QByteArray& data);

}  // namespace plim
