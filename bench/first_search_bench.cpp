// The first search as a whole process: a fresh `verbaluce-cd search` on the demo disc of 9,000
// proclamations against a fresh sqlite_search_peer, a small program on libsqlite3 that answers
// the same AND-of-substrings query over an FTS5 trigram index of the same words and number
// lists. Both print the same hit lines, which is checked before anything is timed.
//
// Queries: a rare word, two common words, three words and three 3-letter terms, picked from the
// index by fixed rules. Each iteration runs both programs one after the other (files in the
// page cache, processes new, with a runtime folder of their own as in a desktop session); the
// time is the wall time from start to exit, the memory the peak resident size of the process.
//
//   build/bench/first_search_bench [--benchmark_filter=...]
//   VERBALUCE_BENCH_DISC=DIR   a disc folder made by `verbaluce-cd demo` (default: one is made,
//                              9,000 proclamations, into a temporary folder)
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/autorun_process.h"
#include "base/autorun_resource.h"
#include "base/codepage.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "search/qztools_unicode.h"

#include "object_files.h"
#include "process_run_posix.h"

namespace fs = std::filesystem;

namespace {

struct Query {
  std::string name;
  std::vector<std::string> terms;  // UTF-8, upper case, no stop words
};

struct Setup {
  fs::path folder;  // temporary: the peer's database, the outputs, a made disc
  fs::path disc;
  fs::path database;
  std::uintmax_t index_bytes = 0;
  std::vector<Query> queries;
  std::map<std::string, std::size_t> hits;
};

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string("sqlite: ") + what + ": " + sqlite3_errmsg(db));
}

