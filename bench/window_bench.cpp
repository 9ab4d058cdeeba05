// What the user feels in the window, offscreen: every case goes through the
// real buttons and keys, with the events processed and the listing view
// repainted before the clock stops.
//
//   NextPress/N   one press of 次 with a listing of N pages already shown
//   NextPressLoneEnd/N  the same while the file-name line ends in a lone LF
//   Memory/N      resident memory per listed file byte of N pages listed by
//                 presses of 次
//   Display/N     one press of 表示 after N pages listed by presses, and the
//                 work that the window does once idle after it
//   HeldKey       Alt+N held: key events every 33 ms, pages listed per event
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QString>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "form1.h"
#include "services.h"

namespace {

class Quiet : public plim::Services {
  public:
    void Beep() override {}
};

// The listed file: 256 pages of varied bytes in TMPDIR, removed at exit.
constexpr std::int64_t file_pages = 256;
constexpr std::int64_t file_size = file_pages * 256;

struct ListedFile {
    std::string path;
    explicit ListedFile(const std::string& prefix) {
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
        const int fd = ::mkstemp(name.data());
        std::string bytes(file_size, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(i * 131 + 7);
        }
        if (fd < 0 ||
            ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            std::abort();
        }
        ::close(fd);
        path = name;
    }
    ~ListedFile() { ::unlink(path.c_str()); }
};

const std::string& listed_file() {
    static const ListedFile file("plim-window-bench-");
    return file.path;
}

// The same bytes under a name that holds a line feed.
const std::string& file_with_lone_lf() {
    static const ListedFile file("plim-window-bench-lone\nlf-");
    return file.path;
}

std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Lets the window handle what is pending, then paints the listing view as
// the screen would show it.
void settle(plim::Form1& form) {
    QCoreApplication::processEvents();
    form.Text2->viewport()->repaint();
}

// A window listing the file, shown and active.
struct Window {
    Quiet services;
    plim::Form1 form{services};
    std::int64_t pages = 0;  // pages listed since the last Display
    double memory_per_byte = 0;

    explicit Window(const std::string& path = listed_file()) {
        form.show();
        QApplication::setActiveWindow(&form);
        if (!QTest::qWaitForWindowActive(&form)) {
            std::abort();
        }
        form.Text1->setText(QString::fromStdString(path));
        display();
    }
    void display() {
        QTest::mouseClick(form.cmd_disp, Qt::LeftButton);
        settle(form);
        pages = 1;
    }
    // One press of 次; the file starts over when it is all listed, so that
    // the listing can grow without end.
    void next() {
        if (form.file_pos > file_size) {
            form.file_pos = 1;
        }
        QTest::mouseClick(form.cmd_next, Qt::LeftButton);
        settle(form);
        ++pages;
    }
};

// Listings built by presses, kept from one case to the next.
std::map<std::int64_t, std::unique_ptr<Window>>& listings() {
    static std::map<std::int64_t, std::unique_ptr<Window>> built;
    return built;
}

Window& listing_of(std::int64_t pages) {
    auto& window = listings()[pages];
    if (!window) {
        window = std::make_unique<Window>();
        ::malloc_trim(0);
        const std::size_t before = resident_bytes();
        while (window->pages < pages) {
            window->next();
        }
        window->memory_per_byte =
            static_cast<double>(resident_bytes() - before) / static_cast<double>((pages - 1) * 256);
    }
    return *window;
}

void BM_Memory(benchmark::State& state) {
    Window* window = nullptr;
    for (auto _ : state) {
        window = &listing_of(state.range(0));
    }
    state.counters["B_per_listed_byte"] = window->memory_per_byte;
    state.counters["chars"] = static_cast<double>(window->form.Text2->TextLength());
}
BENCHMARK(BM_Memory)->Arg(10'000)->Arg(40'000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_NextPress(benchmark::State& state) {
    const std::int64_t pages = state.range(0);
    if (pages == 1) {
        // The listing goes back to one page before every press.
        Window window;
        for (auto _ : state) {
            state.PauseTiming();
            window.display();
            state.ResumeTiming();
            window.next();
        }
        return;
    }
    Window& window = listing_of(pages);
    for (auto _ : state) {
        window.next();
    }
    state.counters["pages_after"] = static_cast<double>(window.pages);
}
BENCHMARK(BM_NextPress)
    ->Arg(1)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(40'000)
    ->MinTime(0.2)
    ->Unit(benchmark::kMicrosecond);

// One press of 次 while the file-name line ends in a lone LF; the listing
// is built by the handler alone, the view repainted every 100 pages.
void BM_NextPressLoneEnd(benchmark::State& state) {
    Window window(file_with_lone_lf());
    if (state.range(0) == 1) {
        for (auto _ : state) {
            state.PauseTiming();
            window.display();
            state.ResumeTiming();
            window.next();
        }
        return;
    }
    while (window.pages < state.range(0)) {
        if (window.form.file_pos > file_size) {
            window.form.file_pos = 1;
        }
        window.form.cmd_next_Click();
        if (++window.pages % 100 == 0) {
            settle(window.form);
        }
    }
    settle(window.form);
    for (auto _ : state) {
        window.next();
    }
}
BENCHMARK(BM_NextPressLoneEnd)->Arg(1)->Arg(10'000)->MinTime(0.2)->Unit(benchmark::kMicrosecond);

void BM_Display(benchmark::State& state) {
    Window& window = listing_of(state.range(0));
    for (auto _ : state) {
        window.display();
    }
    // The old listing may be released a moment later, when the window is
    // idle: that work is timed on its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    QCoreApplication::processEvents();
    state.counters["then_idle_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["pages_before"] = static_cast<double>(state.range(0));
    listings().erase(state.range(0));
}
BENCHMARK(BM_Display)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(40'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Alt+N held down: the first key event, then key repeats, one every 33 ms,
// as the keyboard sends them.
void BM_HeldKey(benchmark::State& state) {
    constexpr int events = 90;
    constexpr auto period = std::chrono::milliseconds(33);
    Window window;
    QWindow* handle = window.form.windowHandle();
    std::int64_t listed = 0;
    for (auto _ : state) {
        window.display();
        const std::int64_t start = window.form.file_pos;
        const auto start_time = std::chrono::steady_clock::now();
        const auto elapsed = [start_time] { return std::chrono::steady_clock::now() - start_time; };
        for (int i = 0; i < events; ++i) {
            while (elapsed() < i * period) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            qt_handleKeyEvent(handle, QEvent::KeyPress, Qt::Key_N, Qt::AltModifier,
                              QStringLiteral("n"), i > 0);
        }
        qt_handleKeyEvent(handle, QEvent::KeyRelease, Qt::Key_N, Qt::AltModifier,
                          QStringLiteral("n"));
        // A click still under way ends within its 100 ms.
        while (elapsed() < events * period + std::chrono::milliseconds(200)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        listed = (window.form.file_pos - start) / 256;
    }
    state.counters["key_events"] = events;
    state.counters["pages"] = static_cast<double>(listed);
    state.counters["pages_per_event"] = static_cast<double>(listed) / events;
}
BENCHMARK(BM_HeldKey)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Save
// ---------------------------------------------------------------------------

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    listings().clear();
    return 0;
}
