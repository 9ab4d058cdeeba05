// The window's file dialog object on Qt's own file dialog, driven by keys.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/common_dialog.h"
#include "qt/bindings.h"
#include "qt/services.h"
#include "tests/qt/when_shown.h"

namespace {

void type_name_and_confirm(QFileDialog* dialog, const QString& name) {
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->clear();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace

class FileDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    plim::Services services;
    QWidget owner;
    plim::ServicesBinding binding{services, &owner};

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        owner.show();
    }

    void openAddsTheExtensionAndLetsAMissingFileThrough() {
        app::CommonDialog dialog(binding);
        QString title;
        bool open_mode = false;
        when_shown<QFileDialog>([&](QFileDialog* shown) {
            title = shown->windowTitle();
            open_mode = shown->acceptMode() == QFileDialog::AcceptOpen;
            type_name_and_confirm(shown, dir.filePath(QStringLiteral("notes")));
        });
        QVERIFY(dialog.ShowOpen());
        QCOMPARE(title, QStringLiteral("ファイルを選択"));
        QVERIFY(open_mode);
        QCOMPARE(plim::to_qstring(dialog.FileName()), dir.filePath(QStringLiteral("notes.PLM")));
        QVERIFY(!QFile::exists(plim::to_qstring(dialog.FileName())));
    }

    // A name without an extension that names a file opens that file.
    void openTakesAnExistingNameAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("existing file") << QStringLiteral("Makefile") << QStringLiteral("Makefile");
        QTest::newRow("missing file")
            << QStringLiteral("Rakefile") << QStringLiteral("Rakefile.PLM");
        QTest::newRow("with an extension")
            << QStringLiteral("notes.txt") << QStringLiteral("notes.txt");
    }
    void openTakesAnExistingNameAsTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFile makefile(dir.filePath(QStringLiteral("Makefile")));
        QVERIFY(makefile.open(QIODevice::WriteOnly));
        makefile.close();
        app::CommonDialog dialog(binding);
        when_shown<QFileDialog>(
            [&](QFileDialog* shown) { type_name_and_confirm(shown, dir.filePath(typed)); });
        QVERIFY(dialog.ShowOpen());
        QCOMPARE(plim::to_qstring(dialog.FileName()), dir.filePath(chosen));
    }

    void cancelKeepsTheLastName() {
        app::CommonDialog dialog(binding);
        when_shown<QFileDialog>([&](QFileDialog* shown) {
            type_name_and_confirm(shown, dir.filePath(QStringLiteral("first.bin")));
        });
        QVERIFY(dialog.ShowOpen());
        QStringList offered;
        when_shown<QFileDialog>([&](QFileDialog* shown) {
            offered = shown->selectedFiles();
            QTest::keyClick(shown, Qt::Key_Escape);
        });
        QVERIFY(!dialog.ShowSave());
        QCOMPARE(offered, QStringList{dir.filePath(QStringLiteral("first.bin"))});
        QCOMPARE(plim::to_qstring(dialog.FileName()), dir.filePath(QStringLiteral("first.bin")));
    }

    void saveAsksNothingAboutAnExistingFile() {
        const QString existing = dir.filePath(QStringLiteral("there.txt"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        app::CommonDialog dialog(binding);
        bool save_mode = false;
        when_shown<QFileDialog>([&](QFileDialog* shown) {
            save_mode = shown->acceptMode() == QFileDialog::AcceptSave;
            QCOMPARE(shown->defaultSuffix(), QStringLiteral("PLM"));
            QVERIFY(shown->testOption(QFileDialog::DontConfirmOverwrite));
            type_name_and_confirm(shown, existing);
        });
        QVERIFY(dialog.ShowSave());
        QVERIFY(save_mode);
        QCOMPARE(plim::to_qstring(dialog.FileName()), existing);
    }

    // The window keeps its save dialog between uses, and each use starts
    // from the last confirmed name: not from a name typed before a cancel,
    // and with no name before the first.
    void eachUseStartsFromTheLastConfirmedName() {
        QWidget window;
        window.show();
        plim::ServicesBinding window_services{services, &window};
        app::CommonDialog dialog(window_services);
        const auto name_field = [](QFileDialog* shown) {
            return shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        };
        const auto type_and_cancel = [&](QFileDialog* shown) {
            QTest::keyClicks(name_field(shown), QStringLiteral("typed-then-cancelled"));
            QTest::keyClick(shown, Qt::Key_Escape);
        };
        QPointer<QFileDialog> first;  // null once that dialog is gone
        bool same_dialog = true;
        QStringList offered;
        const auto note = [&](QFileDialog* shown) {
            if (!first) {
                first = shown;
            }
            same_dialog = same_dialog && shown == first;
            offered.append(name_field(shown)->text());
        };

        when_shown<QFileDialog>([&](QFileDialog* shown) {
            note(shown);
            type_and_cancel(shown);
        });
        QVERIFY(!dialog.ShowSave());
        when_shown<QFileDialog>([&](QFileDialog* shown) {
            note(shown);
            type_name_and_confirm(shown, dir.filePath(QStringLiteral("kept.PLM")));
        });
        QVERIFY(dialog.ShowSave());
        when_shown<QFileDialog>([&](QFileDialog* shown) {
            note(shown);
            type_and_cancel(shown);
        });
        QVERIFY(!dialog.ShowSave());
        when_shown<QFileDialog>([&](QFileDialog* shown) {
            note(shown);
            QTest::keyClick(shown, Qt::Key_Escape);
        });
        QVERIFY(!dialog.ShowSave());

        QCOMPARE(offered, (QStringList{QString(), QString(), QStringLiteral("kept.PLM"),
                                       QStringLiteral("kept.PLM")}));
        QCOMPARE(plim::to_qstring(dialog.FileName()), dir.filePath(QStringLiteral("kept.PLM")));
        QVERIFY(first);
        QVERIFY(same_dialog);
    }
};

QTEST_MAIN(FileDialogTest)
#include "file_dialog_test.moc"