// The peer's database: the words in an FTS5 table (trigram tokenizer, case-sensitive like the
// search) with their rowids, the postings (word, number), the titles and the text of a number
// without a title.
void BuildDatabase(const DMap& index, const DMap& titles, const fs::path& file) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(file.c_str(), &db), db, "open");
  Check(sqlite3_exec(db,
                     "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                     "CREATE VIRTUAL TABLE words USING fts5(word, tokenize = 'trigram case_sensitive 1');"
                     "CREATE TABLE postings(word INTEGER, number TEXT, PRIMARY KEY(word, number)) WITHOUT ROWID;"
                     "CREATE TABLE titles(number TEXT PRIMARY KEY, title TEXT) WITHOUT ROWID;"
                     "CREATE TABLE texts(name TEXT PRIMARY KEY, text TEXT) WITHOUT ROWID;"
                     "BEGIN;",
                     nullptr, nullptr, nullptr),
        db, "schema");
  sqlite3_stmt *word = nullptr, *posting = nullptr, *title = nullptr, *text = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO words(rowid, word) VALUES(?, ?)", -1, &word, nullptr), db, "prepare");
  Check(sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO postings VALUES(?, ?)", -1, &posting, nullptr), db, "prepare");
  Check(sqlite3_prepare_v2(db, "INSERT INTO titles VALUES(?, ?)", -1, &title, nullptr), db, "prepare");
  Check(sqlite3_prepare_v2(db, "INSERT INTO texts VALUES('sNotYetTranslated', ?)", -1, &text, nullptr), db, "prepare");
  sqlite3_int64 row = 0;
  for (DIterator it = index.First(); !it.IsEnd(); it.Next()) {
    it.UseKey();
    const std::string w = WideToUtf8(it.CurrentRef().WideStringView());
    it.UseValue();
    ++row;
    sqlite3_bind_int64(word, 1, row);
    sqlite3_bind_text(word, 2, w.c_str(), -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(word), db, "insert word");
    sqlite3_reset(word);
    ForEachNumber(it.CurrentRef().WideStringView(), [&](std::u16string_view n) {
      const std::string number = WideToUtf8(n);
      sqlite3_bind_int64(posting, 1, row);
      sqlite3_bind_text(posting, 2, number.c_str(), -1, SQLITE_TRANSIENT);
      Check(sqlite3_step(posting), db, "insert posting");
      sqlite3_reset(posting);
    });
  }
  for (DIterator it = titles.First(); !it.IsEnd(); it.Next()) {
    it.UseKey();
    const std::string number = WideToUtf8(it.CurrentRef().WideStringView());
    it.UseValue();
    const std::string t = WideToUtf8(it.CurrentRef().WideStringView());
    sqlite3_bind_text(title, 1, number.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(title, 2, t.c_str(), -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(title), db, "insert title");
    sqlite3_reset(title);
  }
  const std::string missing = WideToUtf8(sNotYetTranslated);
  sqlite3_bind_text(text, 1, missing.c_str(), -1, SQLITE_TRANSIENT);
  Check(sqlite3_step(text), db, "insert text");
  for (sqlite3_stmt* s : {word, posting, title, text}) sqlite3_finalize(s);
  Check(sqlite3_exec(db, "COMMIT; INSERT INTO words(words) VALUES('optimize'); VACUUM;", nullptr, nullptr, nullptr),
        db, "commit");
  sqlite3_close(db);
}

// The queries, by fixed rules over the index: words of letters only (no stop word), chosen by
// the length of their number lists, in proportion to the pages of the disc (as at 9,000 pages).
std::vector<Query> PickQueries(const DMap& index, const DSet& stop, double scale) {
  struct Word {
    std::u16string text;
    std::size_t numbers;
  };
  std::vector<Word> words;
  for (DIterator it = index.First(); !it.IsEnd(); it.Next()) {
    it.UseKey();
    std::u16string w(it.CurrentRef().WideStringView());
    it.UseValue();
    if (stop.Contains(Atom::WideString(w))) continue;
    if (!std::all_of(w.begin(), w.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; })) continue;
    std::size_t n = 0;
    ForEachNumber(it.CurrentRef().WideStringView(), [&](std::u16string_view) { ++n; });
    words.push_back({std::move(w), n});
  }
  // Words with lists in [low, high], of at least `length` letters, every `step`-th of them.
  auto take = [&](double low, double high, std::size_t length, std::size_t count) {
    std::vector<std::string> picked;
    std::vector<const Word*> fit;
    for (const Word& w : words)
      if (w.numbers >= low * scale && w.numbers <= high * scale && w.text.size() >= length) fit.push_back(&w);
    for (std::size_t i = 0; i < count && !fit.empty(); ++i)
      picked.push_back(WideToUtf8(fit[(i * 7919 + fit.size() / 2) % fit.size()]->text));
    return picked;
  };
  std::vector<Query> queries;
  queries.push_back({"rare word", take(30, 45, 8, 1)});
  queries.push_back({"two common words", take(1500, 2500, 6, 2)});
  queries.push_back({"three words", take(800, 1200, 6, 3)});
  // 3-letter terms: the starts of the most frequent words.
  std::vector<const Word*> frequent;
  for (const Word& w : words)
    if (w.text.size() >= 5) frequent.push_back(&w);
  std::sort(frequent.begin(), frequent.end(), [](const Word* a, const Word* b) { return a->numbers > b->numbers; });
  std::vector<std::string> starts;
  for (const Word* w : frequent) {
    const std::u16string start = w->text.substr(0, 3);
    if (stop.Contains(Atom::WideString(start))) continue;
    const std::string s = WideToUtf8(start);
    if (std::find(starts.begin(), starts.end(), s) == starts.end()) starts.push_back(s);
    if (starts.size() == 3) break;
  }
  queries.push_back({"three 3-letter terms", starts});
  return queries;
}

std::vector<std::string> OursArgv(const Setup& s, const Query& q) {
  std::vector<std::string> argv = {VERBALUCE_CD_PROGRAM, "search", s.disc.string()};
  argv.insert(argv.end(), q.terms.begin(), q.terms.end());
  return argv;
}

