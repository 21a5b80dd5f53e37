// The publisher's way to a disc that every reader accepts: `check` before signing, a layout in
// other case signed and passing, and `verify` of the disc's ISO image as each reader sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "build_settings.h"
#include "tools/tool_helpers.h"

namespace fs = std::filesystem;

namespace {

// Builds one demo disc per suite, since making it takes a whole run of the tool, and shares it
// between the tests. The shared disc is for reading: a test that changes files takes Copy() first,
// so the tests pass in whatever order they run.
class PublisherWorkflowTest : public ::testing::Test {
 protected:
  // folder_ has to be set before the tool runs, because Disc() reads it to form the path. The exit
  // code isn't judged here; the result is kept so that SetUp() can report it in each test.
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    result_ = new ProcessResult(RunTool({"demo", Disc().string(), "--proclamations", "20", "--seed", "3"}));
  }
  // The folder's destructor removes the demo disc with everything in it, so Disc() must not be
  // used after this.
  static void TearDownTestSuite() {
    delete result_;
    delete folder_;
  }
  // A fatal failure in SetUp() keeps the test body from running, so a demo disc that could not be
  // made shows the tool's own error text instead of a row of failures that follow from it.
  void SetUp() override { ASSERT_EQ(result_->exit_code, 0) << result_->err; }

  static fs::path Disc() { return folder_->path() / "disc"; }
  // A copy of the demo disc to change.
  fs::path Copy() {
    // The counter gives the copies of one test the names 0, 1, 2 and so on, so a test that loops
    // over cases gets an unchanged disc each time.
    const fs::path copy = copies_.path() / std::to_string(copy_count_++);
    // Without the recursive option the contents of the subfolders would be left out of the copy.
    fs::copy(Disc(), copy, fs::copy_options::recursive);
    return copy;
  }

  // Static, because googletest makes a new fixture object for each test while the disc has to
  // outlive them all.
  static TempFolder* folder_;
  static ProcessResult* result_;
  // One folder per test object: the copies and images of a test go when it ends, and stay out of
  // the shared disc.
  TempFolder copies_;
  int copy_count_ = 0;
};

TempFolder* PublisherWorkflowTest::folder_ = nullptr;
ProcessResult* PublisherWorkflowTest::result_ = nullptr;

// What a disc without start programs is warned of: a test disc may lack them.
const std::string kProgramWarnings =
    "warning: missing: verbaluce-autorun.exe (the Windows start program)\n"
    "warning: missing: linux/verbaluce-autorun (the Linux start program)\n";

// Renames every file and folder below root to lower case, deepest first.
void LowerCaseAll(const fs::path& root) {
  // The paths are collected before the first rename, because changing a tree while a directory
  // iterator walks it leaves open which entries the iterator still reports.
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) paths.push_back(entry.path());
  // Descending order puts a path before its own prefix: 07_HTML/IMAGES/topright.gif, then
  // 07_HTML/IMAGES, then 07_HTML. A parent is thus renamed after its contents, and the paths still
  // to come stay valid.
  std::sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) { return a.string() > b.string(); });
  for (const fs::path& path : paths) {
    std::string name = path.filename().string();
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char of a non-ASCII name can have.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (name != path.filename().string()) fs::rename(path, path.parent_path() / name);
  }
}

// Signs a disc whose names were all turned to lower case and expects both kinds of verification
// and the check to find every file under its changed name.
TEST_F(PublisherWorkflowTest, AWholeLayoutInLowerCaseIsSignedAndPasses) {
  const fs::path disc = Copy();
  LowerCaseAll(disc);
  // Makes sure that the renaming reached a nested folder before anything is signed; otherwise the
  // test could pass on a layout that never changed.
  ASSERT_TRUE(fs::is_directory(disc / "07_html" / "images"));
  if (build_settings::DemoPrivateKeyPath.empty()) GTEST_SKIP() << "the build trusts a key whose private part it lacks";
  const ProcessResult sign = RunTool({"sign", disc.string(), "--key", std::string(build_settings::DemoPrivateKeyPath)});
  ASSERT_EQ(sign.exit_code, 0) << sign.err;
  // The empty string stands for the run without a mode option; it is left out of the arguments
  // below, so the tool doesn't receive an empty argument.
  for (const char* mode : {"--full", ""}) {
    std::vector<std::string> args{"verify"};
    if (*mode) args.push_back(mode);
    args.push_back(disc.string());
    const ProcessResult r = RunTool(args);
    EXPECT_EQ(r.exit_code, 0) << mode << r.out;
    // The leading line break demands that the verdict is a whole line of its own and the last one.
    EXPECT_TRUE(r.out.ends_with("\nverification passed\n")) << mode << r.out;
  }
  // The whole output is compared: a file that the check missed because of its case would add a
  // line before the two known warnings.
  EXPECT_EQ(RunTool({"check", disc.string()}).out, kProgramWarnings + "check passed (2 warnings)\n");
}

