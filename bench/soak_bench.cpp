// A long session in one process: 10,000 random searches (full-text and topic, with their hit
// lists) and 1,000 prints on a demo disc, in ten rounds of 1,000 searches and 100 prints, each
// round ending with the start window's clean-up of the printed copies. Resident memory is read
// after every round; it must not grow after the first, which loads the search data. Growth
// beyond a small allowance for the allocator marks the run as failed.
//
// The demo disc is made with the mastering tool beside this program (../tools/verbaluce-cd), or
// the one that VERBALUCE_CD names. Prints go to /bin/true, never to a printer.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/autorun_process.h"
#include "app/proclamations.h"
#include "base/cd_paths.h"
#include "base/codepage.h"
#include "objstream/containers.h"
#include "search/autorun_data.h"
#include "search/wide_string_map.h"
#include "search/fulltext_search.h"
#include "search/topic_search.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 10;
constexpr int kSearchesPerRound = 1000;
constexpr int kPrintsPerRound = 100;
constexpr double kAllowedGrowthKb = 512;

double ResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
  return 0;
}

fs::path ToolPath() {
  if (const char* tool = std::getenv("VERBALUCE_CD"); tool && *tool) return tool;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "verbaluce-cd";
}

void Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
}

// A disc folder and a private TMPDIR, removed at the end; the disc is the current directory.
class SoakDisc {
 public:
  SoakDisc() {
    std::string pattern = (fs::temp_directory_path() / "verbaluce-soak-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    Run({ToolPath().string(), "demo", (root_ / "disc").string(), "--proclamations", "2000", "--seed", "7"});
    fs::create_directories(root_ / "tmp");
    saved_cwd_ = fs::current_path();
    fs::current_path(root_ / "disc");
    setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");  // the private folder below TMPDIR, not in the user's runtime folder
    setenv("VERBALUCE_SHELL", "/bin/true", 1);
  }
  ~SoakDisc() {
    std::error_code ec;
    fs::current_path(saved_cwd_, ec);
    fs::remove_all(root_, ec);
  }

 private:
  fs::path root_, saved_cwd_;
};

// Query words: pieces of index words (found), stop words (dropped), short and unknown words.
std::vector<std::u16string> QueryWords() {
  std::vector<std::u16string> words;
  const WideStringMap* index = GetFulltextIndex();
  if (!index) throw std::runtime_error("no full-text index");
  for (std::size_t i = 0; i < index->Count(); i += 97) {
    const std::u16string word(index->Key(i));
    words.push_back(word.substr(0, std::max<std::size_t>(3, word.size() / 2)));
  }
  if (const DSet* stop = GetStopWords())
    for (DIterator it = stop->First(); !it.IsEnd(); it.Next()) words.emplace_back(it.CurrentRef().WideStringView());
  for (const char16_t* extra : {u"di", u"amore", u"xyzzy", u"pace,", u"CITT\u00c0", u"a"}) words.emplace_back(extra);
  return words;
}

void BM_SoakSearchesAndPrints(benchmark::State& state) {
  ProcessStart();
  double first_round_kb = 0, last_round_kb = 0, peak_growth_kb = 0;
  std::size_t hits = 0, prints = 0;
  for (auto _ : state) {
    SoakDisc disc;
    ProclamationArchive archive;
    archive.Open(ProclamationArchivePath());
    const std::vector<std::string> entries = archive.EntryNames();
    const std::vector<std::u16string> words = QueryWords();
    std::mt19937 random(42);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const auto ignore = [](const std::u16string&) {};

    for (int round = 0; round < kRounds; ++round) {
      for (int s = 0; s < kSearchesPerRound; ++s) {
        std::u16string query;
        for (std::size_t t = 0, terms = 1 + pick(3); t < terms; ++t) query += (t ? u" " : u"") + words[pick(words.size())];
        if (s % 10 == 9) {
          const TopicSearchResult result = SearchTopicTable(query);
          for (const singleThema* topic : TopicsOfKeys(result.keys))
            if (auto lines = TopicProclamationLines(*topic)) hits += lines->size();
        } else {
          const FulltextSearchResult result = SearchFulltextIndex(query);
          hits += FulltextHitLines(result.hits).size();
        }
      }
      for (int p = 0; p < kPrintsPerRound; ++p) {
        const std::string& number = entries[pick(entries.size())];
        prints += PrintProclamation(&archive, NarrowToWide(number), ignore) ? 1 : 0;
      }
      DeletePrintedCopies();
      malloc_trim(0);
      const double kb = ResidentKb();
      if (round == 0) first_round_kb = kb;
      last_round_kb = kb;
      peak_growth_kb = std::max(peak_growth_kb, kb - first_round_kb);
    }
  }
  FreeSearchData();
  state.counters["rss_first_round_kb"] = first_round_kb;
  state.counters["rss_last_round_kb"] = last_round_kb;
  state.counters["rss_peak_growth_kb"] = peak_growth_kb;
  state.counters["hit_lines"] = double(hits);
  state.counters["prints"] = double(prints);
  if (peak_growth_kb > kAllowedGrowthKb)
    state.SkipWithError(("resident memory grew by " + std::to_string(int(peak_growth_kb)) +
                         " kB after the first round").c_str());
}
BENCHMARK(BM_SoakSearchesAndPrints)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
