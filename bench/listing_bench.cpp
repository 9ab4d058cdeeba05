// Benchmarks of the listing engine:
// - Format: put_pages() over an in-memory buffer of random bytes (throughput
//   in input bytes per second), listed from offset 0 and from 255 MiB, where
//   the offsets take nine digits;
// - Format/<implementation>: the same for 1 MiB from offset 0 with each
//   implementation of full lines that this processor runs ("scalar" is the
//   one for processors without SSSE3);
// - Text/<encoding>_<input>: TextColumn::put_pages(), the character column in
//   another encoding, over 1 MiB of random bytes and of Japanese text in that
//   encoding (throughput in input bytes per second, as Format);
// - Text/<implementation>/<encoding>_<input>: the same with each
//   implementation of the column that this processor runs ("portable",
//   put_column() alone, is the one for processors other than x86);
// - Parse: the listing of 1 MiB of random bytes read back by ListingParser,
//   in blocks as plim-dump -r reads them (throughput in bytes of listing);
// - Parse/<implementation>: the same with each implementation of full lines
//   that this processor runs;
// - ReadPage: read_page() on a 1 MiB file, cycling through its pages;
// - PageFloor: the least any page read costs on the same file: stat, open,
//   one 256-byte pread and close. ReadPage / PageFloor is the routine's
//   overhead over the system calls it cannot avoid.
//
// The file lives in a fresh directory under $TMPDIR (or /tmp), removed at exit.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include "listing/parse.h"
#include "listing/parse_variants.h"
#include "listing/text_column.h"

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

void ParseWith(benchmark::State& state, std::string_view variant);
void TextWith(benchmark::State& state, std::string_view variant, listing::TextEncoding encoding,
              bool text);

void register_text_variants() {
    const struct {
        const char* name;
        listing::TextEncoding encoding;
        bool text;
    } inputs[] = {
        {"shift_jis_text", listing::TextEncoding::shift_jis, true},
        {"shift_jis_random", listing::TextEncoding::shift_jis, false},
        {"euc_jp_text", listing::TextEncoding::euc_jp, true},
        {"euc_jp_random", listing::TextEncoding::euc_jp, false},
        {"utf_8_text", listing::TextEncoding::utf_8, true},
        {"utf_8_random", listing::TextEncoding::utf_8, false},
    };
    for (const std::string_view variant : listing::text_variants()) {
        for (const auto& input : inputs) {
            const std::string name = "Text/" + std::string(variant) + "/" + input.name;
            benchmark::RegisterBenchmark(name.c_str(), TextWith, variant, input.encoding,
                                         input.text);
        }
    }
}

void register_parse_variants() {
    for (const std::string_view variant : listing::parse_variants()) {
        const std::string name = "Parse/" + std::string(variant);
        benchmark::RegisterBenchmark(name.c_str(), ParseWith, variant);
    }
}

// Japanese text, in UTF-8: kana, kanji, full-width punctuation and some
// ASCII, repeated to `size` bytes and converted to `encoding` with iconv
// (as iconv(1) would).
std::vector<unsigned char> japanese_text(std::size_t size, listing::TextEncoding encoding) {
    const std::string utf8 =
        "\xe5\x90\xbe\xe8\xbc\xa9\xe3\x81\xaf\xe7\x8c\xab\xe3\x81\xa7\xe3\x81\x82\xe3\x82\x8b\xe3"
        "\x80\x82"
        "\xe5\x90\x8d\xe5\x89\x8d\xe3\x81\xaf\xe3\x81\xbe\xe3\x81\xa0\xe7\x84\xa1\xe3\x81\x84\xe3"
        "\x80\x82 "
        "Plim 0.1 (2024) \xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\xef\xbc\x81\r\n";
    std::string text;
    while (text.size() < size) {
        text += utf8;
    }
    const char* name = encoding == listing::TextEncoding::shift_jis ? "CP932"
                       : encoding == listing::TextEncoding::euc_jp  ? "EUC-JP"
                                                                    : "UTF-8";
    std::vector<unsigned char> bytes(2 * text.size());
    iconv_t cd = ::iconv_open(name, "UTF-8");
    char* in = text.data();
    std::size_t in_left = text.size();
    char* out = reinterpret_cast<char*>(bytes.data());
    std::size_t out_left = bytes.size();
    ::iconv(cd, &in, &in_left, &out, &out_left);
    ::iconv_close(cd);
    bytes.resize(size);
    return bytes;
}

