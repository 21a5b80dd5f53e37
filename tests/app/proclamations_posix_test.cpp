// Proclamations where the system's own messages, names and links are POSIX's: the reasons an
// archive does not open, a print by mask, and the clean-up of printed copies beside a link.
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

TEST_F(MaskPrintTest, AMaskExtractsEveryMatchingEntryByItsBaseNameOnly) {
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
  EXPECT_EQ(Tree(TempFolder()),
            (std::vector<std::string>{"0100", "0101", "0102", "0103", "qz*01*.pdf"}));
  EXPECT_EQ(ReadFile(TempFolder() / "0101"), "b");
  EXPECT_EQ(ReadFile(TempFolder() / "qz*01*.pdf"), "mask entry");
  for (const std::string& name : Tree(root())) {
    if (name.rfind(inside, 0) == 0 || name == "shell.log") continue;
    EXPECT_TRUE(std::find(outside_before.begin(), outside_before.end(), name) != outside_before.end())
        << "written outside the temporary folder: " << name;
  }
}

class PrintedCopiesBesideALinkTest : public AppSandbox {};

TEST_F(PrintedCopiesBesideALinkTest, RemovesEveryPrintedCopyAndNothingElse) {
  const fs::path temp = TempFolder();
  fs::create_directories(temp / "qzfolder.pdf");
  for (const char* name : {"qz0182.pdf", "QZ0183.PDF", "qz.pdf", "qz0184.pdf.txt", "0182",
                           "other.pdf", "xqz0185.pdf"})
    WriteFile(temp / name, "x");
  fs::create_symlink(tmpdir() / "target.pdf", temp / "qzlink.pdf");
  WriteFile(tmpdir() / "target.pdf", "outside");
  WriteFile(tmpdir() / "qz0186.pdf", "outside the folder");

  DeletePrintedCopies();
  EXPECT_EQ(Tree(temp), (std::vector<std::string>{"0182", "other.pdf", "qz0184.pdf.txt",
                                                   "qzfolder.pdf", "xqz0185.pdf"}));
  EXPECT_EQ(ReadFile(tmpdir() / "target.pdf"), "outside");
  EXPECT_TRUE(fs::exists(tmpdir() / "qz0186.pdf"));
}

}  // namespace
