// Files that the desktop drops on the window from a file manager.
#pragma once

#include <QByteArray>
#include <functional>
#include <initializer_list>
#include <optional>

class QMimeData;
class QWidget;

namespace plim {

// The path of the first local file among the URLs in `data`, its own bytes;
// nothing when no URL names a local file.
std::optional<QByteArray> dropped_file(const QMimeData* data);

// Lets a local file dropped on `window`, or on any of `targets` (the widgets
// that take drops of their own, such as text boxes), be listed: `list` gets
// its path once the drop is over. Any other drop (plain text, a remote URL)
// keeps the behaviour of the widget under the pointer.
void accept_file_drops(QWidget& window, std::initializer_list<QWidget*> targets,
                       std::function<void(const QByteArray& path)> list);

}  // namespace plim
