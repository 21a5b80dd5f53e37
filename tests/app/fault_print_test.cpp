// Printing when the disc or the temporary folder fails: a truncated archive, an archive that
// shrinks while it is open, a full temporary folder, and a temporary folder that is a link or
// belongs to another user. Each ends without a crash, without a partial file, without anything
// written outside the private temporary folder, and with a notice when the copy cannot be made.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/print_fixture.h"
#include "app/proclamations.h"
#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "fixtures/byte_damage.h"
#include "fixtures/disc_sandbox.h"
#include "fixtures/failure.h"
#include "fixtures/file_size_limit.h"

namespace {

class FaultPrintTest : public PrintSandbox {
 protected:
  fs::path ArchiveFile() const { return disc() / "05_Vellaro" / "data.zip"; }

  void MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    fs::create_directories(ArchiveFile().parent_path());
    MakeZip(ArchiveFile(), entries);
  }
};

const std::string kPdf(8192, 'P');

TEST_F(FaultPrintTest, ATruncatedArchiveDoesNotOpenAndEveryNumberIsMissing) {
  MakeArchive({{"0182", kPdf}, {"0183", kPdf}});
  const std::string whole = ReadFile(ArchiveFile());
  const struct {
    std::size_t keep;  // bytes left of the archive
    std::string reason;
  } cases[] = {
      {whole.size() - 1, "Not a zip archive"},      // the end record cut
      {whole.size() - 30, "Not a zip archive"},     // inside the central directory
      {whole.size() / 2, "Not a zip archive"},      // inside the second entry's data
      {100, "Not a zip archive"},                   // inside the first entry's data
      {4, "Not a zip archive"},                     // the first signature only
  };
  for (const auto& c : cases) {
    WriteFile(ArchiveFile(), test_fixtures::CutAfter(whole, c.keep));
    EXPECT_EQ(test_fixtures::MessageOf([&] { archive_.Open(ArchiveFile()); }),
              "Cannot open archive " + ArchiveFile().string() + ": " + c.reason)
        << c.keep << " bytes";
    EXPECT_FALSE(archive_.IsOpen());
    notices_.clear();
    EXPECT_FALSE(Print(u"0182"));
    EXPECT_EQ(notices_, std::vector<std::u16string>{FormatText(sProclamationMissing, u"0182")});
  }
  EXPECT_TRUE(Launches().empty());
  EXPECT_FALSE(fs::exists(TempFolder()));
}

TEST_F(FaultPrintTest, AnArchiveThatShrinksWhileOpenLeavesNoPartialCopy) {
  MakeArchive({{"0182", kPdf}, {"0183", "%PDF 0183"}});
  archive_.Open(ArchiveFile());
  // The disc now returns less than the directory read at opening promised.
  const std::string whole = ReadFile(ArchiveFile());
  fs::resize_file(ArchiveFile(), 2000);

  EXPECT_TRUE(Print(u"0182"));  // the copy could not be made: nothing is handed on
  EXPECT_TRUE(Print(u"0183"));  // its data lay beyond the cut
  EXPECT_EQ(notices_, (std::vector<std::u16string>{FormatText(sPrintNotPrepared, u"0182"),
                                                   FormatText(sPrintNotPrepared, u"0183")}));
  EXPECT_TRUE(Launches().empty());
  EXPECT_TRUE(Tree(TempFolder()).empty());

  // Once the disc reads again, the same number prints: the failure left nothing in the way.
  WriteFile(ArchiveFile(), whole);
  EXPECT_TRUE(Print(u"0182"));
  EXPECT_EQ(ReadFile(TempFolder() / "qz0182.pdf"), kPdf);
}

