// Drives a modal dialog from inside its own event loop.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

// Runs `drive` on the modal widget of type Dialog once it is up.
template <class Dialog>
void when_shown(const std::function<void(Dialog*)>& drive) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, drive] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            drive(dialog);
        }
    });
    timer->start();
}
