// The search files of a disc, built from its proclamation pages: the full-text index
// "09_data\qz.od" (index word -> number list), the title index "09_data\qzt.od" (number ->
// title) and the stop-word set "09_data\qzs.od".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <string>
#include <unordered_map>
#include <vector>

#include "html_text.h"

struct SearchFiles {
  std::map<std::u16string, std::u16string> words;   // number lists: ascending, blank-separated
  std::map<std::u16string, std::u16string> titles;  // pages without a title have no entry
  std::set<std::u16string> stop_words;
  size_t page_count = 0;
};

// Collects the words of the pages and makes the search files from them.
class SearchIndexBuilder {
 public:
  // The builder's work (reading pages, joining and sorting the words) runs on `threads`
  // threads.
  explicit SearchIndexBuilder(unsigned threads = 1);

  // Adds a page under its proclamation number. Pages may come in any order; a number given
  // twice throws std::invalid_argument.
  void AddPage(const std::u16string& number, const PageText& page);
  // Adds pages as AddPage one by one would, the page of numbers[i] being read(i): the pages are
  // read and their words taken on the builder's threads at once. progress(done, total) is called
  // after each page, one call at a time, done counting up from 1. When a read throws, no page is
  // added and the error of the first such page in the order of numbers is thrown once the
  // threads have stopped.
  void AddPages(const std::vector<std::u16string>& numbers, const std::function<PageText(size_t)>& read,
                const std::function<void(size_t done, size_t total)>& progress = {});

  size_t PageCount() const { return numbers_.size(); }

  // The search files: every word with the numbers of the pages that contain it, in ascending
  // order of the number texts; the titles; and the stop words, which are the given words
  // (upper-cased, blanks at both ends removed, empty ones dropped) and every word found in more
  // than stop_share of the pages.
  SearchFiles Build(const std::vector<std::u16string>& stop_words, double stop_share) const;

 private:
  struct WordHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view word) const noexcept { return std::hash<std::u16string_view>{}(word); }
  };
  // The page indexes of each word, each page once; in no particular order. The words are spread
  // over shards by their hash, so that tables of several threads are joined shard by shard at
  // once.
  using WordPages = std::unordered_map<std::u16string, std::vector<uint32_t>, WordHash, std::equal_to<>>;
  static constexpr size_t kShards = 64;
  using ShardedWordPages = std::vector<WordPages>;

  uint32_t AddNumber(const std::u16string& number);
  static void AddWords(ShardedWordPages& pages_of_word, const std::vector<std::u16string_view>& words,
                       uint32_t page);

  unsigned threads_;
  std::vector<std::u16string> numbers_;  // by page index
  std::set<std::u16string> known_numbers_;
  ShardedWordPages pages_of_word_;
  std::map<std::u16string, std::u16string> titles_;
};

// A proclamation page of a disc: its number and its native path.
struct ProclamationPage {
  std::u16string number;
  std::filesystem::path path;
};

// The pages "07_HTML\<digit>\<number>.html" of the disc at root, ordered by number. Files in a
// digit folder that are no such page (another name, a number of another folder) are passed to
// skipped, when given. Throws std::runtime_error when the disc has no folder 07_HTML.
std::vector<ProclamationPage> FindProclamationPages(
    const std::filesystem::path& root,
    const std::function<void(const std::filesystem::path&)>& skipped = {});

struct IndexOptions {
  std::vector<std::u16string> stop_words;
  double stop_share = 0.5;
  // Called after each page with the count of pages read and the total.
  std::function<void(size_t done, size_t total)> progress;
  std::function<void(const std::filesystem::path&)> skipped;
};

// Reads every proclamation page of the disc at root and returns its search files. Throws
// std::runtime_error naming the page when a page cannot be read or decoded, and when the disc
// has no pages.
SearchFiles IndexDisc(const std::filesystem::path& root, const IndexOptions& options);

// Writes the three files, and the side indexes of the two maps ("09_data\qz.idx", "09_data\qzt.idx", see
// search/side_index.h), into "09_data" of the disc at root (the folder is created when
// missing). Each file is written under a temporary name and then renamed, so that a failure
// leaves the files of an earlier run intact. Throws std::runtime_error on failure.
void WriteSearchFiles(const std::filesystem::path& root, const SearchFiles& files);

// Reads a stop-word file: UTF-8, one word a line (a byte-order mark at the start is dropped).
// Throws std::runtime_error when it cannot be read.
std::vector<std::u16string> ReadStopWordFile(const std::filesystem::path& path);