TEST_F(FaultPrintTest, AFullTemporaryFolderLeavesNoPartialCopy) {
  MakeArchive({{"0182", kPdf}, {"0005", "%PDF small"}});
  archive_.Open(ArchiveFile());
  fs::create_directories(TempFolder());
  {
    const test_fixtures::FileSizeLimit full(4096);
    EXPECT_TRUE(Print(u"0182"));
    EXPECT_TRUE(Print(u"0005"));  // what still fits is printed
  }
  EXPECT_EQ(notices_, std::vector<std::u16string>{FormatText(sPrintNotPrepared, u"0182")});
  EXPECT_EQ(Launches(), std::vector<Launch>{PrintLaunch("qz0005.pdf")});
  EXPECT_EQ(Tree(TempFolder()), std::vector<std::string>{"qz0005.pdf"});
  EXPECT_EQ(ReadFile(TempFolder() / "qz0005.pdf"), "%PDF small");

  EXPECT_TRUE(Print(u"0182"));
  EXPECT_EQ(ReadFile(TempFolder() / "qz0182.pdf"), kPdf);
}

// An entry whose headers claim strong encryption, which the archive is never read with: no copy,
// and the notice.
TEST_F(FaultPrintTest, AnEntryWithAnUnknownEncryptionLeavesNoCopy) {
  MakeArchive({{"0182", kPdf}});
  std::string bytes = ReadFile(ArchiveFile());
  for (const auto& [signature, flags_at] : {std::pair<std::string, std::size_t>{"PK\3\4", 6}, {"PK\1\2", 8}}) {
    const std::size_t at = bytes.find(signature);
    ASSERT_NE(at, std::string::npos);
    bytes[at + flags_at] = 0x41;  // encrypted, strong encryption
    bytes[at + flags_at + 1] = 0;
  }
  WriteFile(ArchiveFile(), bytes);
  archive_.Open(ArchiveFile());
  EXPECT_TRUE(Print(u"0182"));
  EXPECT_EQ(notices_, std::vector<std::u16string>{FormatText(sPrintNotPrepared, u"0182")});
  EXPECT_TRUE(Launches().empty());
  EXPECT_TRUE(Tree(TempFolder()).empty());
}

// The shared temporary folder is refused, so nothing is extracted, printed or deleted through it:
// a fresh folder of the process serves instead.
TEST_F(FaultPrintTest, ARefusedTemporaryFolderIsNeitherWrittenNorCleaned) {
  MakeArchive({{"0182", kPdf}});
  archive_.Open(ArchiveFile());
  const fs::path elsewhere = root() / "elsewhere";

  const struct {
    const char* what;
    void (*make)(const fs::path& folder, const fs::path& elsewhere);
  } cases[] = {
      {"a link to another folder",
       [](const fs::path& folder, const fs::path& target) { fs::create_directory_symlink(target, folder); }},
      {"a link to nowhere",
       [](const fs::path& folder, const fs::path&) { fs::create_directory_symlink("/nonexistent", folder); }},
      {"a folder of another user",
       [](const fs::path& folder, const fs::path&) {
         fs::create_directory(folder);
         if (chown(folder.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "needs root to give a folder away";
       }},
  };
  for (const auto& c : cases) {
    fs::remove_all(elsewhere);
    fs::remove_all(TempFolder());
    fs::create_directories(elsewhere);
    WriteFile(elsewhere / "qz0001.pdf", "someone else's file");
    c.make(TempFolder(), elsewhere);
    if (HasFatalFailure() || IsSkipped()) return;
    const std::vector<std::string> before = Tree(elsewhere);
    const fs::path fresh = GetTempDir();
    ASSERT_FALSE(fresh.empty()) << c.what;
    ASSERT_NE(fs::path(fresh).parent_path(), TempFolder()) << c.what;

    EXPECT_TRUE(Print(u"0182")) << c.what;
    const fs::path copy = fresh / "qz0182.pdf";
    EXPECT_EQ(Launches(), (std::vector<Launch>{{fresh.parent_path().string(), "print", copy.string()}})) << c.what;
    EXPECT_EQ(ReadFile(copy), kPdf) << c.what;
    DeletePrintedCopies();

    EXPECT_TRUE(notices_.empty()) << c.what;
    EXPECT_TRUE(Tree(fresh).empty()) << c.what;
    EXPECT_EQ(Tree(elsewhere), before) << c.what;
    EXPECT_EQ(ReadFile(elsewhere / "qz0001.pdf"), "someone else's file") << c.what;
    std::error_code ec;
    fs::remove(root() / "shell.log", ec);
  }
}

}  // namespace
