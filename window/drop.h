// Files that the desktop hands to the window: named on the command line, or
// dropped on the window from a file manager.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QMimeData;

namespace plim {

class Form1;

// Lists the file whose path the field's text `path` shows, as typing it into
// the file-name field and pressing 表示 would.
void display_file(Form1& form, const QString& path);

// The path of the first local file among the URLs in `data`, its own bytes;
// nothing when no URL names a local file.
std::optional<QByteArray> dropped_file(const QMimeData* data);

// Lets a local file dropped anywhere on the window be listed. Any other drop
// (plain text, a remote URL) keeps the behaviour of the widget under the
// pointer.
void accept_file_drops(Form1& form);

}  // namespace plim
