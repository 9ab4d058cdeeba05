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
