// Proclamations by number on every edition: normalizing, opening the page, the archive, printing
// from it, the clean-up of printed copies, and the start window's document commands (what needs
// POSIX: proclamations_posix_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/print_fixture.h"
#include "app/proclamations.h"
#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/check_failed.h"
#include "base/codepage.h"
#include "base/message_box.h"
#include "base/termination.h"
#include "fixtures/byte_damage.h"
#include "fixtures/disc_sandbox.h"
#include "fixtures/failure.h"

namespace {

// Builds the expected notice through the same FormatText call and resource string the other
// expectations use, so a test pins the number shown and not the wording. Pass the number as the
// notice shows it: trimmed, but not padded.
std::u16string Missing(std::u16string_view number) {
  return FormatText(sProclamationMissing, number);
}

// Padding depends on the last character. A final lowercase letter is not counted in the four
// places, so "12a" becomes "0012a", while an uppercase one is, so "12A" becomes "012A". Empty
// input still gives "0000", and input that is already long enough, such as "123456", is returned
// uncut.
TEST(NormalizeProclamationNumber, TrimsAndPads) {
  const struct {
    std::u16string_view typed, normalized;
  } cases[] = {
      {u"182", u"0182"},   {u"1234", u"1234"}, {u"12a", u"0012a"},   {u"12A", u"012A"},
      {u"1a", u"0001a"},   {u"7b", u"0007b"},  {u"5", u"0005"},      {u"", u"0000"},
      {u" 0182 ", u"0182"}, {u"\t12a\r\n", u"0012a"}, {u"123456", u"123456"}, {u"0182a", u"0182a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NormalizeProclamationNumber(c.typed), c.normalized)
        << "typed: " << std::string(c.typed.begin(), c.typed.end());
}

TEST(ProclamationPagePath, GroupsPagesByTheFirstCharacter) {
  EXPECT_EQ(ProclamationPagePath(u"0182"), "07_HTML\\0\\0182.html");
  EXPECT_EQ(ProclamationPagePath(u"1234"), "07_HTML\\1\\1234.html");
  EXPECT_EQ(ProclamationPagePath(u"0012a"), "07_HTML\\0\\0012a.html");
  // The character U+00E8 must come out as the single byte E8, both as the folder and in the file
  // name. The literal is split before "123" because a hex escape would otherwise take those digits
  // in as well.
  EXPECT_EQ(ProclamationPagePath(u"\u00e8123"), "07_HTML\\\xe8\\\xe8" "123.html");
}

class OpenProclamationTest : public AppSandbox {
 protected:
  void SetUp() override {
    // Only these four pages exist, so any typed number that normalizes to something else must end
    // in a notice. The page 0012a is present in lowercase only, which is why "12A", normalized to
    // "012A", counts as missing.
    for (const char* page : {"0/0182.html", "1/1234.html", "0/0012a.html", "0/0005.html"})
      AddDiscFile(std::string("07_HTML/") + page);
  }
};

TEST_F(OpenProclamationTest, OpensThePageOrNamesTheTrimmedNumber) {
  const struct {
    std::u16string_view typed;
    // An empty file name marks a case that expects a notice instead of a launch. The notice column
    // holds the trimmed input and not the padded form: " 99 " is looked up as "0099" but reported
    // as "99", and empty input is reported as an empty number.
    std::string folder, file;   // the page opened, or
    std::u16string_view notice;  // the number in the notice
  } cases[] = {
      {u"182", "07_HTML/0", "0182.html", {}},
      {u"1234", "07_HTML/1", "1234.html", {}},
      {u"12a", "07_HTML/0", "0012a.html", {}},
      {u"12A", "", "", u"12A"},
      {u"1a", "", "", u"1a"},
      {u"5", "07_HTML/0", "0005.html", {}},
      {u"", "", "", u""},
      {u"  0182 ", "07_HTML/0", "0182.html", {}},
      {u" 99 ", "", "", u"99"},
      {u"123456", "", "", u"123456"},
      {u"\\..\\..\\x", "", "", u"\\..\\..\\x"},
  };
  for (const auto& c : cases) {
    const std::string typed = WideToUtf8(c.typed);
    // The launch log outlives a single call, so it is removed before each case; otherwise the
    // launches of earlier rows would be counted in this one.
    fs::remove(root() / "shell.log");
    std::vector<std::u16string> notices;
    OpenProclamation(c.typed, [&](const std::u16string& text) { notices.push_back(text); });
    if (c.file.empty()) {
      EXPECT_EQ(notices, std::vector<std::u16string>{Missing(c.notice)}) << typed;
      EXPECT_TRUE(Launches().empty()) << typed;
    } else {
      EXPECT_TRUE(notices.empty()) << typed;
      EXPECT_EQ(Launches(), (std::vector<Launch>{{(disc() / c.folder).make_preferred().string(), "open", c.file}}))
          << typed;
    }
  }
}

TEST_F(OpenProclamationTest, AfterAVerificationFailureEndsTheProgramInstead) {
  // The page for 0182 exists, so the missing launch can only come from the flag. The termination
  // request replaces both the launch and the notice.
  CheckFailed = true;
  OpenProclamation(u"182", [](const std::u16string&) { ADD_FAILURE() << "no notice expected"; });
  EXPECT_TRUE(Launches().empty());
  EXPECT_TRUE(TerminationRequested());
}

class ArchiveOpenTest : public AppSandbox {};

TEST_F(ArchiveOpenTest, LocateReadsOnlyTheEndAndTheFirstUseOpens) {
  fs::create_directories(disc() / "05_Vellaro");
  const fs::path archive = disc() / "05_Vellaro" / "data.zip";
  MakeZip(archive, {{"0182", "pdf"}});
  ProclamationArchive reader;
  // Locating and opening are separate states. After Locate the entry list is still empty;
  // OpenLocated reads it and ends the located state, so IsLocated and IsOpen are not true together
  // here. Close clears both.
  reader.Locate(ProclamationArchivePath());
  EXPECT_TRUE(reader.IsLocated());
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_TRUE(reader.EntryNames().empty());
  reader.OpenLocated();
  EXPECT_FALSE(reader.IsLocated());
  EXPECT_EQ(reader.EntryNames(), std::vector<std::string>{"0182"});
  reader.OpenLocated();  // once open, nothing more happens
  EXPECT_TRUE(reader.IsOpen());
  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_FALSE(reader.IsLocated());

  // A comment after the end record passes the check as it passes the reader.
  const std::string comment(300, 'c');
  std::string bytes = ReadFile(archive);
  // The last two bytes of a zip without a comment are the comment length, low byte first. For 300
  // characters they become 2C and 01 in hex (1 * 256 + 44). The length has to match the text
  // appended below, since the end record is then no longer at the very end of the file.
  bytes[bytes.size() - 2] = static_cast<char>(comment.size() & 0xFF);
  bytes[bytes.size() - 1] = static_cast<char>(comment.size() >> 8);
  WriteFile(archive, bytes + comment);
  reader.Locate(archive);
  reader.OpenLocated();
  EXPECT_EQ(reader.EntryNames(), std::vector<std::string>{"0182"});
}

TEST_F(ArchiveOpenTest, FindsTheArchiveWhateverTheCaseOfItsFolder) {
  fs::create_directories(disc() / "05_VELLARO");
  MakeZip(disc() / "05_VELLARO" / "DATA.ZIP", {{"0182", "pdf"}});
  // The path must come back in the spelling found on the disc, because a file system that
  // distinguishes case would not open any other.
  EXPECT_EQ(ProclamationArchivePath(), disc() / "05_VELLARO" / "DATA.ZIP");
  ProclamationArchive reader;
  reader.Open(ProclamationArchivePath());
  EXPECT_EQ(reader.EntryNames(), std::vector<std::string>{"0182"});
  ProclamationArchive moved = std::move(reader);
  // The moved-from reader is queried on purpose: a move hands the open archive over and must leave
  // the source closed, so that just one object holds it.
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  moved.Close();
  EXPECT_FALSE(moved.IsOpen());
  EXPECT_TRUE(moved.EntryNames().empty());
}

class PrintProclamationTest : public PrintSandbox {};

TEST_F(PrintProclamationTest, ExtractsRenamesAndPrints) {
  OpenArchive({{"0182", "%PDF 0182"}, {"0012a", "%PDF 0012a"}, {"0183", "%PDF 0183"}});
  EXPECT_TRUE(Print(u"0182"));
  // The lookup ignores case, so "0012A" finds the entry "0012a", but the copy is named after the
  // number as it was asked for, giving qz0012A.pdf.
  EXPECT_TRUE(Print(u"0012A"));
  EXPECT_TRUE(notices_.empty());
  EXPECT_EQ(Launches(), (std::vector<Launch>{PrintLaunch("qz0182.pdf"), PrintLaunch("qz0012A.pdf")}));
  EXPECT_EQ(ReadFile(TempFolder() / "qz0182.pdf"), "%PDF 0182");
  EXPECT_EQ(ReadFile(TempFolder() / "qz0012A.pdf"), "%PDF 0012a");
  EXPECT_EQ(Tree(TempFolder()), (std::vector<std::string>{"qz0012A.pdf", "qz0182.pdf"}));
}

// A copy of an earlier print, or one left by an earlier run or another disc, is never printed in
// place of this disc's entry, and only this run's copies go at the clean-up.
TEST_F(PrintProclamationTest, EachPrintExtractsAfreshUnderANameOfItsOwn) {
  OpenArchive({{"0182", "%PDF 0182"}, {"0183", "%PDF 0183"}});
  WriteFile(TempFolder() / "qz0183.pdf", "another disc's 0183");
  // With qz0183.pdf taken by a file and qz0183-2.pdf by a folder, the print of 0183 has to move on
  // to qz0183-3.pdf.
  fs::create_directories(TempFolder() / "qz0183-2.pdf");  // no name is ever replaced
  EXPECT_TRUE(Print(u"0182"));
  WriteFile(TempFolder() / "qz0182.pdf", "first copy, changed since");
  EXPECT_TRUE(Print(u"0182"));
  EXPECT_TRUE(Print(u"0183"));
  EXPECT_TRUE(notices_.empty());
  EXPECT_EQ(Launches(), (std::vector<Launch>{PrintLaunch("qz0182.pdf"), PrintLaunch("qz0182-2.pdf"),
                                             PrintLaunch("qz0183-3.pdf")}));
  EXPECT_EQ(ReadFile(TempFolder() / "qz0182-2.pdf"), "%PDF 0182");
  EXPECT_EQ(ReadFile(TempFolder() / "qz0183-3.pdf"), "%PDF 0183");
  EXPECT_EQ(ReadFile(TempFolder() / "qz0183.pdf"), "another disc's 0183");
  // No bare extracted copy ("0182") stays beside them.
  EXPECT_EQ(Tree(TempFolder()), (std::vector<std::string>{"qz0182-2.pdf", "qz0182.pdf", "qz0183-2.pdf",
                                                          "qz0183-3.pdf", "qz0183.pdf"}));
  DeletePrintedCopies();
  // Ownership goes by what this run created, not by content: qz0182.pdf is removed although it was
  // rewritten after printing, while the foreign file and the folder stay.
  EXPECT_EQ(Tree(TempFolder()), (std::vector<std::string>{"qz0183-2.pdf", "qz0183.pdf"}));
}

// The launcher's stand-in ends with an error, as a desktop without a printer or a program for PDF
// files does, or cannot be started at all: the notice names the proclamation, and the copy that
// was not handed over goes.
TEST_F(PrintProclamationTest, APrintThatTheDesktopDoesNotTakeIsReportedAndItsCopyRemoved) {
  OpenArchive({{"0182", "%PDF 0182"}, {"0012a", "%PDF 0012a"}});
  {
    const test_fixtures::ScopedEnv failing("VERBALUCE_SHELL_STATUS", "1");
    // The result is true even though the launcher fails: it tells that the entry was found and the
    // print attempted, and the failure itself is reported by the notice alone.
    EXPECT_TRUE(Print(u"0182"));
  }
  {
    const test_fixtures::ScopedEnv missing("VERBALUCE_SHELL", PathToUtf8(root() / "no-such-launcher"));
    EXPECT_TRUE(Print(u"0012A"));
  }
  // The first launcher runs, logs its call and then returns 1; the second never starts and so logs
  // nothing. That leaves one launch but two notices.
  EXPECT_EQ(Launches(), std::vector<Launch>{PrintLaunch("qz0182.pdf")});
  EXPECT_EQ(notices_, (std::vector<std::u16string>{FormatText(sPrintNotHandedOver, u"0182"),
                                                   FormatText(sPrintNotHandedOver, u"0012A")}));
  EXPECT_TRUE(Tree(TempFolder()).empty());
}

TEST_F(PrintProclamationTest, AMissingEntryIsReportedWithTheTrimmedNumber) {
  OpenArchive({{"0182", "%PDF 0182"}});
  EXPECT_FALSE(Print(u"182"));      // printing does not pad
  EXPECT_FALSE(Print(u" 0182 "));   // nor trim before the lookup
  EXPECT_FALSE(Print(u"0182 x"));
  // Only the notice is trimmed, and only at the ends: " 0182 " is reported as "0182", although an
  // entry of that name exists, and the inner space of "0182 x" stays.
  EXPECT_EQ(notices_, (std::vector<std::u16string>{Missing(u"182"), Missing(u"0182"), Missing(u"0182 x")}));
  EXPECT_TRUE(Launches().empty());
  EXPECT_FALSE(fs::exists(TempFolder() / "qz0182.pdf"));
}

TEST_F(PrintProclamationTest, WithoutAnArchiveEveryNumberIsMissing) {
  std::vector<std::u16string> notices;
  const auto notice = [&](const std::u16string& text) { notices.push_back(text); };
  // A null archive and one that was never opened must behave alike, since both mean that no entry
  // can be found.
  EXPECT_FALSE(PrintProclamation(nullptr, u"0182", notice));
  EXPECT_FALSE(PrintProclamation(&archive_, u" 0183", notice));  // never opened
  EXPECT_EQ(notices, (std::vector<std::u16string>{Missing(u"0182"), Missing(u"0183")}));
  EXPECT_TRUE(Launches().empty());
}

TEST_F(PrintProclamationTest, WorksAfterAVerificationFailure) {
  OpenArchive({{"0182", "%PDF 0182"}});
  // Unlike opening a page, printing does not look at this flag: the copy is launched and no
  // termination is requested.
  CheckFailed = true;
  EXPECT_TRUE(Print(u"0182"));
  EXPECT_EQ(Launches(), std::vector<Launch>{PrintLaunch("qz0182.pdf")});
  EXPECT_FALSE(TerminationRequested());
}

TEST_F(PrintProclamationTest, ANumberWithAPathTouchesNothingOutsideTheTemporaryFolder) {
  WriteFile(tmpdir() / "victim", "keep me");
  OpenArchive({{"../victim", "overwritten"}, {"sub/0182", "x"}, {"..", "y"}});
  const std::vector<std::string> before = Tree(root());
  EXPECT_FALSE(Print(u"../victim"));
  EXPECT_FALSE(Print(u"SUB/0182"));
  EXPECT_FALSE(Print(u".."));
  // These names are refused without a notice, unlike a missing entry. "SUB/0182" would match
  // "sub/0182" by the lookup that ignores case, so its refusal is due to the path in it.
  EXPECT_TRUE(notices_.empty());
  EXPECT_TRUE(Launches().empty());
  EXPECT_EQ(ReadFile(tmpdir() / "victim"), "keep me");
  std::vector<std::string> after = Tree(root());
  // The print may create the temporary folder itself, so that one name is dropped before
  // comparing. Files inside it have longer names and would still show up as a difference.
  std::erase(after, fs::relative(TempFolder(), root()).string());
  EXPECT_EQ(after, before);
}

TEST_F(PrintProclamationTest, ADamagedEntryLeavesNoPartialFile) {
  const std::string content(4096, 'P');
  OpenArchive({{"0182", content}});
  archive_.Close();
  // Damage the stored data so that its checksum fails at the end of the read.
  const fs::path file = disc() / "05_Vellaro" / "data.zip";
  // The content can be searched for because it lies uncompressed in the archive. Changing a byte
  // 2000 into its 4096 leaves the headers and directory intact, so opening succeeds and the error
  // appears only while extracting.
  test_fixtures::FlipFileByte(file, ReadFile(file).find(content) + 2000);
  archive_.Open(file);

  EXPECT_TRUE(Print(u"0182"));  // the print was on its way; the copy could not be made
  EXPECT_EQ(notices_, std::vector<std::u16string>{FormatText(sPrintNotPrepared, u"0182")});
  EXPECT_TRUE(Launches().empty());
  EXPECT_TRUE(Tree(TempFolder()).empty());
}

class DeletePrintedCopiesTest : public AppSandbox {};

TEST_F(DeletePrintedCopiesTest, DoesNothingWithoutAUsableFolder) {
  // A plain file occupies the folder's name, so the clean-up has no directory to go through and
  // must leave the file as it is.
  WriteFile(TempFolder(), "a file where the folder belongs");
  DeletePrintedCopies();
  EXPECT_EQ(ReadFile(TempFolder()), "a file where the folder belongs");
}

class DocumentCommandsTest : public AppSandbox {};

TEST_F(DocumentCommandsTest, EachOpensItsDocumentInItsFolder) {
  const struct {
    void (*command)();
    std::string folder, file;
  } cases[] = {
      {InstallAcrobat, "01_Readme", "AdbeRdr812_it_IT.exe"},
      {InstallSoftware, "", "setup.exe"},
      {OpenContent, "02_Contents", "Content.pdf"},
      {OpenIntroduction, "02_Contents", "Introduction.pdf"},
      {OpenOrderForm, "02_Contents", "OrderForm.IT.pdf"},
      {OpenAllProclamations, "05_Vellaro", "All Proclamations.pdf"},
      {OpenThemesOverview, "07_HTML", "themes_overview.html"},
      {OpenSearchExplanation, "09_data", "index.html"},
  };
  std::vector<Launch> expected;
  for (const auto& c : cases) {
    // An empty folder stands for the root of the disc, as with setup.exe. Each document is created
    // before its command runs, and the launches are compared in the order of the calls.
    AddDiscFile(c.folder.empty() ? c.file : c.folder + "/" + c.file);
    c.command();
    expected.push_back({(c.folder.empty() ? disc() : disc() / c.folder).string(), "open", c.file});
  }
  EXPECT_EQ(Launches(), expected);

  fs::remove(root() / "shell.log");
  CheckFailed = true;
  for (const auto& c : cases) {
    // The request is reset for each command, or the first one would make the check pass for all
    // the later ones.
    ResetTerminationRequest();
    c.command();
    EXPECT_TRUE(TerminationRequested()) << c.file;
  }
  EXPECT_TRUE(Launches().empty());
}

// Without a browser or a program for PDF files the launcher ends with an error: the notice names
// the document and what to install.
TEST_F(DocumentCommandsTest, ADocumentThatTheDesktopCannotOpenIsReported) {
  std::vector<std::u16string> notices;
  SetNoticeHandler([&](std::u16string_view text, std::u16string_view, std::u16string_view) { notices.emplace_back(text); });
  AddDiscFile("02_Contents/Content.pdf");
  AddDiscFile("07_HTML/0/0182.html");
  {
    const test_fixtures::ScopedEnv failing("VERBALUCE_SHELL_STATUS", "4");
    OpenContent();
    // No notice callback is needed here because the page exists; the launcher's failure is
    // reported through the handler set above, not through this parameter.
    OpenProclamation(u"182", nullptr);
  }
  OpenContent();
  // The handler refers to the local vector, so it has to be removed before the test returns.
  SetNoticeHandler(nullptr);
  // All three calls reach the launcher, but only the two made under the failing status give a
  // notice; the last OpenContent runs with the setting restored.
  EXPECT_EQ(Launches().size(), 3u);
  EXPECT_EQ(notices, (std::vector<std::u16string>{FormatText(sDocumentNotOpened, u"Content.pdf"),
                                                  FormatText(sDocumentNotOpened, u"0182.html")}));
}

}  // namespace
