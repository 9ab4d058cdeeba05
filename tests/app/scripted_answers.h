// The desktop's services as a test's script plays them: the beeps, message
// boxes and file dialogs asked for, and the answers given, for the scripted
// window of the commands' tests and the Win32 window's tests alike.
#pragma once

#include <deque>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/window.h"

struct ScriptedAnswers {
    int beeps = 0;
    struct Message {
        std::u16string prompt;
        int buttons;
        std::u16string title;
    };
    std::vector<Message> messages;
    std::vector<app::FileDialogRequest> dialogs;
    std::deque<std::optional<std::u16string>> dialog_answers;  // nothing for Cancel
    // What the next message boxes answer: mb::yes, mb::no, mb::ok, or enter.
    std::deque<int> message_answers;
    // The answer of the box's default button, as Enter gives it.
    static constexpr int enter = 0;
    // Whether the file dialogs fail (run out of memory) instead of answering.
    bool dialog_fails = false;

    // Records a message box; answers the next of message_answers (its
    // default button for enter), or else No to a question and OK to anything
    // else.
    int answer_message(std::u16string_view prompt, int buttons, std::u16string_view title) {
        messages.push_back({std::u16string(prompt), buttons, std::u16string(title)});
        if (message_answers.empty()) {
            return (buttons & app::mb::button_mask) == app::mb::yes_no ? app::mb::no : app::mb::ok;
        }
        const int answer = message_answers.front();
        message_answers.pop_front();
        return answer == enter ? app::mb::default_answer(buttons) : answer;
    }

    // Records a file dialog; answers the next of dialog_answers, or else
    // Cancel.
    std::optional<std::u16string> answer_dialog(const app::FileDialogRequest& request) {
        dialogs.push_back(request);
        if (dialog_fails) {
            throw std::bad_alloc();
        }
        if (dialog_answers.empty()) {
            return std::nullopt;
        }
        auto answer = dialog_answers.front();
        dialog_answers.pop_front();
        return answer;
    }
};
