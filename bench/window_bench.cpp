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
//   Save/N        the Save command on a listing of N pages, with the memory
//                 it needs beyond the listing; CopyFile/N the same bytes
//                 copied as cp does, and SaveFromString/N Save's conversion
//                 and writing alone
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

#include "bench/resident_bytes.h"
#include "qt/form1.h"
#include "qt/services.h"

namespace {

class Quiet : public plim::Services {
  public:
    void beep() override {}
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
    // One press of 次.
    void next() {
        start_over_at_end();
        QTest::mouseClick(form.cmd_next, Qt::LeftButton);
        settle(form);
        ++pages;
    }
    // The file starts over when it is all listed, so that the listing can
    // grow without end.
    void start_over_at_end() {
        if (form.commands.file_pos > file_size) {
            form.commands.file_pos = 1;
        }
    }
};

// The long listings, in pages, that the press and Display cases run on.
void long_listings(benchmark::internal::Benchmark* b) {
    b->Arg(1'000)->Arg(10'000)->Arg(40'000);
}

// Times one press of 次 per iteration on a listing of one page: Display, not
// timed, takes the listing back to one page before every press.
void time_next_on_one_page(benchmark::State& state, Window& window) {
    for (auto _ : state) {
        state.PauseTiming();
        window.display();
        state.ResumeTiming();
        window.next();
    }
}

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
    state.counters["chars"] = static_cast<double>(window->form.Text2->text_length());
}
BENCHMARK(BM_Memory)->Arg(10'000)->Arg(40'000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_NextPress(benchmark::State& state) {
    const std::int64_t pages = state.range(0);
    if (pages == 1) {
        Window window;
        time_next_on_one_page(state, window);
        return;
    }
    Window& window = listing_of(pages);
    for (auto _ : state) {
        window.next();
    }
    state.counters["pages_after"] = static_cast<double>(window.pages);
}
BENCHMARK(BM_NextPress)->Arg(1)->Apply(long_listings)->MinTime(0.2)->Unit(benchmark::kMicrosecond);

// One press of 次 while the file-name line ends in a lone LF; the listing
// is built by the handler alone, the view repainted every 100 pages.
void BM_NextPressLoneEnd(benchmark::State& state) {
    Window window(file_with_lone_lf());
    if (state.range(0) == 1) {
        time_next_on_one_page(state, window);
        return;
    }
    while (window.pages < state.range(0)) {
        window.start_over_at_end();
        window.form.commands.cmd_next_Click();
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
BENCHMARK(BM_Display)->Apply(long_listings)->Iterations(1)->Unit(benchmark::kMillisecond);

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
        const std::int64_t start = window.form.commands.file_pos;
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
        listed = (window.form.commands.file_pos - start) / 256;
    }
    state.counters["key_events"] = events;
    state.counters["pages"] = static_cast<double>(listed);
    state.counters["pages_per_event"] = static_cast<double>(listed) / events;
}
BENCHMARK(BM_HeldKey)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// ---------------------------------------------------------------------------
// Save: the Save command on a long listing, next to copying a file of the
// same size as cp does, and the memory that saving needs beyond the listing.
// ---------------------------------------------------------------------------
#include <malloc.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>

#include "app/save_reason.h"
#include "listing/format.h"
#include "qt/bindings.h"
#include "qt/narrow.h"
#include "save/save_file.h"

namespace save_bench {

// Answers the save dialog with one path and every question with Yes.
class Answering : public plim::Services {
  public:
    explicit Answering(QString target) : target_(std::move(target)) {}
    void beep() override {}
    int message_box(QWidget*, const QString&, int, const QString&) override {
        return plim::mb::yes;
    }
    std::optional<QString> file_dialog(QWidget*, const plim::FileDialogRequest&) override {
        return target_;
    }

  private:
    QString target_;
};

std::string temp_folder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// A listing of `pages` full pages of the bytes 0 to 255, as Next builds it.
QString listing_text(const std::string& path, std::int64_t pages) {
    std::string listing = listing::file_name_line(path);
    unsigned char page[listing::bytes_per_page];
    for (std::size_t i = 0; i < sizeof page; ++i) {
        page[i] = static_cast<unsigned char>(i);
    }
    for (std::int64_t i = 0; i < pages; ++i) {
        listing::append_page(listing, static_cast<std::uint64_t>(i) * 256, page, sizeof page);
    }
    return QString::fromLatin1(listing);
}

long status_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) {
            return std::atol(line.c_str() + length + 1);
        }
    }
    return -1;
}

