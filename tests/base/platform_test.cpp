// The platform layer on every edition: path joining at the disc boundary, the document launcher,
// the program texts and the code page (links and the private temporary folder's modes:
// platform_posix_test.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/check_failed.h"
#include "base/codepage.h"
#include "base/native_file.h"
#include "base/private_folder.h"
#include "base/shell_launcher.h"
#include "base/termination.h"
#include "fixtures/disc_sandbox.h"

namespace {

// Checks plain text functions, the resolving of disc paths, the private folder and the launching
// of documents, with the same expectations on each system except where _WIN32 picks another. The
// path and launch tests first put files on a sandbox disc, then compare what Resolve or Launches()
// gives with values spelled out in tables. Inputs are written as the program writes them, with
// backslashes and one-byte characters, and expected disc paths in UTF-8 with forward slashes, so a
// match proves the conversion as well. CheckFailed is shared state that changes what OpenDocument
// does, so it is set before the calls it should affect.
TEST(WithSlash, AppendsTheSeparatorOfThePathsOwnForm) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"", ""},
      {"C:\\Temp\\", "C:\\Temp\\"},
      {"05_Vellaro", "05_Vellaro\\"},
      {"05_Vellaro\\Theme Booklets", "05_Vellaro\\Theme Booklets\\"},
      {"/media/disc", "/media/disc/"},
      {"/media/disc/", "/media/disc/"},
  };
  // A leading slash picks "/", the other forms get a backslash, and a path that already ends in
  // its separator stays as it is. An empty path stays empty: a separator added to it would name
  // the root.
  for (const auto& c : cases) EXPECT_EQ(WithSlash(c.in), c.out) << "input: " << c.in;
}

class ResolveDiscPathTest : public AppSandbox {
 protected:
  // The names mix capitals, blanks, digits and curly apostrophes, so that matching by case and
  // converting characters are both put to work.
  void SetUp() override {
    AddDiscFile("02_Contents/Content.pdf");
    AddDiscFile("05_Vellaro/Theme Booklets/70_1 IL RITORNO A DIO Parte 1.pdf");
    AddDiscFile("05_Vellaro/Theme Booklets/11 L’ANIMA NELL’ALDILA’ Parte 1.pdf");
  }
};

TEST_F(ResolveDiscPathTest, JoinsConvertsAndMatchesCase) {
  // Byte 0x92 in an input is the curly apostrophe U+2019, which takes three bytes in the expected
  // UTF-8 name. The spelling on the disc wins over the one asked for: content.PDF comes back as
  // Content.pdf.
  const struct {
    std::string_view relative;
    std::string expected;  // relative to the disc, UTF-8
  } cases[] = {
      {"02_Contents\\Content.pdf", "02_Contents/Content.pdf"},
      {"02_CONTENTS\\content.PDF", "02_Contents/Content.pdf"},
      {"05_vellaro\\THEME BOOKLETS\\70_1 il ritorno a dio parte 1.pdf",
       "05_Vellaro/Theme Booklets/70_1 IL RITORNO A DIO Parte 1.pdf"},
      {"05_Vellaro\\Theme Booklets\\11 L\x92" "ANIMA NELL\x92" "ALDILA\x92 Parte 1.pdf",
       "05_Vellaro/Theme Booklets/11 L’ANIMA NELL’ALDILA’ Parte 1.pdf"},
      {"02_Contents/Content.pdf", "02_Contents/Content.pdf"},
      {"02_Contents\\\\.\\Content.pdf", "02_Contents/Content.pdf"},
      // A missing entry keeps its name; the existing folders before it are still matched.
      {"02_contents\\Missing.pdf", "02_Contents/Missing.pdf"},
      {"Nowhere\\deeper\\file.pdf", "Nowhere/deeper/file.pdf"},
  };
  for (const FolderLookup lookup : {FolderLookup::Live, FolderLookup::ListOnce}) {
    // One resolver serves the whole table, so under ListOnce later cases are answered from folders
    // listed for earlier ones and must still agree with Live.
    DiscResolver resolver(disc().string() + "/", lookup);
    for (const auto& c : cases) {
      const auto entry = resolver.Resolve(c.relative);
      ASSERT_TRUE(entry) << c.relative;
      // Both sides are normalised, so a leftover "." or doubled separator does not count as a
      // difference; names and their case still do.
      EXPECT_EQ(entry->path.lexically_normal(), (disc() / PathFromUtf8(c.expected)).lexically_normal()) << c.relative;
      // The expected type is worked out from the text: a .pdf that is neither Missing.pdf nor
      // under Nowhere is a regular file, the rest is not_found. Nowhere/deeper/file.pdf ends in
      // .pdf and is still not_found. A new case naming a folder or another kind of file needs this
      // condition changed.
      EXPECT_EQ(entry->type, c.expected.ends_with(".pdf") && !c.expected.ends_with("Missing.pdf") &&
                                     !c.expected.starts_with("Nowhere")
                                 ? fs::file_type::regular
                                 : fs::file_type::not_found)
          << c.relative;
    }
  }
}

