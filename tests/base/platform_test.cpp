// The platform layer: path joining at the disc boundary, the private temporary folder, the
// document launcher, and the program texts.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/check_failed.h"
#include "base/codepage.h"
#include "base/termination.h"
#include "fixtures/disc_sandbox.h"

namespace {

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
  for (const auto& c : cases) EXPECT_EQ(WithSlash(c.in), c.out) << "input: " << c.in;
}

class ResolveDiscPathTest : public AppSandbox {
 protected:
  void SetUp() override {
    AddDiscFile("02_Contents/Content.pdf");
    AddDiscFile("05_Vellaro/Theme Booklets/70_1 IL RITORNO A DIO Parte 1.pdf");
    AddDiscFile("05_Vellaro/Theme Booklets/11 L’ANIMA NELL’ALDILA’ Parte 1.pdf");
  }
};

TEST_F(ResolveDiscPathTest, JoinsConvertsAndMatchesCase) {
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
  for (const auto& c : cases) {
    const auto path = ResolveDiscPath(disc().string() + "/", c.relative);
    ASSERT_TRUE(path) << c.relative;
    EXPECT_EQ(path->lexically_normal(), (disc() / c.expected).lexically_normal()) << c.relative;
  }
}

TEST_F(ResolveDiscPathTest, RefusesPathsThatLeaveTheRoot) {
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
  EXPECT_FALSE(FileExists("..\\disc\\02_Contents\\Content.pdf"));
  EXPECT_TRUE(FileExists("02_contents\\CONTENT.pdf"));
  EXPECT_FALSE(FileExists("02_Contents"));
  EXPECT_TRUE(DirectoryExists("02_Contents"));
}

TEST_F(ResolveDiscPathTest, ALinkThatLeavesTheDiscIsAMissingFile) {
  WriteFile(root() / "outside/secret.txt", "outside");
  WriteFile(root() / "outside/folder/inner.txt", "outside");
  fs::create_symlink(root() / "outside/secret.txt", disc() / "absolute.txt");
  fs::create_symlink("../outside/secret.txt", disc() / "relative.txt");
  fs::create_symlink("/etc/passwd", disc() / "02_Contents/passwd.pdf");
  fs::create_directory_symlink(root() / "outside/folder", disc() / "05_Vellaro/linked");
  fs::create_symlink("relative.txt", disc() / "chain.txt");  // a link inside to a link outside
  fs::create_symlink(root() / "nowhere.txt", disc() / "dangling.txt");
  const std::string_view refused[] = {
      "absolute.txt", "relative.txt", "02_Contents\\passwd.pdf", "05_Vellaro\\linked",
      "05_Vellaro\\linked\\inner.txt", "05_VELLARO\\LINKED\\inner.txt", "chain.txt",
  };
  for (std::string_view relative : refused) {
    EXPECT_FALSE(ResolveDiscPath(disc().string() + "/", relative)) << relative;
    EXPECT_FALSE(FileExists(relative)) << relative;
    EXPECT_FALSE(DirectoryExists(relative)) << relative;
  }
  // A link to nothing is missing wherever it points.
  const auto dangling = DiscResolver(disc().string() + "/").Resolve("dangling.txt");
  ASSERT_TRUE(dangling);
  EXPECT_EQ(dangling->type, fs::file_type::not_found);
  EXPECT_FALSE(FileExists("dangling.txt"));
}

TEST_F(ResolveDiscPathTest, ALinkWithinTheDiscIsFollowed) {
  fs::create_symlink("02_Contents/Content.pdf", disc() / "content.pdf");
  fs::create_directory_symlink(disc() / "05_Vellaro", disc() / "collection");
  fs::create_symlink("missing.pdf", disc() / "dangling.pdf");
  const struct {
    std::string_view relative;
    std::string expected;  // relative to the disc, UTF-8
    fs::file_type type;
  } cases[] = {
      {"content.pdf", "content.pdf", fs::file_type::regular},
      {"collection", "collection", fs::file_type::directory},
      {"Collection\\theme booklets", "collection/Theme Booklets", fs::file_type::directory},
      {"dangling.pdf", "dangling.pdf", fs::file_type::not_found},
      {"02_Contents\\Content.pdf", "02_Contents/Content.pdf", fs::file_type::regular},
      {"02_Contents\\none\\deeper", "02_Contents/none/deeper", fs::file_type::not_found},
  };
  for (const auto& c : cases) {
    DiscResolver resolver(disc().string() + "/");
    const auto entry = resolver.Resolve(c.relative);
    ASSERT_TRUE(entry) << c.relative;
    EXPECT_EQ(entry->path, fs::path(disc().string() + "/") / c.expected) << c.relative;
    EXPECT_EQ(entry->type, c.type) << c.relative;
  }
  EXPECT_TRUE(FileExists("content.pdf"));
  EXPECT_TRUE(DirectoryExists("collection"));
}

