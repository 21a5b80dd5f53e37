#include "search/autorun_data.h"

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/codepage.h"
#include "base/drive_share.h"
#include "base/errors.h"
#include "base/file_bytes.h"
#include "base/message_box.h"
#include "base/native_file.h"
#include "base/termination.h"
#include "diag/DebugLog.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "search/side_index.h"
#include "search/qztools_unicode.h"
#include "search/utf8_line_reader.h"
#include "search/wide_string_map.h"

const TClassInfo singleThema::classInfo{"singleThema", &TObject::classInfo, nullptr};

namespace {

std::unique_ptr<WideStringMap> fulltext_index;
std::unique_ptr<WideStringMap> title_index;
// A side index as it is kept: read once when first asked for, or given up.
struct SideIndexSlot {
  std::unique_ptr<SideIndex> index;
  bool sought = false;
  std::string problem;
};
SideIndexSlot fulltext_side_index;
SideIndexSlot title_side_index;
std::unique_ptr<DSet> stop_words;
std::unique_ptr<DMap> topic_table;
std::string last_load_error;
std::uint64_t read_failures = 0;

// The native path of a data file. A name that the path boundary refuses (a link that leads out of
// the disc) names no file of the disc: the path is then the plain join under the current
// directory, and found is false, so that the caller reports the file as missing.
std::filesystem::path NativePath(std::string_view disc_relative, bool& found) {
  if (auto path = DiscPath(disc_relative)) {
    found = true;
    return *path;
  }
  found = false;
  std::string relative = NarrowToUtf8(disc_relative);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return GetStartDir() / PathFromUtf8(relative);
}

const std::string kMissingReason = ReasonText(std::make_error_code(std::errc::no_such_file_or_directory));

// The path of an object stream file; a name that the boundary refuses fails as a missing file does
// when it is read.
std::filesystem::path ObjectFilePath(std::string_view disc_relative) {
  bool found = false;
  std::filesystem::path path = NativePath(disc_relative, found);
  if (!found) throw Error("Cannot open file \"" + PathToUtf8(path) + "\": " + kMissingReason + ".");
  return path;
}

void ReportReadError(std::string_view disc_relative, const char* reason) {
  last_load_error = NarrowToUtf8(disc_relative) + ": " + reason;
  ++read_failures;
  ShowErrorMessageBox(sErrorCaption, sReadError);
  RequestTermination();
}

// The object as a T; none stays none. Throws when it is of another class.
template <class T>
std::unique_ptr<T> ObjectOfClass(std::unique_ptr<TObject> object) {
  if (!object) return nullptr;
  std::unique_ptr<T> typed = TakeObjectAs<T>(object);
  if (!typed)
    throw Error("the file holds a " + std::string(object->ClassName()) + ", not a " + std::string(T::classInfo.name));
  return typed;
}

// Reads the container of an object stream file as a T into `slot`: none stays none when the file
// holds a null object. Returns false, with the slot left empty, when reading failed.
template <class T>
bool LoadDataSet(std::string_view disc_relative, std::unique_ptr<T>& slot) {
  const ForegroundRead foreground;
  try {
    slot = ObjectOfClass<T>(ReadObjectFile(ObjectFilePath(disc_relative)));
    return true;
  } catch (const std::exception& e) {
    ReportReadError(disc_relative, e.what());
    return false;
  }
}

// Reads an index file as a WideStringMap, with the same outcome as reading its DMap with
// ReadObjectFile: none for a null object, the reader's error for a file that cannot be read or
// holds a damaged stream, the class error for another container. The file is read in one block
// and, in the form that the index tool writes, kept as it is; any other content goes through the
// object stream reader, which tells what it holds.
void LoadIndex(std::string_view disc_relative, std::unique_ptr<WideStringMap>& slot) {
  try {
    const std::filesystem::path path = ObjectFilePath(disc_relative);
    const ForegroundRead foreground(path);
    std::error_code error;
    FileBytes file = FileBytes::Read(path, error);
    if (error) {
      // The reader opens and reads the file again and reports why that fails.
      if (auto map = ObjectOfClass<DMap>(ReadObjectFile(path))) slot = std::make_unique<WideStringMap>(std::move(map));
      return;
    }
    if ((slot = WideStringMap::FromRecordBytes(file))) return;
    const std::string_view bytes(reinterpret_cast<const char*>(file.Bytes().data()), file.Bytes().size());
    if (auto map = ObjectOfClass<DMap>(ReadObjectBytes(bytes))) slot = std::make_unique<WideStringMap>(std::move(map));
  } catch (const std::exception& e) {
    slot.reset();
    ReportReadError(disc_relative, e.what());
  }
}

void FreeTopicTable() {
  if (!topic_table) return;
  topic_table->FreeValueObjects();
  topic_table.reset();
}

}  // namespace

void ClearSearchData() { FreeSearchData(); }

void FreeSearchData() {
  fulltext_index.reset();
  fulltext_side_index = {};
  title_side_index = {};
  title_index.reset();
  stop_words.reset();
  FreeTopicTable();
  last_load_error.clear();
}

const WideStringMap* GetFulltextIndex() {
  if (!fulltext_index) LoadIndex(kFulltextIndexFile, fulltext_index);
  return fulltext_index.get();
}