// A resolver that lists each folder once finds the names of the listing it read: what comes
// later is seen by a live resolver only.
TEST_F(ResolveDiscPathTest, ListingOnceSeesTheFoldersAsTheyWereWhenFirstRead) {
  DiscResolver live(disc().string() + "/", FolderLookup::Live);
  DiscResolver listed(disc().string() + "/", FolderLookup::ListOnce);
  // This call makes the listed resolver read the folder before Later.pdf exists. Without it the
  // first listing would come after the file was added, and both resolvers would find it.
  ASSERT_TRUE(listed.Resolve("02_Contents\\Content.pdf"));
  AddDiscFile("02_Contents/Later.pdf");
  EXPECT_EQ(listed.Resolve("02_Contents\\Later.pdf")->type, fs::file_type::not_found);
  EXPECT_EQ(live.Resolve("02_Contents\\Later.pdf")->type, fs::file_type::regular);
  // The old listing still serves for what was there when it was read: the folder is found, in the
  // disc's own spelling.
  EXPECT_EQ(listed.Resolve("02_contents")->type, fs::file_type::directory);
  EXPECT_EQ(listed.Resolve("02_contents")->path, disc() / "02_Contents");
}

TEST_F(ResolveDiscPathTest, RefusesPathsThatLeaveTheRoot) {
  // The last entry needs its length given: 23 characters of path, the null character and 4 more
  // make 28. Without the count the view would stop at the null and name Content.pdf, a file that
  // exists. "d:setup.exe" has a drive but no slash, so a test for a leading separator would miss
  // it.
  const std::string_view refused[] = {
      "..",
      "..\\secret.txt",
      "02_Contents\\..\\..\\secret.txt",
      "02_Contents/../../secret.txt",
      "\\etc\\passwd",
      "/etc/passwd",
      "C:\\Windows\\win.ini",
      "d:setup.exe",
      std::string_view("02_Contents\\Content.pdf\0.txt", 28),
  };
  for (std::string_view relative : refused)
    EXPECT_FALSE(ResolveDiscPath(disc().string() + "/", relative)) << relative;
  // Climbs out and comes back in through the name disc. Where such a path ends does not matter:
  // the step above the root is enough to refuse it.
  EXPECT_FALSE(FileExists("..\\disc\\02_Contents\\Content.pdf"));
  EXPECT_TRUE(FileExists("02_contents\\CONTENT.pdf"));
  // FileExists says no to a folder, and DirectoryExists below says yes to the same name.
  EXPECT_FALSE(FileExists("02_Contents"));
  EXPECT_TRUE(DirectoryExists("02_Contents"));
}

// What holds of the private folder on every edition (its modes and a folder of another user's:
// platform_posix_test.cpp).
class PrivateFolderTest : public AppSandbox {};

