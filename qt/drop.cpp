#include "qt/drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <QWidget>

namespace plim {
namespace {

// Takes a drop as a copy, or failing that as a link: never as a move, which
// would let the file manager remove the file once it has been dropped.
bool take_without_moving(QDropEvent* event) {
    const Qt::DropActions possible = event->possibleActions();
    if (possible & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
    } else if (possible & Qt::LinkAction) {
        event->setDropAction(Qt::LinkAction);
    } else {
        return false;
    }
    event->accept();
    return true;
}

class FileDrop : public QObject {
  public:
    FileDrop(QWidget& window, std::function<void(const QByteArray&)> list)
        : QObject(&window), list_(std::move(list)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
            return QObject::eventFilter(watched, event);
        }
        auto* drop = static_cast<QDropEvent*>(event);
        const auto path = dropped_file(drop->mimeData());
        if (!path || !take_without_moving(drop)) {
            return false;  // the widget's own handling
        }
        if (type == QEvent::Drop) {
            // After the drop has finished, so that the file manager is not
            // kept waiting while the file is read or a failure is shown.
            QMetaObject::invokeMethod(
                this, [this, path = *path] { list_(path); }, Qt::QueuedConnection);
        }
        return true;
    }

  private:
    std::function<void(const QByteArray&)> list_;
};

}  // namespace

std::optional<QByteArray> dropped_file(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return std::nullopt;
    }
    for (const QUrl& url : data->urls()) {
        const QString host = url.host();
        if (!url.isLocalFile() || !(host.isEmpty() || host == QLatin1String("localhost"))) {
            continue;
        }
        // The percent-encoded path keeps the name's own bytes, UTF-8 or not.
        const QByteArray path =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (!path.isEmpty()) {
            return path;
        }
    }
    return std::nullopt;
}

void accept_file_drops(QWidget& window, std::initializer_list<QWidget*> targets,
                       std::function<void(const QByteArray& path)> list) {
    auto* filter = new FileDrop(window, std::move(list));
    // Drops beside the targets (on a button, the label, the menu bar) reach
    // the window itself.
    window.setAcceptDrops(true);
    window.installEventFilter(filter);
    for (QWidget* target : targets) {
        target->installEventFilter(filter);
    }
}

}  // namespace plim
