// A small disc for the search tests: the three object stream files written with the object
// stream writer, the topic table, and proclamation pages, in a temporary folder that is the
// current directory while the fixture lives. Shared by the core and the window tests.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/message_box.h"
#include "base/termination.h"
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
inline const Pairs kTitles = {
    {u"0182", u"L’amore di Dio"}, {u"0182a", u"Amore e morte"}, {u"0183", u"La pace"},
    {u"0200", u"Parole di ricerca"},
};
inline const std::vector<std::u16string> kStopWords = {u"CHE", u"DELLA", u"PER"};

class SearchDisc : public ::testing::Test {
 protected:
  SearchDisc() {
    saved_cwd_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "search-disc-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    disc_ = root_ / "disc";
    fs::create_directories(disc_ / "09_data");
    fs::create_directories(disc_ / "07_HTML");
    fs::current_path(disc_);
    SaveEnv("VERBALUCE_SHELL");
    SaveEnv("VERBALUCE_SHELL_LOG");
    setenv("VERBALUCE_SHELL", VERBALUCE_TEST_SOURCE_DIR "/tests/fixtures/record-shell.sh", 1);
    setenv("VERBALUCE_SHELL_LOG", (root_ / "shell.log").c_str(), 1);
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
    for (const auto& [name, value] : saved_env_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    fs::current_path(saved_cwd_);
    std::error_code ec;
    fs::remove_all(root_, ec);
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
    fs::create_directories(fs::path(relative).parent_path());
    std::ofstream(relative, std::ios::binary) << bytes;
  }
  static std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  const fs::path& disc() const { return disc_; }
  const std::vector<Box>& boxes() const { return boxes_; }
  void clear_boxes() { boxes_.clear(); }
  // The launches recorded by the shell stand-in, "WORKDIR<TAB>VERB<TAB>FILE" lines.
  std::string ShellLog() const { return ReadFile(root_ / "shell.log"); }

 private:
  void SaveEnv(const char* name) {
    const char* value = getenv(name);
    saved_env_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }

  fs::path saved_cwd_, root_, disc_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
  std::vector<Box> boxes_;
};

inline void PrintTo(const Box& box, std::ostream* os) {
  *os << "box of " << box.caption.size() << "+" << box.text.size() << " code units";
}

}  // namespace search_fixture
