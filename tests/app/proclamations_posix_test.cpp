// Proclamations where the system's own messages, names and links are POSIX's: the reasons an
// archive does not open, a number with wildcards, and the clean-up of printed copies beside a link.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/print_fixture.h"
#include "app/proclamations.h"
#include "fixtures/disc_sandbox.h"
#include "fixtures/failure.h"

namespace {

class ArchiveOpenReasonTest : public AppSandbox {};

TEST_F(ArchiveOpenReasonTest, NamesTheArchiveAndTheReason) {
  fs::create_directories(disc() / "05_Vellaro");
  const fs::path archive = disc() / "05_Vellaro" / "data.zip";
  MakeZip(archive, {{"0182", std::string(4096, 'P')}, {"0183", "pdf"}});
  const std::string whole = ReadFile(archive);
  const struct {
    const char* what;
    std::optional<std::string> content;  // none: no file
    std::string reason;
  } cases[] = {
      {"missing", std::nullopt, "No such file"},
      {"empty", "", "Not a zip archive"},
      {"no archive", "this is no archive", "Not a zip archive"},
      {"end record cut", whole.substr(0, whole.size() - 1), "Not a zip archive"},
      {"half", whole.substr(0, whole.size() / 2), "Not a zip archive"},
  };
  // The cheap check at creation (Locate) refuses what opening refuses, with the same message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(archive);
    if (c.content) WriteFile(archive, *c.content);
    ProclamationArchive reader;
    EXPECT_EQ(test_fixtures::MessageOf([&] { reader.Open(ProclamationArchivePath()); }),
              "Cannot open archive " + archive.string() + ": " + c.reason);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(test_fixtures::MessageOf([&] { reader.Locate(ProclamationArchivePath()); }),
              "Cannot open archive " + archive.string() + ": " + c.reason);
    EXPECT_FALSE(reader.IsLocated());
    reader.OpenLocated();
    EXPECT_FALSE(reader.IsOpen());
  }
  fs::remove(archive);
  fs::create_directory(archive);
  ProclamationArchive reader;
  EXPECT_EQ(test_fixtures::MessageOf([&] { reader.Open(archive); }),
            "Cannot open archive " + archive.string() + ": Operation not supported");
  EXPECT_EQ(test_fixtures::MessageOf([&] { reader.Locate(archive); }),
            "Cannot open archive " + archive.string() + ": Operation not supported");
  fs::remove(archive);
  fs::create_symlink("/dev/zero", archive);
  EXPECT_EQ(test_fixtures::MessageOf([&] { reader.Locate(archive); }),
            "Cannot open archive " + archive.string() + ": Can't open file: Invalid argument");
}

// A mask's copy is named with the mask, which a Windows file name cannot hold.
class MaskPrintTest : public PrintSandbox {};

// Only the entry of its own name: the entries that it matches as a mask would be written beside
// the copy and never printed (an archive of many such entries wrote gigabytes at one print).
TEST_F(MaskPrintTest, ANumberWithWildcardsPrintsOnlyTheEntryOfItsName) {
  OpenArchive({{"*01*", "mask entry"},
               {"0100", "a"},
               {"0200", "not matched"},
               {"../0101", "b"},
               {"sub/../../0102", "c"},
               {"/0103", "d"},
               {"01/", ""},
               {"..", "e"}});
  const std::vector<std::string> outside_before = Tree(root());
  const std::string inside = fs::relative(TempFolder(), root()).string();
  EXPECT_TRUE(Print(u"*01*"));
  EXPECT_EQ(Launches(), std::vector<Launch>{PrintLaunch("qz*01*.pdf")});
  EXPECT_EQ(Tree(TempFolder()), std::vector<std::string>{"qz*01*.pdf"});
  EXPECT_EQ(ReadFile(TempFolder() / "qz*01*.pdf"), "mask entry");
  for (const std::string& name : Tree(root())) {
    if (name.rfind(inside, 0) == 0 || name == "shell.log") continue;
    EXPECT_TRUE(std::find(outside_before.begin(), outside_before.end(), name) != outside_before.end())
        << "written outside the temporary folder: " << name;
  }
}

class PrintedCopiesBesideALinkTest : public AppSandbox {};

// Files of the printed copies' form that this run did not print (an earlier run's, another
// program's, a link or a folder) stay; this run's copies go.
TEST_F(PrintedCopiesBesideALinkTest, RemovesThisRunsCopiesAndNothingElse) {
  fs::create_directories(disc() / "05_Vellaro");
  MakeZip(disc() / "05_Vellaro" / "data.zip", {{"0182", "%PDF 0182"}, {"0187", "%PDF 0187"}});
  ProclamationArchive archive;
  archive.Open(ProclamationArchivePath());
  const fs::path temp = TempFolder();
  fs::create_directories(temp / "qzfolder.pdf");
  for (const char* name : {"qz0182.pdf", "QZ0183.PDF", "qz.pdf", "qz0184.pdf.txt", "0182", "other.pdf", "xqz0185.pdf"})
    WriteFile(temp / name, "x");
  fs::create_symlink(tmpdir() / "target.pdf", temp / "qzlink.pdf");
  WriteFile(tmpdir() / "target.pdf", "outside");
  WriteFile(tmpdir() / "qz0186.pdf", "outside the folder");
  const std::vector<std::string> before = Tree(temp);
  EXPECT_TRUE(PrintProclamation(&archive, u"0182", nullptr));
  EXPECT_TRUE(PrintProclamation(&archive, u"0187", nullptr));
  ASSERT_TRUE(fs::exists(temp / "qz0182-2.pdf"));
  ASSERT_TRUE(fs::exists(temp / "qz0187.pdf"));

  DeletePrintedCopies();
  EXPECT_EQ(Tree(temp), before);
  EXPECT_TRUE(fs::is_symlink(temp / "qzlink.pdf"));
  EXPECT_EQ(ReadFile(tmpdir() / "target.pdf"), "outside");
  EXPECT_TRUE(fs::exists(tmpdir() / "qz0186.pdf"));
}

}  // namespace
