// verbaluce-cd index DISC [--stop-words FILE] [--stop-share SHARE]: builds the search files of a
// disc from its proclamation pages.
#include <charconv>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "base/codepage.h"
#include "commands.h"
#include "index_words.h"
#include "search_index.h"

namespace fs = std::filesystem;

namespace {

// Returns the status 2 of bad usage, so that CmdIndex can report a problem and leave in one return
// statement.
int IndexUsage(const std::string& problem) {
  std::fprintf(stderr, "verbaluce-cd index: %s\nusage: verbaluce-cd index DISC [--stop-words FILE] [--stop-share SHARE]\n",
               problem.c_str());
  return 2;
}

// Accepts a share only if the number takes up the whole text: in "0.5x" the parse stops before the
// "x", so end is not the end of the text and the result is empty. An empty text fails as well.
std::optional<double> ParseShare(const std::string& text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The range test is negated as a whole because from_chars also reads "nan": every comparison
  // with NaN is false, so this form refuses it, while value <= 0.0 || value > 1.0 would let it
  // through.
  if (!(value > 0.0 && value <= 1.0)) return std::nullopt;
  return value;
}

}  // namespace

int CmdIndex(const Arguments& args) {
  std::string disc;
  std::optional<std::string> stop_file;
  IndexOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--stop-words" || a == "--stop-share") {
      if (i + 1 >= args.size()) return IndexUsage(a + " needs a value");
      // Steps over the value, so that the next round does not take it for the disc folder.
      const std::string& value = args[++i];
      if (a == "--stop-words") {
        stop_file = value;
      } else {
        const auto share = ParseShare(value);
        if (!share) return IndexUsage("--stop-share must be a number above 0 and at most 1, not \"" + value + "\"");
        options.stop_share = *share;
      }
    } else if (a.rfind("--", 0) == 0) {
      return IndexUsage("unknown option " + a);
    } else if (disc.empty()) {
      disc = a;
    } else {
      return IndexUsage("one disc folder only");
    }
  }
  if (disc.empty()) return IndexUsage("no disc folder given");
  std::error_code ec;
  if (!fs::is_directory(disc, ec)) {
    std::fprintf(stderr, "verbaluce-cd index: %s: not a folder\n", disc.c_str());
    return 2;
  }
  if (stop_file) options.stop_words = ReadStopWordFile(*stop_file);
  options.skipped = [](const fs::path& path) {
    std::fprintf(stderr, "verbaluce-cd index: skipped %s (not a proclamation page)\n", path.c_str());
  };
  options.progress = [](size_t done, size_t total) {
    // Long runs only: a line at every tenth of the pages.
    if (total < 1000) return;
    // Integer division gives the tenth reached, and a line appears when it changes. With 2500
    // pages, 249 * 10 / 2500 is 0 and 250 * 10 / 2500 is 1, so page 250 prints the first line.
    // done counts from 1, since done - 1 is unsigned.
    if (done * 10 / total != (done - 1) * 10 / total || done == total)
      std::fprintf(stderr, "index: %zu of %zu pages read\n", done, total);
  };
  const SearchFiles files = IndexDisc(disc, options);
  WriteSearchFiles(disc, files);
  std::printf("indexed %zu pages: %zu words, %zu titles, %zu stop words\n",
              files.page_count, files.words.size(), files.titles.size(),
              files.stop_words.size());
  std::printf("wrote %s\n", (fs::path(disc) / "09_data" / "qz.od, qzt.od and qzs.od").c_str());
  // The stop words that the share added to those of the file, which a query now cannot search for.
  std::set<std::u16string> given;
  // Trimmed and in upper case, as the words are compared below; a word that the file gives in
  // lower case is then not reported as added by the share.
  for (const std::u16string& word : options.stop_words) given.insert(UpperCase(TrimWide(word)));
  std::string added;
  for (const std::u16string& word : files.stop_words)
    if (!given.contains(word)) added += " " + WideToUtf8(word);
  std::printf("stop words added for being on more than %g%% of the pages:%s\n", options.stop_share * 100,
              added.empty() ? " none" : added.c_str());
  return 0;
}
