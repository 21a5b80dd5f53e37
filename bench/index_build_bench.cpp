// `verbaluce-cd index` as a whole process on the pages of the demo disc of 9,000 proclamations
// (some 65 MB of HTML), with the files it writes checked against those of the disc.
//
//   build/bench/index_build_bench
//   VERBALUCE_BENCH_DISC=DIR          a disc folder made by `verbaluce-cd demo` (default: one is
//                                     made, 9,000 proclamations, into a temporary folder)
//   VERBALUCE_BENCH_BASELINE_CD=PATH  another build of verbaluce-cd (an earlier one), timed on the
//                                     same pages; its files must be the same bytes
//
// The disc's own "qz.od" and "qzt.od" were made by the same indexer as `index` (the demo's stop
// words only change "qzs.od"), so they are the bytes that every run must write.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Setup {
  fs::path folder;  // temporary: the copies of the pages, a made disc
  fs::path disc;
  std::string qz, qzt;  // the disc's index files
  std::string baseline;
};

double RunProcess(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
    throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Setup& TheSetup() {
  static Setup setup = [] {
    Setup s;
    std::string pattern = (fs::temp_directory_path() / "index-build-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    s.folder = pattern;
    if (const char* disc = std::getenv("VERBALUCE_BENCH_DISC")) {
      s.disc = disc;
    } else {
      s.disc = s.folder / "disc";
      std::fprintf(stderr, "making the demo disc of 9,000 proclamations ...\n");
      RunProcess({VERBALUCE_CD_PROGRAM, "demo", s.disc.string(), "--proclamations", "9000"});
    }
    s.qz = ReadBytes(s.disc / "09_data" / "qz.od");
    s.qzt = ReadBytes(s.disc / "09_data" / "qzt.od");
    if (const char* baseline = std::getenv("VERBALUCE_BENCH_BASELINE_CD")) s.baseline = baseline;
    return s;
  }();
  return setup;
}

// A disc of the pages alone, for one program's runs.
fs::path PagesCopy(const Setup& s, const std::string& name) {
  const fs::path copy = s.folder / name;
  if (!fs::exists(copy / "07_HTML")) {
    fs::create_directories(copy);
    fs::copy(s.disc / "07_HTML", copy / "07_HTML", fs::copy_options::recursive);
  }
  return copy;
}

void BM_Index(benchmark::State& state, bool baseline) {
  const Setup& s = TheSetup();
  if (baseline && s.baseline.empty()) {
    state.SkipWithError("VERBALUCE_BENCH_BASELINE_CD is not set");
    return;
  }
  const std::string program = baseline ? s.baseline : VERBALUCE_CD_PROGRAM;
  const fs::path disc = PagesCopy(s, baseline ? "baseline" : "ours");
  for (auto _ : state) {
    state.SetIterationTime(RunProcess({program, "index", disc.string()}));
    if (ReadBytes(disc / "09_data" / "qz.od") != s.qz || ReadBytes(disc / "09_data" / "qzt.od") != s.qzt) {
      state.SkipWithError("the index files differ from the disc's");
      return;
    }
  }
}
BENCHMARK_CAPTURE(BM_Index, ours, false)->UseManualTime()->Iterations(5)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Index, baseline, true)->UseManualTime()->Iterations(5)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int status = 0;
  try {
    benchmark::RunSpecifiedBenchmarks();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "index_build_bench: %s\n", e.what());
    status = 1;
  }
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(TheSetup().folder, ec);
  return status;
}
