// Benchmarks of the listing engine:
// - Format: put_pages() over an in-memory buffer of random bytes (throughput
//   in input bytes per second), listed from offset 0 and from 255 MiB, where
//   the offsets take nine digits;
// - Format/<implementation>: the same for 1 MiB from offset 0 with each
//   implementation of full lines that this processor runs ("scalar" is the
//   one for processors without SSSE3);
// - ReadPage: read_page() on a 1 MiB file, cycling through its pages;
// - PageFloor: the least any page read costs on the same file: stat, open,
//   one 256-byte pread and close. ReadPage / PageFloor is the routine's
//   overhead over the system calls it cannot avoid.
//
// The file lives in a fresh directory under $TMPDIR (or /tmp), removed at exit.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "listing/format.h"
#include "listing/format_variants.h"
#include "listing/page.h"

namespace {

constexpr std::size_t file_size = 1 << 20;
constexpr std::size_t file_pages = file_size / listing::bytes_per_page;

std::string temp_dir;
std::string temp_file;

std::vector<unsigned char> random_bytes(std::size_t size) {
    std::mt19937_64 generator(20240601);
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(generator());
    }
    return bytes;
}

bool make_file() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/plim-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("listing_bench: mkdtemp");
        return false;
    }
    temp_dir = pattern;
    temp_file = temp_dir + "/random.bin";
    const auto bytes = random_bytes(file_size);
    std::FILE* f = std::fopen(temp_file.c_str(), "wb");
    if (f == nullptr) {
        std::perror("listing_bench: fopen");
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

void remove_file() {
    if (!temp_file.empty()) {
        ::unlink(temp_file.c_str());
    }
    if (!temp_dir.empty()) {
        ::rmdir(temp_dir.c_str());
    }
}

// Formats `range(0)` bytes page by page into one output buffer, listed from
// offset `range(1)`: offsets from 10,000,000 on take eight digits or more.
void Format(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto base = static_cast<std::uint64_t>(state.range(1));
    const auto input = random_bytes(size);
    const std::size_t pages = (size + listing::bytes_per_page - 1) / listing::bytes_per_page;
    std::vector<char> output(pages * listing::max_page_size);
    for (auto _ : state) {
        char* out = listing::put_pages(output.data(), base, input.data(), size);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(Format)
    ->ArgNames({"bytes", "offset"})
    ->Args({64 << 10, 0})
    ->Args({1 << 20, 0})
    ->Args({1 << 20, 255 << 20});

void FormatWith(benchmark::State& state, std::string_view variant) {
    if (!listing::use_format_variant(variant)) {
        state.SkipWithError("this processor cannot run it");
        return;
    }
    Format(state);
    listing::use_format_variant(listing::format_variants().front());
}

void register_variants() {
    for (const std::string_view variant : listing::format_variants()) {
        const std::string name = "Format/" + std::string(variant);
        benchmark::RegisterBenchmark(name.c_str(), FormatWith, variant)
            ->ArgNames({"bytes", "offset"})
            ->Args({1 << 20, 0});
    }
}

void ReadPage(benchmark::State& state) {
    std::size_t page = 0;
    for (auto _ : state) {
        const auto pos = static_cast<std::int64_t>(page * listing::bytes_per_page + 1);
        auto result = listing::read_page(temp_file, pos);
        if (!result.is_page()) {
            state.SkipWithError("read_page did not return a page");
            break;
        }
        benchmark::DoNotOptimize(result.text.data());
        page = (page + 1) % file_pages;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(ReadPage);

void PageFloor(benchmark::State& state) {
    unsigned char bytes[listing::bytes_per_page];
    std::size_t page = 0;
    for (auto _ : state) {
        struct stat info {};
        if (::stat(temp_file.c_str(), &info) != 0) {
            state.SkipWithError("stat failed");
            break;
        }
        const int fd = ::open(temp_file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("open failed");
            break;
        }
        const auto offset = static_cast<off_t>(page * listing::bytes_per_page);
        const ssize_t n = ::pread(fd, bytes, sizeof bytes, offset);
        ::close(fd);
        if (n != static_cast<ssize_t>(sizeof bytes)) {
            state.SkipWithError("pread failed");
            break;
        }
        benchmark::DoNotOptimize(bytes);
        page = (page + 1) % file_pages;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(PageFloor);

}  // namespace

int main(int argc, char** argv) {
    register_variants();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (!make_file()) {
        remove_file();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove_file();
    return 0;
}
