// File digest throughput: FileDigestText beside the system's md5sum on the same 256 MB file, in
// the same run (the file is in the page cache for both after the first pass).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "verify/file_digest.h"

namespace fs = std::filesystem;

namespace {

// A file of pseudo-random bytes is written on first use, outside the timed loops, and each
// iteration digests it whole, in this process or in a child. The size must stay a multiple of the
// 1 MiB chunk (131072 words of 8 bytes, so 256 writes), or the file would outgrow the byte count
// reported.
constexpr std::size_t kFileSize = 256u << 20;

const fs::path& BenchFile() {
  static const fs::path path = [] {
    const fs::path file = fs::temp_directory_path() / ("digest-bench-" + std::to_string(::getpid()) + ".bin");
    std::ofstream out(file, std::ios::binary);
    // The fixed seed gives the same bytes in every run.
    std::mt19937_64 random(1);
    std::vector<std::uint64_t> chunk(1 << 17);
    for (std::size_t written = 0; written < kFileSize; written += chunk.size() * sizeof(std::uint64_t)) {
      for (auto& word : chunk) word = random();
      out.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(chunk.size() * sizeof(std::uint64_t)));
    }
    std::atexit([] { fs::remove(BenchFile()); });
    return file;
  }();
  return path;
}

void BM_FileDigestText(benchmark::State& state) {
  const fs::path& file = BenchFile();
  for (auto _ : state) benchmark::DoNotOptimize(FileDigestTextAt(file));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

void BM_Md5sum(benchmark::State& state) {
  // The quotes keep a temporary path with spaces as one argument. Starting the shell and md5sum
  // counts in the time.
  const std::string command = "md5sum '" + BenchFile().string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("md5sum failed");
      break;
    }
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

}  // namespace

// Wall time is needed because md5sum's work is in a child, outside this process's CPU time.
// Running it before and after the digest shows drift.
BENCHMARK(BM_Md5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FileDigestText)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Md5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

BENCHMARK_MAIN();
