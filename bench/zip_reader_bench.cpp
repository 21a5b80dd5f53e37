// Opening a proclamation archive of 20,000 entries with the program's ZIP reader: as written, and
// with 2,979 copies of its end record after it (1.8 MB, every copy a candidate end record that
// names the same directory), without and with the consistency check; and reading every entry.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>

#include <benchmark/benchmark.h>

#include "base/zip_reader.h"
#include "publisher/zip_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 20000;
// At 22 bytes a copy these add 65,538 bytes, just more than the 65,535 that a ZIP archive comment
// can hold.
constexpr int kCopies = 2979;

struct Archives {
  fs::path folder, plain, copies;
};

// The archives are made on the first call and shared by all the benchmarks. That call is made
// before a timing loop starts, so making them is not measured. The process id in the folder name
// keeps runs at the same time apart.
const Archives& BenchArchives() {
  static const Archives archives = [] {
    Archives made;
    made.folder = fs::temp_directory_path() / ("zip-reader-bench-" + std::to_string(::getpid()));
    made.plain = made.folder / "data.zip";
    made.copies = made.folder / "data-copies.zip";
    ZipWriter writer(made.plain);
    // Names run from 10000 to 29999, so none repeats, and contents from "%PDF 0" to "%PDF 19999".
    for (int i = 0; i < kEntries; ++i) writer.Add(std::to_string(10000 + i), "%PDF " + std::to_string(i));
    writer.Close();
    std::ifstream in(made.plain, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // An end record is 22 bytes long only without an archive comment, so this relies on the writer
    // adding none.
    const std::string end_record = bytes.substr(bytes.size() - 22);
    for (int i = 0; i < kCopies; ++i) bytes += end_record;
    std::ofstream(made.copies, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    std::atexit([] { fs::remove_all(BenchArchives().folder); });
    return made;
  }();
  return archives;
}

// The reader is made and destroyed within each iteration, so the time covers both.
void Open(benchmark::State& state, const fs::path& file, bool check_consistency) {
  for (auto _ : state) {
    const std::unique_ptr<ZipReader> reader = OpenZipReader(file, {.check_consistency = check_consistency});
    if (reader->Count() != kEntries) state.SkipWithError("wrong count of entries");
  }
  state.counters["bytes"] = double(fs::file_size(file));
}

void BM_OpenPlain(benchmark::State& state) { Open(state, BenchArchives().plain, state.range(0) != 0); }
void BM_OpenWithEndRecordCopies(benchmark::State& state) { Open(state, BenchArchives().copies, state.range(0) != 0); }

void BM_ReadEveryEntry(benchmark::State& state) {
  // Opened once outside the loop, so only the extraction is timed.
  const std::unique_ptr<ZipReader> reader = OpenZipReader(BenchArchives().plain);
  for (auto _ : state) {
    std::size_t total = 0;
    // The sizes are summed over every call of the callback; the entries hold 188,890 bytes in all.
    for (std::size_t i = 0; i < reader->Count(); ++i)
      reader->Extract(i, "", [&](std::span<const std::uint8_t> bytes) { total += bytes.size(); });
    benchmark::DoNotOptimize(total);
  }
}

}  // namespace

// The argument becomes check_consistency: 0 opens without the check, 1 with it.
BENCHMARK(BM_OpenPlain)->ArgName("checked")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWithEndRecordCopies)->ArgName("checked")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEveryEntry)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
