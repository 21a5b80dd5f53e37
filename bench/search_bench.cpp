// The full-text search on an index of realistic size (9,000 proclamations, 120,000 words,
// about 3,000,000 numbers, some 35 MB on disc): the first search of a run (loading the three
// data files, searching, building the hit lines) and warm searches of one, two and three
// terms; beside them the same AND-of-substrings query answered by SQLite FTS5 with the trigram
// tokenizer over the same words and number lists.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/autorun_process.h"
#include "base/codepage.h"
#include "corpus/corpus_generator.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "search/autorun_data.h"
#include "search/fulltext_search.h"
#include "search/qztools_unicode.h"

#if __has_include(<sqlite3.h>)
#include <sqlite3.h>
#define SEARCH_BENCH_SQLITE 1
#endif

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kProclamations = 9000;
constexpr std::size_t kWords = 120000;
constexpr std::size_t kNumbers = 3000000;

struct Disc {
  fs::path root;
  corpus::FulltextEntries entries;
  std::vector<std::u16string> titles_numbers;
  std::vector<std::u16string> queries;        // one, two and three terms
  std::vector<std::u16string> broad_queries;  // the same with three-letter terms
  std::uintmax_t index_bytes = 0;
};

// The query terms: beginnings of frequent words, each found as a substring in several index
// words, so that every term walks real number lists; `length` units long.
std::vector<std::u16string> PickTerms(const corpus::FulltextEntries& entries, std::size_t length) {
  std::vector<std::pair<std::size_t, std::size_t>> by_length;  // (list length, entry)
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].first.size() >= 7) by_length.emplace_back(entries[i].second.size(), i);
  std::sort(by_length.begin(), by_length.end());
  std::vector<std::u16string> terms;
  for (double rank : {0.999, 0.998, 0.997}) {
    const auto& word = entries[by_length[static_cast<std::size_t>(rank * by_length.size())].second].first;
    terms.push_back(word.substr(0, length));
  }
  return terms;
}

fs::path made_root;  // the disc folder, removed at the end

Disc& TheDisc() {
  static Disc disc = [] {
    Disc d;
    std::string pattern = (fs::temp_directory_path() / "search-bench-XXXXXX").string();
    d.root = mkdtemp(pattern.data());
    made_root = d.root;
    fs::create_directories(d.root / "09_data");
    d.entries = corpus::GenerateFulltextIndex(kWords, kNumbers, kProclamations, 1);
    WriteObjectFile(d.root / "09_data" / "qz.od", corpus::FulltextIndexMap(d.entries).get());
    d.index_bytes = fs::file_size(d.root / "09_data" / "qz.od");

    DMap titles;
    for (const auto& [word, list] : d.entries)
      ForEachNumber(list, [&](std::u16string_view n) {
        if (titles.Find(Atom::WideString(n)).IsEnd())
          titles.Put(Atom::WideString(n), Atom::WideString(u"Titolo della Comunicazione " + std::u16string(n)));
      });
    WriteObjectFile(d.root / "09_data" / "qzt.od", &titles);
    DSet stop;
    for (std::u16string_view w : {u"CHE", u"PER", u"DELLA", u"NON", u"UNA"}) stop.Insert(Atom::WideString(w));
    WriteObjectFile(d.root / "09_data" / "qzs.od", &stop);

    for (auto [length, queries] : {std::pair{5, &d.queries}, std::pair{3, &d.broad_queries}}) {
      const auto terms = PickTerms(d.entries, static_cast<std::size_t>(length));
      *queries = {terms[0], terms[0] + u" " + terms[1], terms[0] + u" " + terms[1] + u" " + terms[2]};
    }
    fs::current_path(d.root);
    return d;
  }();
  return disc;
}

std::size_t RunSearch(const std::u16string& query) {
  const FulltextSearchResult result = SearchFulltextIndex(query);
  return FulltextHitLines(result.hits).size();
}

