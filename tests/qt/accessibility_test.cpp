// What assistive technology learns of the window's controls.
#include <QAccessible>
#include <QHash>
#include <QTest>

#include "qt/form1.h"
#include "tests/qt/scripted_services.h"
#include "tests/qt/window_fixture.h"

class AccessibilityTest : public WindowFixture {
    Q_OBJECT

    QWidget* control(const QString& name) const {
        const QHash<QString, QWidget*> controls = {
            {QStringLiteral("Text1"), form->Text1},
            {QStringLiteral("Text2"), form->Text2},
            {QStringLiteral("Command2"), form->Command2},
            {QStringLiteral("cmd_disp"), form->cmd_disp},
            {QStringLiteral("cmd_next"), form->cmd_next},
            {QStringLiteral("Command3"), form->Command3},
        };
        return controls.value(name);
    }

  private slots:
    void namesAndRoles_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("Text1") << "Text1" << int(QAccessible::EditableText) << "ファイル名";
        QTest::newRow("Text2") << "Text2" << int(QAccessible::EditableText) << "一覧";
        QTest::newRow("Command2") << "Command2" << int(QAccessible::Button) << "参照";
        QTest::newRow("cmd_disp") << "cmd_disp" << int(QAccessible::Button) << "表示";
        QTest::newRow("cmd_next") << "cmd_next" << int(QAccessible::Button) << "次";
        QTest::newRow("Command3") << "Command3" << int(QAccessible::Button) << "終了";
    }
    void namesAndRoles() {
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        QWidget* widget = this->control(control);
        QVERIFY(widget);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(iface);
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QVERIFY(!iface->text(QAccessible::Description).isEmpty());
    }

    void theLabelNamesTheField() {
        QCOMPARE(form->Label1->buddy(), form->Text1);
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(form->Text1);
        const auto labels = field->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0].first->object(), form->Label1);
    }

    void theButtonsKeepTheirAccessKeys() {
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(form->Command2);
        QAccessibleActionInterface* actions = button->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                 QStringList{QStringLiteral("Alt+B")});
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