// The unchanged demo disc is the base line of the damage cases below: two warnings and nothing
// else, on standard output, with an exit code of 0.
TEST_F(PublisherWorkflowTest, CheckPassesTheDemoDisc) {
  const ProcessResult r = RunTool({"check", Disc().string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, kProgramWarnings + "check passed (2 warnings)\n");
  EXPECT_EQ(r.err, "");
}

// Makes one change per case to a fresh copy and compares the whole output. The order of the lines
// is pinned too: missing fixed files and folders come before the program warnings, while booklets,
// search files, refused names and the key come after them.
TEST_F(PublisherWorkflowTest, CheckNamesEveryProblemOfADamagedDisc) {
  TempFolder keys;
  // Makes a second key pair, whose public file takes the place of the disc's own in the case of
  // the other key.
  ASSERT_EQ(RunTool({"keygen", (keys.path() / "other").string()}).exit_code, 0);
  // The name is used twice, to delete the file and to build the expected line, so both must stay
  // the path relative to the disc's root.
  const std::string booklet = "05_Vellaro/Theme Booklets/10 DIO RISOLVE LE NOSTRE QUESTIONI DELLO SPAZIO.pdf";
  const std::string& w = kProgramWarnings;
  const std::string failed = "check failed: 1 problem (2 warnings)\n";
  const struct {
    const char* name;
    std::function<void(const fs::path&)> change;
    // 1 as soon as there is a problem; warnings alone leave it at 0, as in the cases without side
    // indexes or autorun files.
    int status;
    std::string out;
  } cases[] = {
      {"a deleted fixed document", [](const fs::path& d) { fs::remove(d / "02_Contents/Content.pdf"); }, 1,
       "missing: 02_Contents/Content.pdf (a fixed document)\n" + w + failed},
      {"a deleted frame picture", [](const fs::path& d) { fs::remove(d / "07_HTML/IMAGES/topright.gif"); }, 1,
       "missing: 07_HTML/IMAGES/topright.gif (a frame picture)\n" + w + failed},
      {"the folder of the frame pictures deleted", [](const fs::path& d) { fs::remove_all(d / "07_HTML/IMAGES"); }, 1,
       "missing folder: 07_HTML/IMAGES\n" + w + failed},
      {"the folder of the pages deleted", [](const fs::path& d) { fs::remove_all(d / "07_HTML"); }, 1,
       "missing folder: 07_HTML\n" + w + failed},
      {"a folder in the place of the topic table",
       [](const fs::path& d) {
         // The file has to go first: a folder can't be created under a name that a file still
         // holds.
         fs::remove(d / "07_HTML/themen.tab");
         fs::create_directory(d / "07_HTML/themen.tab");
       },
       1, "a folder, not a file: 07_HTML/themen.tab (the topic table)\n" + w + failed},
      {"a deleted booklet", [&](const fs::path& d) { fs::remove(d / booklet); }, 1,
       w + "missing: " + booklet + " (booklet 10)\n" + failed},
      {"a deleted search file", [](const fs::path& d) { fs::remove(d / "09_data/qzs.od"); }, 1,
       w + "missing: 09_data/qzs.od (the search's stop words)\n" + failed},
      {"a side index cut short",
       [](const fs::path& d) { fs::resize_file(d / "09_data/qz.idx", fs::file_size(d / "09_data/qz.idx") - 1); }, 1,
       w + "search: 09_data/qz.idx does not match 09_data/qz.od: damaged; run verbaluce-cd index\n" + failed},
      {"a side index of the titles made from other titles",
       [](const fs::path& d) { fs::copy_file(d / "09_data/qz.idx", d / "09_data/qzt.idx", fs::copy_options::overwrite_existing); }, 1,
       w + "search: 09_data/qzt.idx does not match 09_data/qzt.od: made from an index file of another size; run verbaluce-cd index\n" + failed},
      {"no side indexes (they are optional)",
       [](const fs::path& d) {
         fs::remove(d / "09_data/qz.idx");
         fs::remove(d / "09_data/qzt.idx");
       },
       0, w + "check passed (2 warnings)\n"},
      {"a Windows device name", [](const fs::path& d) { WriteFileBytes(d / "02_Contents/nul.txt", "x"); }, 1,
       w + "refused name: 02_Contents/nul.txt: a Windows device name\n" + failed},
      {"two names that differ only in case", [](const fs::path& d) { WriteFileBytes(d / "07_HTML/Default.css", "x"); },
       1, w + "refused name: 07_HTML/default.css: differs from 07_HTML/Default.css only in case\n" + failed},
      {"the key file of another key",
       [&](const fs::path& d) {
         // Without overwrite_existing the copy would fail, as the disc already has a keyspace.pub.
         fs::copy_file(keys.path() / "other" / "keyspace.pub", d / "keyspace.pub", fs::copy_options::overwrite_existing);
       },
       1,
       w + "key: keyspace.pub is not the key that this build trusts; its start program will take the disc for a "
           "wrong one\n" + failed},
      {"no autorun files",
       [](const fs::path& d) {
         fs::remove(d / "autorun");
         fs::remove(d / "autorun.inf");
       },
       0,
       "warning: missing: autorun.inf (what Windows starts from the disc)\n"
       "warning: missing: autorun (what a Linux desktop starts from the disc)\n" +
           w + "check passed (4 warnings)\n"},
  };
  // Each case starts from its own copy, so the damage doesn't add up and the count of one problem
  // holds for every failing case.
  for (const auto& c : cases) {
    const fs::path disc = Copy();
    c.change(disc);
    const ProcessResult r = RunTool({"check", disc.string()});
    EXPECT_EQ(r.exit_code, c.status) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

// A page changed after `index`: both search files miss its new word and title.
TEST_F(PublisherWorkflowTest, CheckFindsSearchFilesThatNoLongerMatchThePages) {
  // The page is rewritten without running the index again, which leaves the search files
  // describing the old text.
  const fs::path disc = Copy();
  WriteFileBytes(disc / "07_HTML/0/0001.html",
                 "<html><head><title>Nuovo titolo</title></head><body><p>zzparola</p></body></html>");
  const ProcessResult r = RunTool({"check", disc.string()});
  EXPECT_EQ(r.exit_code, 1);
  // Just the start of this line is compared; what follows the colon is left open. The line on the
  // titles below is compared to its end.
  EXPECT_NE(r.out.find("search: 09_data/qz.od does not match the pages: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("search: 09_data/qzt.od does not match the pages' titles: 1 title differs, the first: 0001; "
                       "run verbaluce-cd index\n"),
            std::string::npos)
      << r.out;
  // Two problems from one changed page: the file of the words and the file of the titles are
  // judged separately.
  EXPECT_TRUE(r.out.ends_with("check failed: 2 problems (2 warnings)\n")) << r.out;
  // Indexed again, the disc passes.
  ASSERT_EQ(RunTool({"index", disc.string()}).exit_code, 0);
  // Passing now shows that the index command rewrote both search files, and that the changed page
  // itself was no problem to the check.
  EXPECT_EQ(RunTool({"check", disc.string()}).exit_code, 0);
}

// Any exit code other than 0 counts as not installed, including the -1 of a run that was killed or
// ran out of time; the image tests are then skipped, not failed.
bool HaveXorriso() { return RunProcess("xorriso", {"-version"}).exit_code == 0; }

TEST_F(PublisherWorkflowTest, VerifyOfAnImageChecksEachTreeAsItsReaderSeesIt) {
  if (!HaveXorriso()) GTEST_SKIP() << "xorriso is not installed";
  // The image goes into the folder of this test, beside the numbered copies, so the shared disc
  // isn't changed.
  const fs::path image = copies_.path() / "demo.iso";
  ASSERT_EQ(RunTool({"iso", Disc().string(), image.string()}).exit_code, 0);
  const ProcessResult good = RunTool({"verify", image.string()});
  EXPECT_EQ(good.exit_code, 0) << good.err;
  // Each tree gets its own verdict, Joliet first. Comparing the whole text also shows that a good
  // image brings no log lines.
  EXPECT_EQ(good.out, "Joliet tree (what Windows reads): verification passed\n"
                      "Rock Ridge tree (what Linux reads): verification passed\n");

  // A page changed after signing fails in both trees, and the sample of the quick check is not
  // what finds it: every file is checked.
  const fs::path disc = Copy();
  // One added space is enough: the page still reads the same, but its bytes no longer match what
  // was signed.
  WriteFileBytes(disc / "07_HTML/0/0003.html", ReadFileBytes(disc / "07_HTML/0/0003.html") + " ");
  const fs::path changed = copies_.path() / "changed.iso";
  ASSERT_EQ(RunTool({"iso", disc.string(), changed.string()}).exit_code, 0);
  const ProcessResult bad = RunTool({"verify", changed.string()});
  EXPECT_EQ(bad.exit_code, 1);
  // Each tree reports the file twice, once as a log line and once as the reason of the failed
  // verification, which makes four lines for one changed page.
  EXPECT_EQ(bad.out,
            "Joliet tree (what Windows reads): log Datei 07_HTML\\0\\0003.html: Überprüfung fehlgeschlagen!\n"
            "Joliet tree (what Windows reads): verification failed: Datei 07_HTML\\0\\0003.html: Überprüfung "
            "fehlgeschlagen!\n"
            "Rock Ridge tree (what Linux reads): log Datei 07_HTML\\0\\0003.html: Überprüfung fehlgeschlagen!\n"
            "Rock Ridge tree (what Linux reads): verification failed: Datei 07_HTML\\0\\0003.html: Überprüfung "
            "fehlgeschlagen!\n");
}

// An image made elsewhere, whose Joliet tree cut a long name and renamed one with a colon: the
// names are reported as such, and the Windows reader's tree fails.
TEST_F(PublisherWorkflowTest, VerifyOfAnImageNamesWhatItsJolietTreeCutOrRenamed) {
  if (!HaveXorriso()) GTEST_SKIP() << "xorriso is not installed";
  const fs::path disc = Copy();
  // 106 letters and ".pdf" make 110 characters. The Joliet name expected below has 103: 100
  // letters and ".pd", so the cut takes six letters and the last one of the extension.
  const std::string long_name = std::string(106, 'x') + ".pdf";
  // Both files are added to a signed disc without signing it again, so the verification also lists
  // them as unlisted.
  WriteFileBytes(disc / "02_Contents" / long_name, "long");
  WriteFileBytes(disc / "02_Contents" / "Q&A: intro.pdf", "colon");
  const fs::path image = copies_.path() / "cut.iso";
  // Calls xorriso directly instead of the tool's own iso command; -J asks for the Joliet tree and
  // -r for the Rock Ridge tree.
  const ProcessResult made = RunProcess("xorriso", {"-as", "mkisofs", "-quiet", "-input-charset", "utf-8", "-J",
                                                    "-joliet-long", "-r", "-o", image.string(), disc.string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const ProcessResult r = RunTool({"verify", image.string()});
  EXPECT_EQ(r.exit_code, 1);
  const std::string joliet = "Joliet tree (what Windows reads): ";
  // The lines are searched one by one, so their order and other lines are left open. The Rock
  // Ridge tree still has the long name in full, while the Joliet tree logs the name with the colon
  // in its renamed form.
  for (const std::string& line :
       {joliet + "02_Contents/" + long_name + " is cut to " + std::string(100, 'x') + ".pd\n",
        joliet + "02_Contents/Q&A: intro.pdf is renamed Q&A_ intro.pdf\n",
        std::string("Rock Ridge tree (what Linux reads): log Unlisted File | 02_Contents\\") + long_name + "\n",
        joliet + "log Unlisted File | 02_Contents\\Q&A_ intro.pdf\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

}  // namespace
