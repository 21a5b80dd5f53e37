// The libraries that verbaluce-cd loads at their first use (libzip to write archives, libarchive
// to read ISO images, ICU's full data for pages in other character sets): a command that needs one
// that cannot be loaded says so and fails before it writes anything, and the commands of every
// search and check load none of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codepage.h"
#include "tools/tool_helpers.h"

namespace fs = std::filesystem;

namespace {

class LoadedLibrariesTest : public ::testing::Test {
 protected:
  // A folder that the loader searches first, where each of the libraries is a file that is no
  // library.
  void SetUp() override {
    for (const char* name : {VERBALUCE_LIBZIP_SONAME, VERBALUCE_LIBARCHIVE_SONAME, VERBALUCE_LIBICUDATA_SONAME})
      WriteFileBytes(broken() / name, std::string(256, 'x'));
  }

  fs::path broken() const { return folder_.path() / "broken"; }
  ProcessOptions WithBrokenLibraries() const {
    ProcessOptions options;
    options.environment["LD_LIBRARY_PATH"] = broken().string();
    return options;
  }
  std::string CannotLoad(const std::string& name) const {
    return "cannot load the library " + name + " (" + (broken() / name).string() + ": invalid ELF header)";
  }

  TempFolder folder_;
};

TEST_F(LoadedLibrariesTest, ACommandThatCannotLoadItsLibrarySaysWhy) {
  const fs::path pages = folder_.path() / "pages";
  const fs::path page = pages / "07_HTML" / "0" / "0001.html";
  WriteFileBytes(page, "<meta charset=\"iso-8859-2\"><p>\xE8" "esky</p>");
  WriteFileBytes(folder_.path() / "image.iso", std::string(4096, '\0'));
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"demo", (folder_.path() / "demo").string()}, "verbaluce-cd demo: " + CannotLoad(VERBALUCE_LIBZIP_SONAME)},
      {{"verify", (folder_.path() / "image.iso").string()},
       "verbaluce-cd verify: " + CannotLoad(VERBALUCE_LIBARCHIVE_SONAME)},
      {{"index", pages.string()},
       "verbaluce-cd index: " + page.string() + ": " + CannotLoad(VERBALUCE_LIBICUDATA_SONAME)},
  };
  for (const auto& c : cases) {
    const ProcessResult r = RunTool(c.args, WithBrokenLibraries());
    EXPECT_EQ(r.exit_code, 2) << c.args[0];
    EXPECT_EQ(r.err, c.err + "\n") << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
  }
  EXPECT_FALSE(fs::exists(folder_.path() / "demo"));
  EXPECT_FALSE(fs::exists(pages / "09_data"));
}

// The tool carries ICU's data only for the code page: the converter of another character set comes
// from the full data.
TEST_F(LoadedLibrariesTest, APageInAnotherCharacterSetIsReadWithTheFullData) {
  const fs::path pages = folder_.path() / "pages";
  WriteFileBytes(pages / "07_HTML" / "0" / "0001.html", "<meta charset=\"iso-8859-2\"><p>\xE8" "esky p\xF8\xEDli\xB9</p>");
  const ProcessResult r = RunTool({"index", pages.string(), "--stop-share", "1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> words;
  for (const auto& [word, numbers] : ReadWideMapFile(pages / "09_data" / "qz.od")) words.push_back(WideToUtf8(word));
  EXPECT_EQ(words, (std::vector<std::string>{"PŘÍLIŠ", "ČESKY"}));
}

TEST_F(LoadedLibrariesTest, SearchAndCheckCommandsLoadNoneOfThem) {
  const fs::path disc = folder_.path() / "disc";
  ASSERT_EQ(RunTool({"demo", disc.string(), "--proclamations", "20"}).exit_code, 0);
  const std::vector<std::vector<std::string>> commands = {
      {"search", disc.string(), "amore"},
      {"verify", disc.string()},
      {"dump", (disc / "09_data" / "qzt.od").string()},
      {"check", disc.string()},
  };
  for (const auto& args : commands) {
    const ProcessResult expected = RunTool(args);
    ASSERT_EQ(expected.exit_code, 0) << args[0] << ": " << expected.err;
    const ProcessResult r = RunTool(args, WithBrokenLibraries());
    EXPECT_EQ(r.exit_code, expected.exit_code) << args[0] << ": " << r.err;
    EXPECT_EQ(r.out, expected.out) << args[0];
    EXPECT_EQ(r.err, expected.err) << args[0];
  }
}

}  // namespace
