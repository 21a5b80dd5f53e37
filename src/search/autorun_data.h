// The search data of the disc: the full-text index, the title index, the stop-word set and the
// topic table, each loaded by its first user and kept until the process ends; and the splitting
// of a query into search terms.
//
// Paths are relative to the current directory, the disc root. Everything here runs on the main
// thread; the data sets are process-wide, returned as the same object on every call and never
// freed by callers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "objstream/atom.h"

class DArray;
class DMap;
class DSet;
class SideIndex;
class WideStringMap;

inline constexpr std::string_view kFulltextIndexFile = "09_data\\qz.od";
inline constexpr std::string_view kTitleIndexFile = "09_data\\qzt.od";
inline constexpr std::string_view kStopWordsFile = "09_data\\qzs.od";
inline constexpr std::string_view kTopicTableFile = "07_HTML\\themen.tab";

// Clears the search-data variables at process start: nothing is loaded. Anything loaded before
// is freed.
void ClearSearchData();
// Frees the loaded search data at process end; the topic table with its records.
void FreeSearchData();

// One topic of the topic table, made from one line of its file. The table owns its records.
class singleThema : public TObject {
 public:
  static const TClassInfo classInfo;
  const TClassInfo& ClassInfo() const noexcept override { return classInfo; }

  std::string Key;            // first field, in the code page; orders and identifies the topic
  std::u16string Title;       // second field; searched by the topic search
  std::u16string Description; // third field
  std::string Numbers;        // fourth field, in the code page: the topic's number list
};

// The object stream data sets. On first use (and, while none is loaded, on every use) the file
// is read; a file that cannot be read, holds a damaged stream or a container of another class
// shows the system message box sErrorCaption / sReadError, asks the application to terminate
// and gives none. A file that holds a null object gives none without a message.
//
// The two indexes are DMap records of wide strings, kept as WideStringMap: read in one piece,
// without an object per pair (see wide_string_map.h).
//
// Full-text index: upper-case word -> number list, both wide strings.
const WideStringMap* GetFulltextIndex();
// The side index of the full-text index (search/side_index.h), read on first use when
// "09_data\qz.idx" is on the disc and was made from a qz.od of the size that qz.od has; none
// when it is absent, damaged or of another qz.od, once the full-text index is loaded, and after
// DropFulltextSideIndex. Nothing is reported: without it the search loads the full-text index.
const SideIndex* GetFulltextSideIndex();
// Gives the side index up for the rest of the run (a number list it led to did not match it).
void DropFulltextSideIndex(std::string problem);
// Why the side index is not used (empty while it is, or before it was looked for).
const std::string& FulltextSideIndexProblem();
// The same for the title index: "09_data\qzt.idx" beside "09_data\qzt.od", through which the
// titles of a hit list are read without loading the title index; none once that is loaded, and
// none when the system does not hold the file in memory already (on a disc, its seek would cost
// more than it saves).
const SideIndex* GetTitleSideIndex();
void DropTitleSideIndex(std::string problem);
const std::string& TitleSideIndexProblem();
// Title index: proclamation number -> title, both wide strings.
const WideStringMap* GetTitleIndex();
// Stop words: upper-case wide strings. Each word is logged when the set is loaded; when that
// fails (a word that is not a wide string) the message box is shown and termination requested,
// but the set stays loaded and is returned.
DSet* GetStopWords();

// The reason of the last failed load of an object stream file, naming the file; empty when no
// load failed. For reports outside the windows.
const std::string& LastSearchDataError();

// How many loads of an object stream file have failed in this process (each reported with the
// message box and a termination request). A search compares the count before and after its
// loads to tell a data error from its result.
std::uint64_t SearchDataReadFailures();

// Topic table: Key (narrow string) -> singleThema (object), built from "07_HTML\themen.tab". The
// table is kept before the file is opened and stays as far as it was filled when reading fails.
// Throws Error naming the file's full path and the reason when the file cannot be opened or read:
// "Cannot open file PATH. REASON" (a pipe or a device is refused as "Invalid argument"), "Cannot
// read file PATH. REASON", or "Cannot read file PATH. Line N is longer than 1048576 bytes".
DMap* GetTopicTable();

// Splits a trimmed query into search terms, in query order: words end at a code unit for which
// IsWhite or IsLineSeparator holds; each word is upper-cased; words shorter than 3 code units
// and stop words are dropped; punctuation stays and repeated words stay repeated. Returns a new
// array of wide strings owned by the caller, or none when the stop-word set is none (the search
// is then abandoned).
std::unique_ptr<DArray> SplitQuery(std::u16string_view text);
