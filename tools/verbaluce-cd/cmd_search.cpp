// verbaluce-cd search [--topics] DISC WORDS...: the start program's full-text (or topic) search
// on a disc folder, without a window. The words, joined by blanks, are the search field's text.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/codepage.h"
#include "base/message_box.h"
#include "base/native_file.h"
#include "commands.h"
#include "output_text.h"
#include "search/autorun_data.h"
#include "search/fulltext_search.h"
#include "search/topic_search.h"

namespace fs = std::filesystem;

namespace {

// The data files are read relative to the current directory, as the start program reads them
// from the disc root; the previous directory comes back when the command ends.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
  ~CurrentDirectory() {
    std::error_code ec;
    fs::current_path(previous_, ec);
  }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  fs::path previous_;
};

// The message box of an unreadable data file is replaced by the one error line of the tool.
class QuietMessageBox {
 public:
  QuietMessageBox() {
    SetMessageBoxHandler([](std::u16string_view, std::u16string_view) {});
  }
  ~QuietMessageBox() { SetMessageBoxHandler(nullptr); }
  QuietMessageBox(const QuietMessageBox&) = delete;
  QuietMessageBox& operator=(const QuietMessageBox&) = delete;
};

// A program text as output lines: UTF-8, its line breaks (LF CR) written as LF, any other control
// character escaped.
void PrintText(std::u16string_view text) {
  std::string out = WideToUtf8(text);
  std::string::size_type pos = 0;
  while ((pos = out.find("\n\r", pos)) != std::string::npos) out.erase(pos + 1, 1), ++pos;
  PrintLines(out);
}

// A hit line or a title: one line whatever it holds.
void PrintLine(std::u16string_view text) { std::printf("%s\n", PrintableLine(WideToUtf8(text)).c_str()); }

int Notice(std::u16string_view text) {
  PrintText(text);
  return 1;
}

// A data file that could not be read (or holds no object) ended the search.
int DataError(bool topics) {
  std::string reason = LastSearchDataError();
  if (reason.empty()) {
    // A file that holds no object: say which one.
    std::string_view file = kTitleIndexFile;
    if (!GetStopWords())
      file = kStopWordsFile;
    else if (!topics && !GetFulltextIndex())
      file = kFulltextIndexFile;
    reason = NarrowToUtf8(file) + ": the file holds no object";
  }
  PrintError("search", reason);
  return 2;
}

// An error raised while the search used a data file that loaded (a word, number list or title of
// another kind, a topic table that cannot be read): it names the file.
int UseError(std::string_view file, const std::exception& error) {
  PrintFileError("search", NarrowToUtf8(file), error.what());
  return 2;
}

int Usage(const char* problem) {
  std::fprintf(stderr, "verbaluce-cd search: %s; usage: verbaluce-cd search [--topics] DISC WORDS...\n", problem);
  return 2;
}

}  // namespace

int CmdSearch(const Arguments& args) {
  std::size_t next = 0;
  const bool topics = next < args.size() && args[next] == "--topics";
  if (topics) ++next;
  if (args.size() < next + 2) return Usage("a disc folder and at least one word are needed");
  const fs::path disc = PathFromUtf8(args[next++]);
  std::error_code ec;
  if (!fs::is_directory(disc, ec)) {
    PrintError("search", PathToUtf8(disc) + " is not a folder");
    return 2;
  }
  std::string words = args[next++];
  for (; next < args.size(); ++next) words += " " + args[next];
  const std::u16string field_text = Utf8ToWide(words);

  const CurrentDirectory in_disc(disc);
  const QuietMessageBox quiet;
  if (topics) {
    try {
      const TopicSearchResult result = SearchTopicTable(field_text);
      if (result.outcome == SearchOutcome::DataError) return DataError(true);
      if (result.outcome != SearchOutcome::Hits) return Notice(SearchOutcomeNotice(result.outcome));
      for (const singleThema* topic : TopicsOfKeys(result.keys)) PrintLine(topic->Title);
    } catch (const std::exception& e) {
      return UseError(kTopicTableFile, e);
    }
    return 0;
  }
  std::string_view file_in_use = kFulltextIndexFile;
  try {
    const FulltextSearchResult result = RunFulltextSearch(field_text);
    if (result.outcome == SearchOutcome::DataError) return DataError(false);
    if (result.outcome != SearchOutcome::Hits) return Notice(SearchOutcomeNotice(result.outcome));
    file_in_use = kTitleIndexFile;
    const std::vector<std::u16string> lines = FulltextHitLines(result.hits);
    // A title index that holds no object leaves the hit list empty, as the result window would
    // show it: the disc is not usable.
    if (lines.empty()) return DataError(false);
    for (const std::u16string& line : lines) PrintLine(line);
  } catch (const std::exception& e) {
    return UseError(file_in_use, e);
  }
  return 0;
}