TEST_F(PrivateFolderTest, MakesOrAcceptsAFolderAndRefusesAFileInItsPlace) {
  const fs::path folder = root() / "private";
  EXPECT_TRUE(MakePrivateFolder(folder));
  EXPECT_TRUE(fs::is_directory(folder));
  WriteFile(folder / "kept.txt", "x");
  EXPECT_TRUE(MakePrivateFolder(folder));  // an existing folder of this user, its files kept
  EXPECT_EQ(ReadFile(folder / "kept.txt"), "x");
  WriteFile(root() / "file", "not a folder");
  // Besides the refusal, the file must come through unharmed: it is not replaced by a folder, as
  // the next line confirms.
  EXPECT_FALSE(MakePrivateFolder(root() / "file"));
  EXPECT_EQ(ReadFile(root() / "file"), "not a folder");
  // Just the last folder of a path is made. Here its parent is missing too, so the call fails
  // instead of building the chain.
  EXPECT_FALSE(MakePrivateFolder(root() / "missing" / "deeper"));
  EXPECT_FALSE(MakePrivateFolder({}));

  const fs::path temporary = GetTempDir();
  EXPECT_TRUE(fs::is_directory(temporary)) << temporary.string();
  EXPECT_EQ(GetTempDir(), temporary);  // the same folder for every call
}

class OpenDocumentTest : public AppSandbox {};

TEST_F(OpenDocumentTest, OpensTheFileInItsFolder) {
  AddDiscFile("setup.exe");
  AddDiscFile("02_Contents/Content.pdf");
  OpenDocument("setup.exe");
  OpenDocument("02_Contents\\Content.pdf");
  OpenDocument("02_CONTENTS\\content.pdf");
  OpenDocument("..\\outside.pdf");  // refused by the boundary: nothing is launched
  // Four calls, three launches. Each holds the folder without a closing slash, the verb and the
  // bare file name in the disc's spelling, so the second and third are equal. setup.exe is in the
  // list on each system: OpenDocument does not ask StartsOnThisSystem, so callers that care have
  // to.
  const std::vector<Launch> expected = {
      {disc().string(), "open", "setup.exe"},
      {(disc() / "02_Contents").string(), "open", "Content.pdf"},
      {(disc() / "02_Contents").string(), "open", "Content.pdf"},
  };
  EXPECT_EQ(Launches(), expected);
  EXPECT_FALSE(TerminationRequested());
}

TEST_F(OpenDocumentTest, AfterAVerificationFailureEndsTheProgramInstead) {
  AddDiscFile("02_Contents/Content.pdf");
  // Has to be set before the first call, as OpenDocument looks at it when called. Both documents
  // are then dropped, the second one after the end has already been requested.
  CheckFailed = true;
  OpenDocument("02_Contents\\Content.pdf");
  OpenDocument("setup.exe");
  EXPECT_TRUE(Launches().empty());
  EXPECT_TRUE(TerminationRequested());
}

