// The memory that the Save command's dialogs leave behind, on a real display:
// the Save command run N times in a window listing a file, through the real
// save dialog and the real question (the name confirmed and the question
// answered Yes with the Return key), each dialog painted before it is
// answered. Meant for X11: scripts/save-memory runs it under Xvfb.
//
//   NewDialogs/N   a new file dialog and message box for every use, as Qt's
//                  QFileDialog::getSaveFileName() and QMessageBox::question()
//                  make them
//   KeptDialogs/N  the window's own services, which keep them
//
// Counters, over the saves after the first 50 (which fill Qt's caches once):
// heap_KB_per_save (bytes in use by malloc) and rss_KB_per_save; heap_MB_grown
// over all N.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <optional>

#include "bench/resident_bytes.h"
#include "qt/form1.h"
#include "qt/services.h"

namespace {

constexpr int warm_up_saves = 50;

class Quiet : public plim::Services {
  public:
    void beep() override {}
};

// A new dialog for every use, parented to the window as before.
class NewDialogs : public Quiet {
  public:
    int message_box(QWidget* owner, const QString& prompt, int, const QString& title) override {
        return QMessageBox::question(owner, title, prompt) == QMessageBox::Yes ? plim::mb::yes
                                                                               : plim::mb::no;
    }
    std::optional<QString> file_dialog(QWidget* owner,
                                       const plim::FileDialogRequest& request) override {
        const QString chosen = QFileDialog::getSaveFileName(
            owner, request.title, request.file_name, QString(), nullptr,
            QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
        return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
    }
};

std::size_t heap_in_use() {
    return mallinfo2().uordblks;
}

// Answers every modal dialog once it has been shown and painted: the save
// dialog with `name` when its name field is empty, and each dialog with the
// Return key, sent through its window as a key press from the display.
class Answerer {
  public:
    explicit Answerer(QString name) : name_(std::move(name)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(2);
    }

  private:
    void tick() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible() || !dialog->windowHandle() ||
            !dialog->windowHandle()->isExposed()) {
            shown_for_ = 0;
            return;
        }
        if (++shown_for_ < 3) {  // a few turns of the loop: painted
            return;
        }
        shown_for_ = 0;
        if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            auto* field = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (field && field->text().isEmpty()) {
                QTest::keyClicks(field, name_);
            }
        }
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    }

    QString name_;
    QTimer timer_;
    int shown_for_ = 0;
};

void run_saves(benchmark::State& state, plim::Services& services) {
    QTemporaryDir folder;
    const QString listed = folder.filePath(QStringLiteral("listed.bin"));
    {
        QFile file(listed);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(600, 'x')) != 600) {
            state.SkipWithError("cannot make the listed file");
            return;
        }
    }
    // Each case starts from an empty pixmap cache, whatever ran before it.
    QPixmapCache::clear();
    plim::Form1 form(services);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    form.Text1->setText(listed);
    QTest::mouseClick(form.cmd_disp, Qt::LeftButton);
    Answerer answerer(folder.filePath(QStringLiteral("listing.PLM")));

    const auto save = [&form] {
        form.mnu_file_save->trigger();
        QCoreApplication::processEvents();
    };
    const std::int64_t saves = state.range(0);
    const std::size_t heap_at_start = heap_in_use();
    std::size_t heap_warm = 0, rss_warm = 0;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < saves; ++i) {
            if (i == warm_up_saves) {
                heap_warm = heap_in_use();
                rss_warm = resident_bytes();
            }
            save();
        }
    }
    const std::size_t heap_end = heap_in_use();
    const std::size_t rss_end = resident_bytes();
    const double measured = static_cast<double>(saves - warm_up_saves);
    const auto per_save_kb = [measured](std::size_t from, std::size_t to) {
        return (static_cast<double>(to) - static_cast<double>(from)) / 1e3 / measured;
    };
    state.counters["heap_KB_per_save"] = per_save_kb(heap_warm, heap_end);
    state.counters["rss_KB_per_save"] = per_save_kb(rss_warm, rss_end);
    state.counters["heap_MB_grown"] =
        (static_cast<double>(heap_end) - static_cast<double>(heap_at_start)) / 1e6;
    if (!QFile::exists(folder.filePath(QStringLiteral("listing.PLM")))) {
        state.SkipWithError("nothing was saved");
    }
}

void BM_NewDialogs(benchmark::State& state) {
    NewDialogs services;
    run_saves(state, services);
}
BENCHMARK(BM_NewDialogs)->Arg(400)->Iterations(1)->Unit(benchmark::kSecond);

void BM_KeptDialogs(benchmark::State& state) {
    Quiet services;
    run_saves(state, services);
}
BENCHMARK(BM_KeptDialogs)->Arg(400)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