// Gives freed memory back to the system, so that what saving needs shows in
// the resident set, and resets its high-water mark to its current size.
void reset_peak() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

off_t file_size(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

void BM_Save(benchmark::State& state) {
    const std::string folder = temp_folder();
    const std::string target = folder + "/plim-save-bench.PLM";
    Answering services(QString::fromStdString(target));
    plim::Form1 form(services);
    form.show();
    form.Text1->setText(QStringLiteral("/tmp/listed.bin"));
    form.Text2->setText(listing_text("/tmp/listed.bin", state.range(0)));
    QCoreApplication::processEvents();

    long peak_extra_kib = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new file each time, as the copy below makes one: freeing the
        // previous one is not part of either.
        ::unlink(target.c_str());
        reset_peak();
        const long before = status_kib("VmRSS:");
        state.ResumeTiming();
        form.commands.mnu_file_save_Click();
        state.PauseTiming();
        peak_extra_kib = std::max(peak_extra_kib, status_kib("VmHWM:") - before);
        state.ResumeTiming();
    }
    const off_t size = file_size(target);
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    state.counters["peak_extra_MB"] = static_cast<double>(peak_extra_kib) * 1024 / 1e6;
    state.counters["peak_per_file_size"] =
        size > 0 ? static_cast<double>(peak_extra_kib) * 1024 / static_cast<double>(size) : 0;
    state.SetBytesProcessed(state.iterations() * size);
    ::unlink(target.c_str());
}
BENCHMARK(BM_Save)->ArgName("pages")->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

// The same save without the view: the listing handed over from a string, a
// line at a time as the view hands it, converted and written as Save does.
// What Save costs beyond this is the reading of the view's document.
void BM_SaveFromString(benchmark::State& state) {
    const std::string target = temp_folder() + "/plim-save-bench.PLM";
    const QString text = listing_text("/tmp/listed.bin", state.range(0));
    const auto lines = [&](const auto& piece) {
        for (qsizetype start = 0; start < text.size();) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), start) + 1;
            const qsizetype stop = end > 0 ? end : text.size();
            if (!piece(QStringView(text).sliced(start, stop - start))) {
                return false;
            }
            start = stop;
        }
        return piece(u"\r\n");
    };
    for (auto _ : state) {
        std::optional<QString> conversion_failure;
        const auto failure = save::save_file(target, [&](const save::WriteBytes& write) {
            conversion_failure = plim::write_narrow(lines, write);
            return !conversion_failure;
        });
        if (failure) {
            state.SkipWithError((conversion_failure
                                     ? *conversion_failure
                                     : plim::to_qstring(app::save_reason(*failure, std::nullopt,
                                                                         plim::PlatformBinding())))
                                    .toStdString()
                                    .c_str());
            break;
        }
    }
    const off_t size = file_size(target);
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    state.SetBytesProcessed(state.iterations() * size);
    ::unlink(target.c_str());
}
BENCHMARK(BM_SaveFromString)->ArgName("pages")->Arg(10'000)->Unit(benchmark::kMillisecond);

// cp of a file of the size that the Save of `pages` pages writes: a new file
// filled with copy_file_range, as coreutils' cp does. With a second argument
// of 1 the copy is also flushed to the disk (fdatasync), as a save is.
void BM_CopyFile(benchmark::State& state) {
    const std::string folder = temp_folder();
    const std::string source = folder + "/plim-save-bench-source.PLM";
    const std::string copy = folder + "/plim-save-bench-copy.PLM";
    {
        const QByteArray bytes =
            listing_text("/tmp/listed.bin", state.range(0)).toLatin1() + "\r\n";
        std::ofstream(source, std::ios::binary).write(bytes.constData(), bytes.size());
    }
    const bool flush = state.range(1) != 0;
    const off_t size = file_size(source);
    for (auto _ : state) {
        const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (in < 0 || out < 0) {
            state.SkipWithError("cannot open the copy");
            break;
        }
        ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
        while (::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0) > 0) {
        }
        if (flush) {
            ::fdatasync(out);
        }
        ::close(out);
        ::close(in);
        state.PauseTiming();
        ::unlink(copy.c_str());
        state.ResumeTiming();
    }
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    state.SetBytesProcessed(state.iterations() * size);
    ::unlink(source.c_str());
    ::unlink(copy.c_str());
}
BENCHMARK(BM_CopyFile)
    ->ArgNames({"pages", "fdatasync"})
    ->Args({10'000, 0})
    ->Args({10'000, 1})
    ->Args({50'000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace save_bench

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