namespace {

// Whether a side index is read from the medium, or only when the system holds it in memory.
enum class SideIndexRead { FromTheMedium, OnlyFromMemory };

// The side index `side_file` of the index `index_file`, read into the slot on first use; none, with
// the reason in the slot, when it is absent, damaged or of another index file (or not in memory).
const SideIndex* GetSideIndex(SideIndexSlot& slot, std::string_view side_file, std::string_view index_file,
                              SideIndexRead read = SideIndexRead::FromTheMedium) {
  if (slot.sought) return slot.index.get();
  slot.sought = true;
  const std::optional<std::filesystem::path> path = DiscPath(side_file);
  const std::optional<std::filesystem::path> indexed = DiscPath(index_file);
  if (!path || !indexed) {
    slot.problem = "absent";
    return nullptr;
  }
  const ForegroundRead foreground;
  std::error_code error;
  const std::uintmax_t indexed_size = std::filesystem::file_size(*indexed, error);
  if (error) {
    slot.problem = std::string(index_file.substr(index_file.rfind('\\') + 1)) + ": " + ReasonText(error);
    return nullptr;
  }
  FileBytes bytes = read == SideIndexRead::OnlyFromMemory ? FileBytes::ReadIfInMemory(*path, error)
                                                          : FileBytes::Read(*path, error);
  if (error) {
    slot.problem = error == std::errc::no_such_file_or_directory     ? "absent"
                   : error == std::errc::operation_would_block ? "not in memory"
                                                                 : ReasonText(error);
    return nullptr;
  }
  try {
    slot.index = SideIndex::Parse(std::move(bytes), indexed_size, slot.problem);
  } catch (const std::exception& e) {
    slot.problem = e.what();
  }
  return slot.index.get();
}

void DropSideIndex(SideIndexSlot& slot, std::string problem) {
  slot.index.reset();
  slot.sought = true;
  slot.problem = std::move(problem);
}

}  // namespace

const SideIndex* GetFulltextSideIndex() {
  if (fulltext_index) return nullptr;
  return GetSideIndex(fulltext_side_index, kFulltextSideIndexFile, kFulltextIndexFile);
}

void DropFulltextSideIndex(std::string problem) { DropSideIndex(fulltext_side_index, std::move(problem)); }

const std::string& FulltextSideIndexProblem() { return fulltext_side_index.problem; }

// Read only when the system holds it already: from a disc its seek costs more than the few
// hundred kilobytes of titles that loading the title index reads in the same time.
const SideIndex* GetTitleSideIndex() {
  if (title_index) return nullptr;
  return GetSideIndex(title_side_index, kTitleSideIndexFile, kTitleIndexFile, SideIndexRead::OnlyFromMemory);
}

void DropTitleSideIndex(std::string problem) { DropSideIndex(title_side_index, std::move(problem)); }

const std::string& TitleSideIndexProblem() { return title_side_index.problem; }

const WideStringMap* GetTitleIndex() {
  if (!title_index) LoadIndex(kTitleIndexFile, title_index);
  return title_index.get();
}

DSet* GetStopWords() {
  if (stop_words) return stop_words.get();
  if (!LoadDataSet(kStopWordsFile, stop_words) || !stop_words) return stop_words.get();
  try {
    for (DIterator it = stop_words->First(); !it.IsEnd(); it.Next())
      DefaultDebugger->LogMessage(WideToNarrow(it.CurrentRef().WideStringView()));
  } catch (const std::exception& e) {
    ReportReadError(kStopWordsFile, e.what());  // the set stays loaded
  }
  return stop_words.get();
}

const std::string& LastSearchDataError() { return last_load_error; }

std::uint64_t SearchDataReadFailures() { return read_failures; }

DMap* GetTopicTable() {
  if (topic_table) return topic_table.get();
  topic_table = std::make_unique<DMap>();

  const ForegroundRead foreground;
  bool found = false;
  const std::filesystem::path path = NativePath(kTopicTableFile, found);
  if (!found) throw Error("Cannot open file " + PathToUtf8(path) + ". " + kMissingReason);
  Utf8LineReader reader;
  std::error_code error;
  reader.Open(path, error);
  if (error) throw Error("Cannot open file " + PathToUtf8(path) + ". " + ReasonText(error));
  for (std::u16string line; reader.ReadLine(line);) {
    auto topic = std::make_unique<singleThema>();
    topic->Key = WideToNarrow(TakeField(line));
    topic->Title = TakeField(line);
    topic->Description = TakeField(line);
    topic->Numbers = WideToNarrow(TakeField(line));

    const Atom key = Atom::String(topic->Key);
    // A later line with the same Key replaces the topic. Replacing a map value does not free the
    // object it referred to, so the earlier record is discarded here.
    TObject* replaced = topic_table->Find(key).Current().AsObject();
    topic_table->Put(key, Atom::Object(topic.get()));
    topic.release();
    delete replaced;
  }
  return topic_table.get();
}

std::unique_ptr<DArray> SplitQuery(std::u16string_view text) {
  const DSet* stop = GetStopWords();
  if (!stop) return nullptr;
  auto terms = std::make_unique<DArray>();
  while (!text.empty()) {
    size_t end = 0;
    while (end < text.size() && !IsWhite(text[end]) && !IsLineSeparator(text[end])) ++end;
    const std::u16string word = UpperCaseWide(text.substr(0, end));
    text.remove_prefix(end < text.size() ? end + 1 : end);
    if (word.size() < 3) continue;
    const Atom atom = Atom::WideString(word);
    if (stop->Contains(atom)) continue;
    terms->Append(atom);
  }
  return terms;
}