std::vector<std::string> PeerArgv(const Setup& s, const Query& q) {
  std::vector<std::string> argv = {SQLITE_SEARCH_PEER_PROGRAM, s.database.string()};
  argv.insert(argv.end(), q.terms.begin(), q.terms.end());
  return argv;
}

// The temporary folder once made, removed at the end even when the setup failed.
fs::path made_folder;

Setup& TheSetup() {
  static Setup setup = [] {
    Setup s;
    std::string pattern = (fs::temp_directory_path() / "first-search-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    s.folder = made_folder = pattern;
    // Both programs run as in a desktop session, with a runtime folder of their own: the debug
    // log's client looks for viewers there, and what other runs left in /tmp stays out of the
    // figures.
    const fs::path runtime = s.folder / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (const char* disc = std::getenv("VERBALUCE_BENCH_DISC")) {
      s.disc = disc;
    } else {
      s.disc = s.folder / "disc";
      std::fprintf(stderr, "making the demo disc of 9,000 proclamations ...\n");
      if (RunProcess({VERBALUCE_CD_PROGRAM, "demo", s.disc.string(), "--proclamations", "9000"}, s.folder / "demo.txt")
              .status != 0)
        throw std::runtime_error("verbaluce-cd demo failed");
    }
    const fs::path data = s.disc / "09_data";
    s.index_bytes = fs::file_size(data / "qz.od");
    s.database = s.folder / "peer.db";
    // The database and the queries are made in a child process: the memory that reading the
    // index takes would otherwise count in the peak of every program started from here (its
    // peak is that of the process it was started from until it runs).
    std::fprintf(stderr, "building the peer's FTS5 trigram database ...\n");
    const fs::path queries = s.folder / "queries.txt";
    const pid_t child = fork();
    if (child == 0) {
      try {
        const auto index = ReadContainer<DMap>(data / "qz.od");
        const auto titles = ReadContainer<DMap>(data / "qzt.od");
        const auto stop = ReadContainer<DSet>(data / "qzs.od");
        BuildDatabase(*index, *titles, s.database);
        std::ofstream out(queries, std::ios::binary);
        for (const Query& q : PickQueries(*index, *stop, static_cast<double>(titles->Count()) / 9000.0)) {
          out << q.name;
          for (const std::string& t : q.terms) out << '\t' << t;
          out << '\n';
        }
        out.close();
        _exit(out ? 0 : 1);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "first_search_bench: %s\n", e.what());
        _exit(1);
      }
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      throw std::runtime_error("the peer's database could not be made");
    std::ifstream in(queries, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      Query q;
      std::size_t start = 0;
      for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        if (q.name.empty()) q.name = line.substr(start, tab - start);
        else q.terms.push_back(line.substr(start, tab - start));
      }
      q.terms.push_back(line.substr(start));
      s.queries.push_back(std::move(q));
    }
    // Every search file of the disc in the page cache, which is what is measured: the side index
    // of the titles, for one, is read only from there.
    // Read in pieces: memory this process holds would count in the peaks of the programs it starts.
    for (const auto& entry : fs::directory_iterator(data)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      for (char piece[1 << 16]; in.read(piece, sizeof piece) || in.gcount() > 0;) {
      }
    }
    // The same hits, or nothing is worth timing.
    for (const Query& q : s.queries) {
      const ProcessRun ours = RunProcess(OursArgv(s, q), s.folder / "ours.txt");
      const ProcessRun peer = RunProcess(PeerArgv(s, q), s.folder / "peer.txt");
      const std::string a = ReadText(s.folder / "ours.txt"), b = ReadText(s.folder / "peer.txt");
      // Both find nothing (on a disc made of several demo discs, words of two of them may meet on
      // no page), or both print the same hits.
      const bool none = ours.status == 1 && peer.status == 1 && b.empty();
      if (!none && (ours.status != 0 || peer.status != 0 || a != b)) {
        std::string terms;
        for (const std::string& t : q.terms) terms += " " + t;
        throw std::runtime_error("the programs disagree on the query " + q.name + ":" + terms);
      }
      s.hits[q.name] = static_cast<std::size_t>(std::count(a.begin(), a.end(), '\n'));
    }
    return s;
  }();
  return setup;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Figures {
  std::string terms;
  std::size_t hits = 0;
  double ours_ms = 0, peer_ms = 0, ours_best_ms = 0, peer_best_ms = 0;
  double peak_mib = 0, peak_per_index = 0;
};
std::map<std::string, Figures> figures;  // by query, for the closing table

void BM_FirstSearch(benchmark::State& state, std::size_t query) {
  Setup& s = TheSetup();
  const Query& q = s.queries.at(query);
  std::vector<double> ours, peer;
  long peak = 0;
  for (auto _ : state) {
    const ProcessRun a = RunProcess(OursArgv(s, q), s.folder / "ours.txt");
    const ProcessRun b = RunProcess(PeerArgv(s, q), s.folder / "peer.txt");
    ours.push_back(a.seconds);
    peer.push_back(b.seconds);
    peak = std::max(peak, a.peak_kib);
    state.SetIterationTime(a.seconds);
  }
  Figures& f = figures[q.name];
  for (const std::string& t : q.terms) f.terms += (f.terms.empty() ? "" : " ") + t;
  f.hits = s.hits.at(q.name);
  f.ours_ms = Median(ours) * 1e3;
  f.peer_ms = Median(peer) * 1e3;
  f.ours_best_ms = *std::min_element(ours.begin(), ours.end()) * 1e3;
  f.peer_best_ms = *std::min_element(peer.begin(), peer.end()) * 1e3;
  f.peak_mib = static_cast<double>(peak) / 1024.0;
  f.peak_per_index = static_cast<double>(peak) * 1024.0 / static_cast<double>(s.index_bytes);
  state.counters["hits"] = static_cast<double>(f.hits);
  state.counters["sqlite_ms"] = f.peer_ms;
  state.counters["ratio"] = f.ours_ms / f.peer_ms;
  state.counters["peak_MiB"] = f.peak_mib;
  state.counters["peak_per_index"] = f.peak_per_index;
  state.SetLabel(f.terms);
}

void PrintTable() {
  if (figures.empty()) return;
  std::printf("\n%-22s %-36s %6s %18s %18s %7s %9s\n", "query", "terms", "hits", "ours ms med(best)",
              "sqlite ms med(best)", "ratio", "peak/idx");
  std::vector<double> ratios;
  for (const auto& [name, f] : figures) {
    const double ratio = f.ours_ms / f.peer_ms;
    ratios.push_back(ratio);
    std::printf("%-22s %-36s %6zu %9.1f (%5.1f) %9.1f (%5.1f) %7.2f %9.2f\n", name.c_str(), f.terms.c_str(), f.hits,
                f.ours_ms, f.ours_best_ms, f.peer_ms, f.peer_best_ms, ratio, f.peak_per_index);
  }
  std::printf("median ratio %.2f, worst %.2f (index file %.1f MB)\n", Median(ratios),
              *std::max_element(ratios.begin(), ratios.end()), static_cast<double>(TheSetup().index_bytes) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ProcessStart();
  int status = 0;
  try {
    const Setup& s = TheSetup();
    for (std::size_t i = 0; i < s.queries.size(); ++i)
      benchmark::RegisterBenchmark(("BM_FirstSearch/" + s.queries[i].name).c_str(), BM_FirstSearch, i)
          ->UseManualTime()
          ->Iterations(15)
          ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    PrintTable();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "first_search_bench: %s\n", e.what());
    status = 1;
  }
  ProcessEnd();
  benchmark::Shutdown();
  std::error_code ec;
  if (!made_folder.empty()) fs::remove_all(made_folder, ec);
  return status;
}