// A Windows program starts on the Windows edition only; every other file on both.
TEST_F(OpenDocumentTest, WindowsProgramsAreOfferedOnWindowsOnly) {
#ifdef _WIN32
  constexpr bool kWindowsProgramsStart = true;
#else
  constexpr bool kWindowsProgramsStart = false;
#endif
  // Only the last extension counts, in whatever case: setup.exe.pdf is a PDF, and "exe" without a
  // dot is no program.
  const struct {
    const char* path;
    bool windows_program;
  } cases[] = {
      {"setup.exe", true},
      {"01_Readme\\AdbeRdr812_it_IT.exe", true},
      {"SETUP.EXE", true},
      {"Setup.Exe", true},
      {"02_Contents\\OrderForm.IT.pdf", false},
      {"setup.exe.pdf", false},
      {"exe", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Reads as "not a Windows program, or we are on Windows". None of these files has been put on
    // the disc yet, so the answer comes from the name alone.
    EXPECT_EQ(StartsOnThisSystem(c.path), !c.windows_program || kWindowsProgramsStart);
  }
  // Offered: there, and started here.
  AddDiscFile("01_Readme/AdbeRdr812_it_IT.exe");
  AddDiscFile("02_Contents/OrderForm.IT.pdf");
  EXPECT_EQ(OfferedOnThisSystem("01_Readme\\AdbeRdr812_it_IT.exe"), kWindowsProgramsStart);
  EXPECT_TRUE(OfferedOnThisSystem("02_Contents\\OrderForm.IT.pdf"));
  // Introduction.pdf was not added to the disc: a kind of file that starts here is still not
  // offered when it is missing.
  EXPECT_FALSE(OfferedOnThisSystem("02_Contents\\Introduction.pdf"));
}

TEST(ProgramTexts, ExactTextsWithTheirLineBreaks) {
  // The texts are compared to the last blank. Their line break is line feed then carriage return,
  // the reverse of the usual Windows order, and Lines below splits at exactly that pair.
  EXPECT_EQ(sErrorCaption, u"Si \u00e8 manifestato un errore !");
  EXPECT_EQ(sReadError,
            u"La Comunicazione scelta non ha potuto essere letta. \n\r"
            u"Probabilmente il Suo CD ha delle impurit\u00e0. La preghiamo \n\r"
            u"di pulire la parte inferiore del CD con un panno senza \n\r"
            u"pelucchi e provare di nuovo.");
  EXPECT_EQ(sSearchTermsTooCommon,
            u"Questi concetti di ricerca non possono essere utilizzati per una ricerca. \n\r"
            u"Contengono delle parole che compaiono praticamente in tutti i documenti. \n\r"
            u"Perci\u00f2 l\u2019esito della ricerca sarebbe inutilizzabile. \n\r"
            u"result useless.");
  EXPECT_EQ(sWrongCDHeading, u"Questo CD \u00e8 stato o modificato da  un terzo oppure danneggiato");
  EXPECT_EQ(sAcrobatInstaller, "01_Readme\\AdbeRdr812_it_IT.exe");
  EXPECT_EQ(sBookletFolder, "05_Vellaro\\Theme Booklets");
}

// Splits at the program texts' line break (line feed, carriage return).
std::vector<std::u16string> Lines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  // "a", two breaks and "b" give three lines: a break at 1 yields "a", one at 3 yields an empty
  // line, and the rest is "b". Empty lines are kept because they part the paragraphs. A text
  // without a break comes back as one line, even when it is empty.
  for (std::size_t from = 0;;) {
    const std::size_t at = text.find(u"\n\r", from);
    lines.emplace_back(text.substr(from, at == std::u16string_view::npos ? at : at - from));
    if (at == std::u16string_view::npos) return lines;
    // Steps over both characters of the break.
    from = at + 2;
  }
}

TEST(ProgramTexts, WrongCDInformationHasItsFiveParagraphs) {
  const std::vector<std::u16string> lines = Lines(sWrongCDInformation);
  // A break written the other way round is not split when it stands alone, so its two characters
  // stay inside a line and are caught here.
  for (const std::u16string& line : lines)
    EXPECT_EQ(line.find_first_of(u"\n\r"), std::u16string::npos) << "a lone line feed or return";
  // Starts with one empty paragraph, so that back() is valid for the first line.
  std::vector<std::vector<std::u16string>> paragraphs(1);
  for (const std::u16string& line : lines) {
    // Each empty line opens a paragraph, so two in a row would leave an empty one behind and upset
    // the count below.
    if (line.empty())
      paragraphs.emplace_back();
    else
      paragraphs.back().push_back(line);
  }
  // ASSERT and not EXPECT, as the checks below index paragraphs 0 to 4 and must not run on a
  // shorter list. The size checks further down guard their indexes in the same way.
  ASSERT_EQ(paragraphs.size(), 5u);

  // (1) the heading as a sentence; (2) the protection, with the product name in low-high quotes,
  // introducing the rights holder with a colon.
  EXPECT_EQ(paragraphs[0], std::vector<std::u16string>{std::u16string(sWrongCDHeading) + u"."});
  ASSERT_EQ(paragraphs[1].size(), 1u);
  EXPECT_NE(paragraphs[1][0].find(u"\u201eVerbaluce\u201c"), std::u16string::npos);
  EXPECT_EQ(paragraphs[1][0].back(), u':');
  // (3) name and address one item a line, the country last in capitals.
  ASSERT_GE(paragraphs[2].size(), 3u);
  EXPECT_EQ(paragraphs[2].back(), u"GERMANIA");
  // (4) the offer of a new disc, then the apology on a line of its own.
  ASSERT_EQ(paragraphs[3].size(), 2u);
  EXPECT_EQ(paragraphs[3][1], u"Ci scusiamo per l\u2019inconveniente.");
  // (5) the signature: the circle with a comma, then two names indented by two blanks.
  ASSERT_EQ(paragraphs[4].size(), 2u);
  EXPECT_EQ(paragraphs[4][0].back(), u',');
  EXPECT_EQ(paragraphs[4][1].substr(0, 2), u"  ");
  // With the line before, this makes the indent exactly two blanks, not three or more.
  EXPECT_NE(paragraphs[4][1][2], u' ');
}