// The character column in `encoding` for 1 MiB of random bytes or of text,
// in a UTF-8 locale.
void Text(benchmark::State& state, listing::TextEncoding encoding, bool text) {
    const locale_t utf8 = ::newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    if (utf8 == nullptr) {
        state.SkipWithError("no C.UTF-8 locale");
        return;
    }
    const locale_t old = ::uselocale(utf8);
    std::string error;
    const auto column = listing::TextColumn::open(encoding, error);
    if (!column) {
        state.SkipWithError(error.c_str());
        return;
    }
    constexpr std::size_t size = 1 << 20;
    const auto input = text ? japanese_text(size, encoding) : random_bytes(size);
    std::vector<char> output(size / listing::bytes_per_page * listing::TextColumn::max_page_size);
    for (auto _ : state) {
        char* out = column->put_pages(output.data(), 0, input.data(), size, 0);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    ::uselocale(old);
    ::freelocale(utf8);
}
void TextWith(benchmark::State& state, std::string_view variant, listing::TextEncoding encoding,
              bool text) {
    if (!listing::use_text_variant(variant)) {
        state.SkipWithError("this processor cannot run it");
        return;
    }
    Text(state, encoding, text);
    listing::use_text_variant(listing::text_variants().front());
}

BENCHMARK_CAPTURE(Text, shift_jis_random, listing::TextEncoding::shift_jis, false);
BENCHMARK_CAPTURE(Text, shift_jis_text, listing::TextEncoding::shift_jis, true);
BENCHMARK_CAPTURE(Text, euc_jp_random, listing::TextEncoding::euc_jp, false);
BENCHMARK_CAPTURE(Text, euc_jp_text, listing::TextEncoding::euc_jp, true);
BENCHMARK_CAPTURE(Text, utf_8_random, listing::TextEncoding::utf_8, false);
BENCHMARK_CAPTURE(Text, utf_8_text, listing::TextEncoding::utf_8, true);

// The listing of 1 MiB of random bytes read back, 64 KiB at a time after
// what the last block left, as plim-dump -r reads it.
void Parse(benchmark::State& state) {
    constexpr std::size_t size = 1 << 20;
    const auto input = random_bytes(size);
    std::string listing_text = listing::file_name_line("/tmp/random.bin");
    std::vector<char> pages(size / listing::bytes_per_page * listing::max_page_size);
    const char* end = listing::put_pages(pages.data(), 0, input.data(), size);
    listing_text.append(pages.data(), static_cast<std::size_t>(end - pages.data()));
    listing_text.append(listing::crlf);
    constexpr std::size_t block = 64 << 10;
    std::vector<unsigned char> bytes;
    bytes.reserve(size);
    for (auto _ : state) {
        listing::ListingParser parser;
        bytes.clear();
        std::size_t done = 0;
        while (done < listing_text.size()) {
            const std::size_t n = std::min(block, listing_text.size() - done);
            done += parser.parse(std::string_view(listing_text).substr(done, n),
                                 done + n == listing_text.size(), bytes);
        }
        if (!parser.done() || bytes.size() != size) {
            state.SkipWithError("the listing was not read back");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * listing_text.size()));
}
BENCHMARK(Parse);

void ParseWith(benchmark::State& state, std::string_view variant) {
    if (!listing::use_parse_variant(variant)) {
        state.SkipWithError("this processor cannot run it");
        return;
    }
    Parse(state);
    listing::use_parse_variant(listing::parse_variants().front());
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
    register_parse_variants();
    register_text_variants();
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
