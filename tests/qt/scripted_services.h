// Services that answer from a script and remember what was asked of them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <new>
#include <optional>

#include "qt/services.h"

struct ShownMessage {
    QString prompt;
    int buttons;
    QString title;
};

class ScriptedServices : public plim::Services {
  public:
    int beeps = 0;
    QList<ShownMessage> messages;
    QList<plim::FileDialogRequest> dialogs;

    // What the next file dialogs answer: a path, or a null string for Cancel.
    QStringList dialog_answers;
    // What the next message boxes answer: mb::yes, mb::no, mb::ok, or enter.
    std::deque<int> message_answers;
    // The answer of the box's default button, as Enter gives it.
    static constexpr int enter = 0;
    // Whether the file dialogs fail (run out of memory) instead of answering.
    bool dialog_fails = false;

    void beep() override { ++beeps; }

    int message_box(QWidget*, const QString& prompt, int buttons, const QString& title) override {
        messages.append({prompt, buttons, title});
        if (message_answers.empty()) {
            return (buttons & plim::mb::button_mask) == plim::mb::yes_no ? plim::mb::no
                                                                         : plim::mb::ok;
        }
        const int answer = message_answers.front();
        message_answers.pop_front();
        return answer == enter ? plim::mb::default_answer(buttons) : answer;
    }

    std::optional<QString> file_dialog(QWidget*, const plim::FileDialogRequest& request) override {
        dialogs.append(request);
        if (dialog_fails) {
            throw std::bad_alloc();
        }
        const QString answer = dialog_answers.isEmpty() ? QString() : dialog_answers.takeFirst();
        if (answer.isNull()) {
            return std::nullopt;
        }
        return answer;
    }
};
