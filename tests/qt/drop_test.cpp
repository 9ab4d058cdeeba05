// Dropping files on the window: a local file anywhere on it is listed, its
// name's own bytes kept; any other drop keeps the widget's own behaviour.
#include <QApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include "qt/drop.h"
#include "qt/form1.h"
#include "qt/path_text.h"
#include "tests/qt/scripted_services.h"
#include "tests/qt/test_files.h"
#include "tests/qt/window_fixture.h"

namespace {

enum class Target { listing_view, file_name_field, button, label, menu_bar };

}  // namespace

Q_DECLARE_METATYPE(Target)

class DropTest : public WindowFixture {
    Q_OBJECT

    TempFolder dir;
    QByteArray first, second;  // the paths of two files, neither name UTF-8
    QByteArray first_url, second_url;

    QWidget* widget(Target target) const {
        switch (target) {
            case Target::listing_view:
                return form->Text2;
            case Target::file_name_field:
                return form->Text1;
            case Target::button:
                return form->cmd_disp;
            case Target::label:
                return form->Label1;
            case Target::menu_bar:
                return form->menuBar();
        }
        return nullptr;
    }

    struct Outcome {
        bool entered;  // the drag was taken on entering
        bool dropped;  // the drop was taken
        Qt::DropAction action;
    };

    // Drags `data` onto the middle of `target` and drops it there, through
    // the window as the window system delivers it: the window finds the
    // widget under the pointer that takes drops.
    Outcome drag_and_drop(Target target, const QMimeData& data,
                          Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction |
                                                    Qt::LinkAction) {
        QWidget* w = widget(target);
        const QPoint pos = w->mapTo(form.get(), w->rect().center());
        QWindow* window = form->windowHandle();
        QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QDropEvent drop(QPointF(pos), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QCoreApplication::processEvents();  // the listing starts once the drop is over
        return {enter.isAccepted(), drop.isAccepted(), drop.dropAction()};
    }

    static QMimeData* urls(const QByteArrayList& encoded) {
        auto* data = new QMimeData;
        QList<QUrl> list;
        for (const QByteArray& url : encoded) {
            list << QUrl::fromEncoded(url);
        }
        data->setUrls(list);
        return data;
    }

    void verify_listed(const QByteArray& path) const {
        const QString shown = plim::path_text(path);
        QCOMPARE(form->Text1->Text(), shown);
        QVERIFY(form->Text2->Text().startsWith(QStringLiteral("File name=") + shown +
                                               QStringLiteral("\r\n\r\n       | 00 01")));
        QCOMPARE(form->Caption(), shown + QStringLiteral("  3 / 3 Bytes - PLIM"));
        QVERIFY(services->messages.isEmpty());
    }

    void verify_nothing_listed() const {
        QCOMPARE(form->Caption(), QStringLiteral("Plim"));
        QCOMPARE(form->commands.file_pos, 0);
        QVERIFY(services->messages.isEmpty());
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        first = dir.file_bytes("first \xff\xe6\x97\xa5.bin");
        second = dir.file_bytes("second \xfe.bin");
        first_url = "file://" + first.toPercentEncoding("/");
        second_url = "file://" + second.toPercentEncoding("/");
        write_raw(first, "abc");
        write_raw(second, "abc");
    }

    void aLocalFileIsListedWhereverItIsDropped_data() {
        QTest::addColumn<Target>("target");
        QTest::newRow("listing view") << Target::listing_view;
        QTest::newRow("file-name field") << Target::file_name_field;
        QTest::newRow("button") << Target::button;
        QTest::newRow("label") << Target::label;
        QTest::newRow("menu bar") << Target::menu_bar;
    }
    void aLocalFileIsListedWhereverItIsDropped() {
        QFETCH(Target, target);
        form->Text1->setText(QStringLiteral("typed before"));
        std::unique_ptr<QMimeData> data(urls({first_url}));
        data->setText(QString::fromLatin1(first_url));  // as file managers also offer it
        const Outcome outcome = drag_and_drop(target, *data);
        QVERIFY(outcome.entered);
        QVERIFY(outcome.dropped);
        QCOMPARE(outcome.action, Qt::CopyAction);  // never a move: the file stays where it is
        verify_listed(first);
    }

    void theFirstLocalFileIsTaken_data() {
        QTest::addColumn<QByteArrayList>("dropped");
        QTest::addColumn<bool>("firstListed");
        QTest::newRow("two files") << QByteArrayList{first_url, second_url} << true;
        QTest::newRow("the other way round") << QByteArrayList{second_url, first_url} << false;
        QTest::newRow("after a remote URL")
            << QByteArrayList{"https://example.org/a.bin", first_url} << true;
        QTest::newRow("named localhost")
            << QByteArrayList{"file://localhost" + first.toPercentEncoding("/")} << true;
    }
    void theFirstLocalFileIsTaken() {
        QFETCH(QByteArrayList, dropped);
        QFETCH(bool, firstListed);
        std::unique_ptr<QMimeData> data(urls(dropped));
        QVERIFY(drag_and_drop(Target::listing_view, *data).dropped);
        verify_listed(firstListed ? first : second);
    }

    void droppedFile_data() {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("path");  // empty: not a local file
        QTest::newRow("UTF-8") << QByteArray("file:///tmp/%E6%97%A5%20x.bin")
                               << QByteArray("/tmp/\xe6\x97\xa5 x.bin");
        QTest::newRow("not UTF-8")
            << QByteArray("file:///tmp/%FF%FE.bin") << QByteArray("/tmp/\xff\xfe.bin");
        QTest::newRow("a percent sign")
            << QByteArray("file:///tmp/100%25.bin") << QByteArray("/tmp/100%.bin");
        QTest::newRow("another host") << QByteArray("file://elsewhere/tmp/a.bin") << QByteArray();
        QTest::newRow("remote") << QByteArray("sftp://host/tmp/a.bin") << QByteArray();
    }
    void droppedFile() {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, path);
        std::unique_ptr<QMimeData> data(urls({url}));
        QCOMPARE(plim::dropped_file(data.get()).value_or(QByteArray()), path);
    }

