// The topic table on arbitrary bytes: the UTF-8 line reader, the cutting of fields and
// proclamation numbers off its lines, and the table built from the file. Properties besides no
// crash and no hang:
//  - feeding the bytes in pieces of any size gives the lines that one piece gives, and so does
//    the file reader;
//  - no line holds a CR or an LF;
//  - for valid UTF-8 without characters beyond U+FFFF, the lines are the text's UTF-16 form
//    split at CR LF, LF and CR;
//  - the fields of a line, joined with tabs, give the line back; cutting numbers ends, each
//    number is at most 5 code units, and visiting the numbers gives what cutting them does;
//  - the table holds one topic per distinct Key, with the fields of the last line of that Key.
//
// Input: the first byte chooses the piece sizes of the incremental feed; the rest is the file.
#include <unicode/ustring.h>

#include <deque>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "app/autorun_process.h"
#include "base/codepage.h"
#include "fuzz_support.h"
#include "objstream/containers.h"
#include "search/autorun_data.h"
#include "search/qztools_unicode.h"
#include "search/utf8_line_reader.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Require;

// The UTF-16 form of strictly valid UTF-8, or false.
bool StrictUtf16(const std::string& bytes, std::u16string& out) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
  status = U_ZERO_ERROR;
  out.resize(static_cast<size_t>(length));
  u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), length, &length, bytes.data(),
                static_cast<int32_t>(bytes.size()), &status);
  return U_SUCCESS(status);
}

// Lines of a wide text: ends at CR LF, LF or CR; a line end at the very end starts no line.
std::vector<std::u16string> SplitLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  std::u16string line;
  bool open = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

void CheckFieldsAndNumbers(const std::u16string& line) {
  std::u16string rest = line, joined;
  for (int i = 0; !rest.empty(); ++i) {
    Require(i <= static_cast<int>(line.size()), "TakeField does not end");
    const bool had_tab = rest.find(u'\t') != std::u16string::npos;
    joined += TakeField(rest);
    if (had_tab) joined += u'\t';
  }
  Require(joined == line,
          "the fields joined with tabs differ from the line");

  std::u16string rest_numbers = line;
  std::vector<std::u16string> taken, visited;
  for (size_t i = 0; !rest_numbers.empty(); ++i) {
    Require(i <= line.size(), "TakeNumber does not end");
    std::u16string number = TakeNumber(rest_numbers);
    Require(number.size() <= 5, "a number longer than 5 code units");
    if (!number.empty()) taken.push_back(std::move(number));
  }
  ForEachNumber(line, [&](auto number) { visited.emplace_back(number); });
  Require(visited == taken, "ForEachNumber and a TakeNumber loop give other numbers");
}

// The topics that the lines make: Key -> the line's four fields, the last line of a Key winning.
std::map<std::string, std::vector<std::u16string>> ExpectedTopics(const std::vector<std::u16string>& lines) {
  std::map<std::string, std::vector<std::u16string>> topics;
  for (std::u16string rest : lines) {
    std::vector<std::u16string> fields;
    for (int i = 0; i < 4; ++i) fields.push_back(TakeField(rest));
    topics[WideToNarrow(fields[0])] = fields;
  }
  return topics;
}

void CheckTopicTable(const std::vector<std::u16string>& lines) {
  ClearSearchData();
  const DMap* table = GetTopicTable();
  Require(table != nullptr, "no topic table");
  const auto expected = ExpectedTopics(lines);
  Require(table->Count() == expected.size(), "the table holds another number of topics");
  for (const auto& [key, fields] : expected) {
    const DIterator it = table->Find(Atom::String(key));
    Require(!it.IsEnd(), "a Key is missing from the table");
    const auto* topic = ObjectAs<singleThema>(it.CurrentRef().AsObject());
    Require(topic != nullptr, "a table value is not a topic");
    Require(topic->Key == key && topic->Title == fields[1] && topic->Description == fields[2] &&
                topic->Numbers == WideToNarrow(fields[3]),
            "a topic's fields differ from its line");
  }
  ClearSearchData();  // frees the table with its records, as the program's end does
}

fs::path* table_file = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ProcessStart();
  // The table is read from the disc's "07_HTML" folder below the current directory.
  fs::create_directories(fuzz::SandboxRoot() / "07_HTML");
  fs::current_path(fuzz::SandboxRoot());
  table_file = new fs::path(fuzz::SandboxRoot() / "07_HTML" / "themen.tab");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const size_t piece = 1 + in.Byte() % 17;
  const std::string bytes = in.Rest();

  const std::vector<std::u16string> lines = DecodeUtf8Lines(bytes);

  Utf8LineDecoder decoder;
  std::deque<std::u16string> fed;
  for (size_t at = 0; at < bytes.size(); at += piece)
    decoder.Feed(std::string_view(bytes).substr(at, piece), fed);
  decoder.Finish(fed);
  Require(std::vector<std::u16string>(fed.begin(), fed.end()) == lines,
          "feeding in pieces gives other lines");

  fuzz::WriteFile(*table_file, bytes);
  Utf8LineReader reader;
  std::error_code open_error;
  reader.Open(*table_file, open_error);
  Require(!open_error, "cannot open the table file");
  std::vector<std::u16string> read;
  for (std::u16string line; reader.ReadLine(line);) read.push_back(line);
  Require(read == lines, "the file reader gives other lines");

  for (const std::u16string& line : lines) {
    Require(line.find_first_of(u"\r\n") == std::u16string::npos, "a line holds a line end");
    CheckFieldsAndNumbers(line);
  }
  CheckTopicTable(lines);

  std::u16string wide;
  if (StrictUtf16(bytes, wide)) {
    bool beyond_bmp = false;
    for (char16_t c : wide) beyond_bmp |= c >= 0xD800 && c <= 0xDFFF;
    if (!beyond_bmp) Require(SplitLines(wide) == lines, "valid text decodes to other lines");
  }
  return 0;
}