void BM_FirstSearch(benchmark::State& state) {
  Disc& disc = TheDisc();
  std::size_t hits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FreeSearchData();  // freeing the previous run's data is no part of a first search
    state.ResumeTiming();
    hits = RunSearch(disc.queries[2]);
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["index_MB"] = static_cast<double>(disc.index_bytes) / 1e6;
}
BENCHMARK(BM_FirstSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

// The query of range(0) terms; with range(1) set, the three-letter terms.
const std::u16string& QueryOf(const benchmark::State& state) {
  const Disc& disc = TheDisc();
  return (state.range(1) ? disc.broad_queries : disc.queries)[static_cast<std::size_t>(state.range(0) - 1)];
}

void BM_WarmSearch(benchmark::State& state) {
  const std::u16string& query = QueryOf(state);
  RunSearch(query);  // loads the data sets
  std::size_t hits = 0;
  for (auto _ : state) hits = RunSearch(query);
  state.counters["hits"] = static_cast<double>(hits);
  state.SetLabel(WideToUtf8(query));
}
BENCHMARK(BM_WarmSearch)->ArgsProduct({{1, 2, 3}, {0, 1}})->ArgNames({"terms", "broad"})->Unit(benchmark::kMillisecond);

#ifdef SEARCH_BENCH_SQLITE

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

// The same data in SQLite: an FTS5 table of the words (trigram tokenizer, case-sensitive like
// the search) and the postings (word, number), with the titles beside them.
sqlite3* TheDatabase() {
  static sqlite3* db = [] {
    Disc& disc = TheDisc();
    sqlite3* d = nullptr;
    Check(sqlite3_open(":memory:", &d), d);
    Check(sqlite3_exec(d,
                       "CREATE VIRTUAL TABLE words USING fts5(word, tokenize = 'trigram case_sensitive 1');"
                       "CREATE TABLE postings(word INTEGER, number TEXT, PRIMARY KEY(word, number)) WITHOUT ROWID;"
                       "CREATE TABLE titles(number TEXT PRIMARY KEY, title TEXT) WITHOUT ROWID;"
                       "BEGIN;",
                       nullptr, nullptr, nullptr),
          d);
    sqlite3_stmt* word = nullptr;
    sqlite3_stmt* posting = nullptr;
    sqlite3_stmt* title = nullptr;
    Check(sqlite3_prepare_v2(d, "INSERT INTO words(rowid, word) VALUES(?, ?)", -1, &word, nullptr), d);
    Check(sqlite3_prepare_v2(d, "INSERT OR IGNORE INTO postings VALUES(?, ?)", -1, &posting, nullptr), d);
    Check(sqlite3_prepare_v2(d, "INSERT OR IGNORE INTO titles VALUES(?, ?)", -1, &title, nullptr), d);
    for (std::size_t i = 0; i < disc.entries.size(); ++i) {
      const auto& [w, list] = disc.entries[i];
      sqlite3_bind_int64(word, 1, static_cast<sqlite3_int64>(i + 1));
      sqlite3_bind_text16(word, 2, w.data(), static_cast<int>(w.size() * 2), SQLITE_TRANSIENT);
      Check(sqlite3_step(word), d);
      sqlite3_reset(word);
      ForEachNumber(list, [&](std::u16string_view n) {
        sqlite3_bind_int64(posting, 1, static_cast<sqlite3_int64>(i + 1));
        sqlite3_bind_text16(posting, 2, n.data(), static_cast<int>(n.size() * 2), SQLITE_TRANSIENT);
        Check(sqlite3_step(posting), d);
        sqlite3_reset(posting);
        const std::u16string t = u"Titolo della Comunicazione " + std::u16string(n);
        sqlite3_bind_text16(title, 1, n.data(), static_cast<int>(n.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(title, 2, t.data(), static_cast<int>(t.size() * 2), SQLITE_TRANSIENT);
        Check(sqlite3_step(title), d);
        sqlite3_reset(title);
      });
    }
    sqlite3_finalize(word);
    sqlite3_finalize(posting);
    sqlite3_finalize(title);
    Check(sqlite3_exec(d, "COMMIT;", nullptr, nullptr, nullptr), d);
    return d;
  }();
  return db;
}

// One term's numbers: the postings of every word that holds the term.
std::string TermSelect(int parameter) {
  return "SELECT DISTINCT number FROM postings WHERE word IN (SELECT rowid FROM words WHERE words MATCH ?" +
         std::to_string(parameter) + ")";
}

void BM_SqliteFts5Trigram(benchmark::State& state) {
  sqlite3* db = TheDatabase();
  const std::size_t terms = static_cast<std::size_t>(state.range(0));
  std::string sql = TermSelect(1);
  for (std::size_t i = 2; i <= terms; ++i) sql += " INTERSECT " + TermSelect(static_cast<int>(i));
  sql = "SELECT h.number, t.title FROM (" + sql + ") h LEFT JOIN titles t ON t.number = h.number ORDER BY h.number";
  sqlite3_stmt* query = nullptr;
  Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr), db);
  const std::u16string& text = QueryOf(state);
  std::vector<std::string> phrases;  // each term as an FTS5 phrase: a substring match
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find(u' ', start), text.size());
    phrases.push_back("\"" + WideToUtf8(text.substr(start, end - start)) + "\"");
    start = end + 1;
  }
  std::size_t hits = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < terms; ++i)
      sqlite3_bind_text(query, static_cast<int>(i + 1), phrases[i].c_str(), -1, SQLITE_STATIC);
    hits = 0;
    std::vector<std::u16string> lines;
    while (sqlite3_step(query) == SQLITE_ROW) {
      const auto* n = static_cast<const char16_t*>(sqlite3_column_text16(query, 0));
      const auto* t = static_cast<const char16_t*>(sqlite3_column_text16(query, 1));
      lines.push_back(std::u16string(n) + u" " + (t ? std::u16string(t) : std::u16string()));
      ++hits;
    }
    sqlite3_reset(query);
    benchmark::DoNotOptimize(lines.data());
  }
  sqlite3_finalize(query);
  state.counters["hits"] = static_cast<double>(hits);
  state.SetLabel(WideToUtf8(text));
}
BENCHMARK(BM_SqliteFts5Trigram)->ArgsProduct({{1, 2, 3}, {0, 1}})->ArgNames({"terms", "broad"})->Unit(benchmark::kMillisecond);

#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ProcessStart();
  benchmark::RunSpecifiedBenchmarks();
  ProcessEnd();
  benchmark::Shutdown();
  std::error_code ec;
  fs::current_path(fs::temp_directory_path(), ec);
  if (!made_root.empty()) fs::remove_all(made_root, ec);
  return 0;
}