    void otherDropsKeepTheWidgetsOwnBehaviour_data() {
        QTest::addColumn<Target>("target");
        QTest::addColumn<QByteArray>("url");  // empty: plain text only
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("text2");
        QTest::addColumn<bool>("taken");
        const QString text = QStringLiteral("dropped text");
        QTest::newRow("text on the file-name field")
            << Target::file_name_field << QByteArray() << text << QString() << true;
        QTest::newRow("text on the listing view")
            << Target::listing_view << QByteArray() << QString() << text << true;
        QTest::newRow("text on a button")
            << Target::button << QByteArray() << QString() << QString() << false;
        QTest::newRow("remote URL on the file-name field")
            << Target::file_name_field << QByteArray("https://example.org/a.bin")
            << QStringLiteral("https://example.org/a.bin") << QString() << true;
        QTest::newRow("remote URL on the label")
            << Target::label << QByteArray("https://example.org/a.bin") << QString() << QString()
            << false;
    }
    void otherDropsKeepTheWidgetsOwnBehaviour() {
        QFETCH(Target, target);
        QFETCH(QByteArray, url);
        QFETCH(QString, text1);
        QFETCH(QString, text2);
        QFETCH(bool, taken);
        std::unique_ptr<QMimeData> data(url.isEmpty() ? new QMimeData : urls({url}));
        data->setText(url.isEmpty() ? QStringLiteral("dropped text") : QString::fromLatin1(url));
        const Outcome outcome = drag_and_drop(target, *data);
        QCOMPARE(outcome.dropped, taken);
        QCOMPARE(form->Text1->Text(), text1);
        QCOMPARE(form->Text2->Text(), text2);
        verify_nothing_listed();
    }

    void aFileOfferedOnlyToBeMovedIsLeftAlone() {
        std::unique_ptr<QMimeData> data(urls({first_url}));
        const Outcome outcome = drag_and_drop(Target::button, *data, Qt::MoveAction);
        QVERIFY(!outcome.entered);
        QVERIFY(!outcome.dropped);
        verify_nothing_listed();
    }
};

QTEST_MAIN(DropTest)
#include "drop_test.moc"