// Reached through a link itself (a mount point, a folder of links), the disc's root is still the
// root: links into it stay inside.
TEST_F(ResolveDiscPathTest, TheRootMayBeReachedThroughALink) {
  fs::create_directory_symlink(disc(), root() / "mounted");
  fs::create_symlink(root() / "mounted/02_Contents/Content.pdf", disc() / "content.pdf");
  DiscResolver resolver(root() / "mounted/");
  const auto entry = resolver.Resolve("content.pdf");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->type, fs::file_type::regular);
}

class GetTempDirTest : public AppSandbox {};

TEST_F(GetTempDirTest, CreatesAPrivateFolderUnderTmpdir) {
  EXPECT_EQ(GetTempDir(), TempFolder().string() + "/");
  struct stat st {};
  ASSERT_EQ(lstat(TempFolder().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(GetTempDir(), TempFolder().string() + "/") << "a second call reuses the folder";
}

TEST_F(GetTempDirTest, TightensTheModeOfAnExistingFolder) {
  fs::create_directory(TempFolder());
  chmod(TempFolder().c_str(), 0755);
  EXPECT_EQ(GetTempDir(), TempFolder().string() + "/");
  struct stat st {};
  ASSERT_EQ(lstat(TempFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A folder of someone else's (or a link, or a file) in the place of the shared folder: a fresh
// folder for this process serves instead, the same for every call.
TEST_F(GetTempDirTest, ARefusedFolderGivesWayToAFreshOneOfThisProcess) {
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a link",
       [&] {
         fs::create_directory(root() / "elsewhere");
         fs::create_directory_symlink(root() / "elsewhere", TempFolder());
       }},
      {"a file", [&] { WriteFile(TempFolder(), "plain file"); }},
      {"a folder of another user",
       [&] {
         fs::create_directory(TempFolder());
         if (chown(TempFolder().c_str(), 65534, 65534) != 0) GTEST_SKIP() << "needs root to give a folder away";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root() / "elsewhere");
    fs::remove_all(TempFolder());
    c.make();
    if (IsSkipped()) return;
    const fs::path fresh = GetTempDir();
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(fresh.parent_path().parent_path(), tmpdir());
    EXPECT_TRUE(fresh.parent_path().filename().string().starts_with(TempFolder().filename().string() + "-"))
        << fresh;
    struct stat st {};
    ASSERT_EQ(lstat(fresh.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(GetTempDir(), fresh) << "a second call reuses the fresh folder";
    EXPECT_FALSE(fs::exists(root() / "elsewhere" / fresh.parent_path().filename()));
  }
}

// A TMPDIR that names no folder to make one in counts as unset: the folder goes under /tmp. A
// relative one would put it wherever the program runs, on the disc: it counts as unset too.
TEST_F(GetTempDirTest, ATmpdirThatIsRelativeOrUnusableCountsAsUnset) {
  fs::create_directory(disc() / "tmp");
  const struct {
    const char* what;
    std::string value;
  } cases[] = {
      {"missing", (root() / "no such folder").string()},
      {"a file", (root() / "plain file").string()},
      {"relative", "tmp"},
      {"relative with a slash", "./tmp"},
      {"empty", ""},
  };
  WriteFile(root() / "plain file", "x");
  const std::string shared = "/tmp/verbaluce-" + std::to_string(geteuid());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test_fixtures::ScopedEnv env("TMPDIR", c.value);
    const std::string folder = GetTempDir().string();
    // The shared folder, or a fresh one of this process beside it where someone else holds it.
    EXPECT_EQ(folder.rfind(shared, 0), 0u) << folder;
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::is_empty(disc() / "tmp"));
  }
}

TEST_F(GetTempDirTest, TheUsersRuntimeFolderServesWhenItIsPrivate) {
  const fs::path runtime = root() / "run";
  fs::create_directory(runtime);
  chmod(runtime.c_str(), 0700);
  const test_fixtures::ScopedEnv env("XDG_RUNTIME_DIR", runtime.string());
  EXPECT_EQ(GetTempDir(), (runtime / "verbaluce").string() + "/");
  struct stat st {};
  ASSERT_EQ(lstat((runtime / "verbaluce").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(GetTempDirTest, ARuntimeFolderThatIsNotPrivateIsPassedOver) {
  const fs::path runtime = root() / "run";
  const struct {
    const char* what;
    std::optional<std::string> value;
    std::function<void()> make;
  } cases[] = {
      {"unset", std::nullopt, [] {}},
      {"empty", "", [] {}},
      {"relative", "run", [&] { fs::create_directory(runtime); }},
      {"readable by others", runtime.string(),
       [&] {
         fs::create_directory(runtime);
         chmod(runtime.c_str(), 0755);
       }},
      {"a link to a private folder", runtime.string(),
       [&] {
         fs::create_directory(root() / "private");
         chmod((root() / "private").c_str(), 0700);
         fs::create_directory_symlink(root() / "private", runtime);
       }},
      {"missing", runtime.string(), [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(runtime);
    fs::remove_all(root() / "private");
    c.make();
    const test_fixtures::ScopedEnv env("XDG_RUNTIME_DIR", c.value);
    EXPECT_EQ(GetTempDir(), TempFolder().string() + "/");
  }
}

class OpenDocumentTest : public AppSandbox {};

TEST_F(OpenDocumentTest, OpensTheFileInItsFolder) {
  AddDiscFile("setup.exe");
  AddDiscFile("02_Contents/Content.pdf");
  OpenDocument("setup.exe");
  OpenDocument("02_Contents\\Content.pdf");
  OpenDocument("02_CONTENTS\\content.pdf");
  OpenDocument("..\\outside.pdf");  // refused by the boundary: nothing is launched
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
  CheckFailed = true;
  OpenDocument("02_Contents\\Content.pdf");
  OpenDocument("setup.exe");
  EXPECT_TRUE(Launches().empty());
  EXPECT_TRUE(TerminationRequested());
}

TEST(ProgramTexts, ExactTextsWithTheirLineBreaks) {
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
  for (std::size_t from = 0;;) {
    const std::size_t at = text.find(u"\n\r", from);
    lines.emplace_back(text.substr(from, at == std::u16string_view::npos ? at : at - from));
    if (at == std::u16string_view::npos) return lines;
    from = at + 2;
  }
}

TEST(ProgramTexts, WrongCDInformationHasItsFiveParagraphs) {
  const std::vector<std::u16string> lines = Lines(sWrongCDInformation);
  for (const std::u16string& line : lines)
    EXPECT_EQ(line.find_first_of(u"\n\r"), std::u16string::npos) << "a lone line feed or return";
  std::vector<std::vector<std::u16string>> paragraphs(1);
  for (const std::u16string& line : lines) {
    if (line.empty())
      paragraphs.emplace_back();
    else
      paragraphs.back().push_back(line);
  }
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
  EXPECT_NE(paragraphs[4][1][2], u' ');
}

TEST(ProgramTexts, FormatsTheMissingProclamation) {
  EXPECT_EQ(FormatText(sProclamationMissing, u"99999"),
            u"La Comunicazione numero 99999 non \u00e8 stata ancora tradotta oppure \u00e8 andata "
            u"perduta. La preghiamo di scegliere un\u2019altra Comunicazione.");
  EXPECT_EQ(FormatText(sProclamationMissing, u"").substr(0, 30), u"La Comunicazione numero  non \u00e8");
  EXPECT_EQ(FormatText(u"'%s' and %s", u"x"), u"'x' and %s");
}

TEST(ProgramTexts, FormatsTheNoticesOfPrintingAndOpening) {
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
  EXPECT_EQ(NarrowToWide("L\x92" "ANIMA \x93" "x\x94 \x96 \xe8"), u"L\u2019ANIMA \u201cx\u201d \u2013 \u00e8");
  EXPECT_EQ(WideToNarrow(u"\u2019\u201c\u201d\u2013\u00e0"), "\x92\x93\x94\x96\xe0");
  EXPECT_EQ(WideToNarrow(u"\u4e00x"), "?x");
  EXPECT_EQ(NarrowToUtf8("PUO\x92"), "PUO\xe2\x80\x99");
}

}  // namespace
