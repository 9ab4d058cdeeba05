// The cost of one press of Next as the listing grows: it should stay the
// same whatever the listing view already holds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QString>
#include <cstdlib>
#include <string>

#include "form1.h"
#include "format.h"
#include "services.h"

namespace {

class Quiet : public plim::Services {
  public:
    void Beep() override {}
};

std::string make_file() {
    char name[] = "/tmp/plim-window-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    std::string bytes(64 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 131 + 7);
    }
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::abort();
    }
    ::close(fd);
    return name;
}

void BM_NextPage(benchmark::State& state) {
    static const std::string path = make_file();
    Quiet services;
    plim::Form1 form(services);
    form.show();

    // A listing of state.range(0) pages already in the view.
    std::string listing = listing::file_name_line(path);
    unsigned char page[listing::bytes_per_page];
    for (std::size_t i = 0; i < sizeof page; ++i) {
        page[i] = static_cast<unsigned char>(i);
    }
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        listing::append_page(listing, static_cast<std::uint64_t>(i) * 256, page, sizeof page);
    }
    form.Text2->setText(QString::fromLatin1(listing));
    form.Text1->setText(QString::fromStdString(path));
    form.file_pos = 1;

    for (auto _ : state) {
        if (form.file_pos > 64 * 1024) {
            form.file_pos = 1;
        }
        form.cmd_next_Click();
    }
    state.counters["listing_chars"] = static_cast<double>(form.Text2->TextLength());
}
BENCHMARK(BM_NextPage)->Arg(0)->Arg(1'000)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMicrosecond);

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

#include "narrow.h"
#include "save_file.h"

namespace save_bench {

// Answers the save dialog with one path and every question with Yes.
class Answering : public plim::Services {
  public:
    explicit Answering(QString target) : target_(std::move(target)) {}
    void Beep() override {}
    int MsgBox(QWidget*, const QString&, int, const QString&) override { return plim::mb::yes; }
    std::optional<QString> FileDialog(QWidget*, const plim::FileDialogRequest&) override {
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
        reset_peak();
        const long before = status_kib("VmRSS:");
        state.ResumeTiming();
        form.mnu_file_save_Click();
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
        const auto failure = plim::save_file(
            QByteArray::fromStdString(target),
            [&](const plim::WriteBytes& write) { return plim::write_narrow(lines, write); });
        if (failure) {
            state.SkipWithError(failure->toStdString().c_str());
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
    return 0;
}
