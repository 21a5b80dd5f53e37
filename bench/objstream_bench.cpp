// Loading a full-text index of realistic size: 120,000 upper-case words whose number lists hold
// 3,000,000 numbers in all (about 35 MB), read with ReadObjectFile from the page cache, next to
// reading the same file raw into memory. Reports MB/s and the resident memory of the loaded map
// against the file's size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "corpus/corpus_generator.h"
#include "objstream/ContainerIO.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"

namespace {

struct IndexFile {
  std::filesystem::path folder;
  std::filesystem::path path;
  std::size_t size = 0;
  ~IndexFile() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

// The index file, written once per run into a temporary folder.
const IndexFile& TheIndexFile() {
  static const IndexFile file = [] {
    IndexFile f;
    std::string pattern = (std::filesystem::temp_directory_path() / "objstream-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    f.folder = pattern;
    f.path = f.folder / "qz.od";
    {
      const corpus::FulltextEntries entries = corpus::GenerateFulltextIndex(120000, 3000000, 9000, 1);
      const std::unique_ptr<DMap> map = corpus::FulltextIndexMap(entries);
      WriteObjectFile(f.path, map.get());
    }
    malloc_trim(0);
    f.size = std::filesystem::file_size(f.path);
    return f;
  }();
  return file;
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) * 1024.0;
  }
  return 0;
}

// Makes VmHWM start again from the current resident size.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

void BM_ReadObjectFile(benchmark::State& state) {
  const IndexFile& file = TheIndexFile();
  for (auto _ : state) {
    std::unique_ptr<TObject> index = ReadObjectFile(file.path);
    benchmark::DoNotOptimize(index.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size));

  // Memory of one loaded map, measured apart from the timed loop.
  malloc_trim(0);
  const double before = StatusBytes("VmRSS");
  ResetPeak();
  std::unique_ptr<TObject> index = ReadObjectFile(file.path);
  const double loaded = StatusBytes("VmRSS") - before;
  const double peak = StatusBytes("VmHWM") - before;
  const auto* map = ObjectAs<DMap>(index.get());
  state.counters["words"] = map != nullptr ? static_cast<double>(map->Count()) : 0;
  state.counters["file_MB"] = static_cast<double>(file.size) / 1e6;
  state.counters["loaded_MB"] = loaded / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_per_file"] = peak / static_cast<double>(file.size);
}
BENCHMARK(BM_ReadObjectFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReadFileRaw(benchmark::State& state) {
  const IndexFile& file = TheIndexFile();
  for (auto _ : state) {
    std::string bytes(file.size, '\0');
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t got = 0;
    while (fd >= 0 && got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (fd >= 0) ::close(fd);
    if (got != file.size) state.SkipWithError("short read");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size));
}
BENCHMARK(BM_ReadFileRaw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WriteObjectFile(benchmark::State& state) {
  const IndexFile& file = TheIndexFile();
  const std::unique_ptr<TObject> index = ReadObjectFile(file.path);
  const std::filesystem::path copy = file.folder / "copy.od";
  for (auto _ : state) WriteObjectFile(copy, index.get());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size));
}
BENCHMARK(BM_WriteObjectFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  RegisterContainers();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  UnregisterContainers();
  return 0;
}
