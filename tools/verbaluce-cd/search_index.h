// The search files of a disc, built from its proclamation pages: the full-text index
// "09_data\qz.od" (index word -> number list), the title index "09_data\qzt.od" (number ->
// title) and the stop-word set "09_data\qzs.od".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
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

// Collects the words of the pages one by one and makes the search files from them.
class SearchIndexBuilder {
 public:
  // Adds a page under its proclamation number. Pages may come in any order; a number given
  // twice throws std::invalid_argument.
  void AddPage(const std::u16string& number, const PageText& page);

  size_t PageCount() const { return numbers_.size(); }

  // The search files: every word with the numbers of the pages that contain it, in ascending
  // order of the number texts; the titles; and the stop words, which are the given words
  // (upper-cased, blanks at both ends removed, empty ones dropped) and every word found in more
  // than stop_share of the pages.
  SearchFiles Build(const std::vector<std::u16string>& stop_words, double stop_share) const;

 private:
  std::vector<std::u16string> numbers_;  // by page index
  std::set<std::u16string> known_numbers_;
  std::unordered_map<std::u16string, std::vector<uint32_t>> pages_of_word_;  // page indexes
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

// Writes the three files into "09_data" of the disc at root (the folder is created when
// missing). Each file is written under a temporary name and then renamed, so that a failure
// leaves the files of an earlier run intact. Throws std::runtime_error on failure.
void WriteSearchFiles(const std::filesystem::path& root, const SearchFiles& files);

// Reads a stop-word file: UTF-8, one word a line (a byte-order mark at the start is dropped).
// Throws std::runtime_error when it cannot be read.
std::vector<std::u16string> ReadStopWordFile(const std::filesystem::path& path);
