// Where the window opens: at its designed place and size where the screen
// has room for it there, else moved in just enough, and no larger than the
// screen, whose edge it then reaches. At twice the scale (as on a
// high-density screen), on offscreen screens of several sizes.
#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "qt/form1.h"
#include "tests/qt/scripted_services.h"

namespace {

constexpr double scale = 2;

// Each screen by its name, its size in pixels at the scale above, where
// the window's client area should stand on it, from the screen's top-left
// corner (a top of -1: the window's own top edge, its menu bar's, at the
// screen's), and its size (a height of -1: the screen's less the menu bar).
struct ScreenCase {
    const char* name;
    int width, height;
    QPoint client;
    QSize client_size;
};
// The design's client area is 678 by 438 pixels at 188, 209 (96 dpi).
const ScreenCase screen_cases[] = {
    {"1280x1024, room to spare", 1280, 1024, {188, 209}, {678, 438}},
    {"640x512 (1280x1024 at twice the scale), narrower than the window",
     640,
     512,
     {0, 512 - 438},
     {640, 438}},
    {"1024x600, too low for the place", 1024, 600, {188, 600 - 438}, {678, 438}},
    {"800x1024, too narrow for the place", 800, 1024, {800 - 678, 209}, {678, 438}},
    {"400x300, smaller than the window both ways", 400, 300, {0, -1}, {400, -1}},
};

}  // namespace

class PlacementTest : public QObject {
    Q_OBJECT

  private slots:
    void opens_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QPoint>("client");
        QTest::addColumn<QSize>("client_size");
        QTest::addColumn<int>("screen_height");
        for (const ScreenCase& c : screen_cases) {
            QTest::newRow(c.name) << QString::fromLatin1(c.name) << c.client << c.client_size
                                  << c.height;
        }
    }
    void opens() {
        QFETCH(QString, screen);
        QFETCH(QPoint, client);
        QFETCH(QSize, client_size);
        QFETCH(int, screen_height);
        QScreen* on = nullptr;
        for (QScreen* s : QGuiApplication::screens()) {
            if (s->name() == screen) {
                on = s;
            }
        }
        QVERIFY(on);
        ScriptedServices services;
        plim::Form1 form(services);
        // As the window places itself when it is made on the primary screen.
        form.setScreen(on);
        form.place_client_area(2820, 3135, 10170, 6570);

        // The place asked of the window system, the menu bar above the client
        // area (a platform may still move a frame onto the screen).
        const int above = form.menuBar()->sizeHint().height();
        const QPoint window = client.y() == -1 ? QPoint(client.x(), 0) : client - QPoint(0, above);
        QCOMPARE(form.geometry().topLeft() - on->geometry().topLeft(), window);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // As designed where the screen has room, else as large as the screen;
        // 15 twips a pixel at 96 dpi.
        if (client_size.height() == -1) {
            client_size.setHeight(screen_height - above);
        }
        QCOMPARE(form.ScaleWidth(), client_size.width() * 15.0);
        QCOMPARE(form.ScaleHeight(), client_size.height() * 15.0);
    }
};

int main(int argc, char** argv) {
    // The offscreen platform with these screens, side by side, at twice the
    // scale; their sizes are given in device pixels.
    const QTemporaryDir dir;
    if (!dir.isValid()) {
        return 1;
    }
    QString screens;
    int x = 0;
    for (const ScreenCase& c : screen_cases) {
        const int width = static_cast<int>(c.width * scale);
        const int height = static_cast<int>(c.height * scale);
        screens += QStringLiteral(R"(%1{"name": "%2", "x": %3, "y": 0, "width": %4, "height": %5})")
                       .arg(screens.isEmpty() ? QString() : QStringLiteral(", "))
                       .arg(QString::fromLatin1(c.name))
                       .arg(x)
                       .arg(width)
                       .arg(height);
        x += width;
    }
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QStringLiteral(R"({"screens": [%1]})").arg(screens).toUtf8()) < 0) {
        return 1;
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));

    QApplication app(argc, argv);
    PlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "placement_test.moc"