TEST(ProgramTexts, FormatsTheMissingProclamation) {
  EXPECT_EQ(FormatText(sProclamationMissing, u"99999"),
            u"La Comunicazione numero 99999 non \u00e8 stata ancora tradotta oppure \u00e8 andata "
            u"perduta. La preghiamo di scegliere un\u2019altra Comunicazione.");
  // An empty argument is put in as nothing, which leaves the two blanks around the placeholder
  // side by side. The first 30 characters end with the accented letter.
  EXPECT_EQ(FormatText(sProclamationMissing, u"").substr(0, 30), u"La Comunicazione numero  non \u00e8");
  // The first %s is replaced and a second one stays as text.
  EXPECT_EQ(FormatText(u"'%s' and %s", u"x"), u"'x' and %s");
}

TEST(ProgramTexts, FormatsTheNoticesOfPrintingAndOpening) {
  // The number goes in as text, so 0182 keeps its leading zero.
  EXPECT_EQ(FormatText(sPrintNotPrepared, u"0182"),
            u"La Comunicazione numero 0182 non ha potuto essere preparata per la stampa. Probabilmente il Suo CD "
            u"ha delle impurit\u00e0 oppure il disco del Suo computer \u00e8 pieno. La preghiamo di pulire il CD, di "
            u"controllare lo spazio libero sul disco e di provare di nuovo.");
  EXPECT_EQ(FormatText(sPrintNotHandedOver, u"0182"),
            u"La Comunicazione numero 0182 non ha potuto essere stampata. La preghiamo di controllare che sul Suo "
            u"computer siano installati una stampante e un programma per leggere i file PDF (per esempio "
            u"l\u2019Adobe Reader gratuito) e di provare di nuovo.");
  EXPECT_EQ(FormatText(sDocumentNotOpened, u"0182.html"),
            u"Il documento \u201e0182.html\u201c non ha potuto essere aperto. La preghiamo di controllare che sul "
            u"Suo computer sia installato un programma per aprirlo: un navigatore Internet per le pagine HTML, un "
            u"programma per leggere i file PDF (per esempio l\u2019Adobe Reader gratuito) per i documenti PDF.");
}

TEST(CodePage, TypographicCharactersRoundTrip) {
  // The literal is split after \x92 because a hex escape takes in the hex digits that follow it,
  // and the A of ANIMA is one.
  EXPECT_EQ(NarrowToWide("L\x92" "ANIMA \x93" "x\x94 \x96 \xe8"), u"L\u2019ANIMA \u201cx\u201d \u2013 \u00e8");
  EXPECT_EQ(WideToNarrow(u"\u2019\u201c\u201d\u2013\u00e0"), "\x92\x93\x94\x96\xe0");
  // U+4E00 has no place in the code page, so a question mark stands in for it and the conversion
  // goes on with the x.
  EXPECT_EQ(WideToNarrow(u"\u4e00x"), "?x");
  // Four bytes become six: the letters stay one byte each and the apostrophe takes three.
  EXPECT_EQ(NarrowToUtf8("PUO\x92"), "PUO\xe2\x80\x99");
}

}  // namespace
