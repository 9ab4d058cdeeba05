// Each test's own window, on scripted services.
#pragma once

#include <QTest>
#include <memory>

#include "form1.h"
#include "scripted_services.h"

// Makes new services and a new window on them, and shows it. False when the
// window did not come up.
inline bool open_window(std::unique_ptr<ScriptedServices>& services,
                        std::unique_ptr<plim::Form1>& form) {
    services = std::make_unique<ScriptedServices>();
    form = std::make_unique<plim::Form1>(*services);
    form->show();
    return QTest::qWaitForWindowExposed(form.get());
}

// Closes the window, then drops its services.
inline void close_window(std::unique_ptr<ScriptedServices>& services,
                         std::unique_ptr<plim::Form1>& form) {
    form.reset();
    services.reset();
}
