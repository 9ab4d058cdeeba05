// Each test's own window, on scripted services.
#pragma once

#include <QObject>
#include <QTest>
#include <memory>

#include "qt/form1.h"
#include "tests/qt/scripted_services.h"

// A window whose every click waits for its file work to end, however long
// it takes, so that a test reads what the command did as soon as the click
// returns. The tests of the window's waits set a grace period of their own.
inline plim::Form1Options waiting_options() {
    plim::Form1Options options;
    options.grace = std::chrono::hours(1);
    return options;
}

// The base of a test class whose every test gets a new window on new
// services. QtTest finds init() and cleanup() here through the test
// object's meta-object; a test class that has more to do around each test
// declares its own and calls these.
class WindowFixture : public QObject {
    Q_OBJECT

  protected:
    std::unique_ptr<ScriptedServices> services;
    std::unique_ptr<plim::Form1> form;

  protected slots:
    // Makes the services and the window on them, and shows it.
    void init() {
        services = std::make_unique<ScriptedServices>();
        form = std::make_unique<plim::Form1>(*services, nullptr, waiting_options());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    // Closes the window, then drops its services.
    void cleanup() {
        form.reset();
        services.reset();
    }
};
