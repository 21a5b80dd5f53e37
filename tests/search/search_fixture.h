// A small disc for the search tests: the three object stream files written with the object
// stream writer, the topic table, and proclamation pages, in a temporary folder that is the
// current directory while the fixture lives. Shared by the core and the window tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/message_box.h"
#include "base/native_file.h"
#include "base/termination.h"
#include "fixtures/file_io.h"
#include "fixtures/scoped_state.h"
#include "fixtures/temp_folder.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "search/autorun_data.h"

namespace search_fixture {

namespace fs = std::filesystem;

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

struct Box {
  std::u16string caption;
  std::u16string text;
  bool operator==(const Box&) const = default;
};

// The full-text index of the fixture disc. "amore" is in lower case, so no term ever finds it.
inline const Pairs kIndex = {
    {u"AMORE", u"0182 0183"},     {u"AMOREVOLE", u"0182"}, {u"MORTE", u"0182a 0190"},
    {u"PACE", u"0183 0190"},      {u"PAROLE", u"0200"},    {u"RICERCA", u"0200 0201"},
    {u"VITA,", u"0300"},          {u"amore", u"0999"},     {u"CITTÀ", u"0183\t0400"},
};

// The kind and text of each message that searching "amore xyz" on the fixture disc logs.
using LogLines = std::vector<std::pair<uint32_t, std::string>>;
inline const LogLines kAmoreXyzLog = {
    {6, "Processing Search Word AMORE."},
    {1, "Found Search Word in Item: AMORE"},
    {1, "Found Search Word in Item: AMOREVOLE"},
    {7, "Search Word End."},
    {6, "Processing Search Word XYZ."},
    {7, "Search Word End."},
};
inline const Pairs kTitles = {
    {u"0182", u"L’amore di Dio"}, {u"0182a", u"Amore e morte"}, {u"0183", u"La pace"},
    {u"0200", u"Parole di ricerca"},
};
inline const std::vector<std::u16string> kStopWords = {u"CHE", u"DELLA", u"PER"};

class SearchDisc : public ::testing::Test {
 protected:
  SearchDisc() {
    fs::create_directories(disc_ / "09_data");
    fs::create_directories(disc_ / "07_HTML");
    cd_ = std::make_unique<test_fixtures::ScopedCurrentDir>(disc_);
    FreeSearchData();
    ResetTerminationRequest();
    SetMessageBoxHandler([this](std::u16string_view caption, std::u16string_view text) {
      boxes_.push_back({std::u16string(caption), std::u16string(text)});
    });
  }
  ~SearchDisc() override {
    FreeSearchData();
    SetMessageBoxHandler(nullptr);
    ResetTerminationRequest();
  }

  // The fixture disc: index, titles, stop words, topic table and the page of 0182.
  void WriteStandardDisc() {
    WriteMap("09_data/qz.od", kIndex);
    WriteMap("09_data/qzt.od", kTitles);
    WriteSet("09_data/qzs.od", kStopWords);
    WriteFile("07_HTML/0/0182.html", "<html></html>");
  }

  static void WriteMap(const std::string& relative, const Pairs& pairs) {
    DMap map;
    for (const auto& [key, value] : pairs) map.Put(Atom::WideString(key), Atom::WideString(value));
    WriteObjectFile(relative, &map);
  }
  static void WriteSet(const std::string& relative, const std::vector<std::u16string>& words) {
    DSet set;
    for (const auto& word : words) set.Insert(Atom::WideString(word));
    WriteObjectFile(relative, &set);
  }
  static void WriteFile(const std::string& relative, const std::string& bytes) {
    test_fixtures::WriteFileBytes(PathFromUtf8(relative), bytes);
  }
  static std::string ReadFile(const fs::path& file) { return test_fixtures::ReadFileOrEmpty(file); }

  const fs::path& disc() const { return disc_; }
  const std::vector<Box>& boxes() const { return boxes_; }
  void clear_boxes() { boxes_.clear(); }
  // The launches recorded by the shell stand-in, "WORKDIR<TAB>VERB<TAB>FILE" lines.
  std::string ShellLog() const { return ReadFile(root_.path() / "shell.log"); }

 private:
  // Given back in the reverse order: the current directory, the environment, then the folder.
  test_fixtures::TempFolder root_{fs::temp_directory_path(), "search-disc"};
  fs::path disc_ = root_.path() / "disc";
  test_fixtures::ScopedEnv shell_env_{"VERBALUCE_SHELL", VERBALUCE_RECORD_SHELL};
  test_fixtures::ScopedEnv shell_log_env_{"VERBALUCE_SHELL_LOG", PathToUtf8(root_.path() / "shell.log")};
  std::unique_ptr<test_fixtures::ScopedCurrentDir> cd_;
  std::vector<Box> boxes_;
};

inline void PrintTo(const Box& box, std::ostream* os) {
  *os << "box of " << box.caption.size() << "+" << box.text.size() << " code units";
}

}  // namespace search_fixture
