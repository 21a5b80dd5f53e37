// The whole verification run against small discs made in the test.
#ifndef _WIN32
#include <sys/stat.h>  // mkfifo
#endif


#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/cd_paths.h"
#include "base/check_failed.h"
#include "objstream/ObjStream.h"
#include "support/log_capture.h"
#include "verify/autorun_check.h"
#include "verify/verify_helpers.h"

namespace fs = std::filesystem;
using namespace verify_test;
using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

// The bytes are Latin-1. The literal is split after \xDC and \xFC because a hex escape takes in
// all hex digits that follow: the "be" of the next piece, or its "f", would otherwise become part
// of the number.
const std::string kMismatch = ": \xDC" "berpr\xFC" "fung fehlgeschlagen!";

// Keeps what the run reports, in call order, for the test to compare afterwards. It needs no lock
// because Run calls Execute directly on the test's own thread.
class RecordingProgress : public VerificationProgress {
 public:
  void ReportProgress(std::u16string_view text, std::int32_t progress) override {
    reports.emplace_back(std::u16string(text), progress);
  }
  void HideStatus() override { hidden = true; }
  void Logged(std::string_view text, std::string_view data) override {
    // Joins both parts in the form that the run's reason has: "Missing File" with a file name
    // becomes "Missing File | 07_HTML\0\0999.html". Empty data adds no separator, so one expected
    // text can serve for both.
    logged.push_back(std::string(text) + (data.empty() ? "" : " | " + std::string(data)));
  }

  std::vector<std::pair<std::u16string, std::int32_t>> reports;
  std::vector<std::string> logged;
  bool hidden = false;
};

class VerificationTest : public ::testing::Test {
 public:
  // CheckFailed is shared by the whole process and the failing runs set it, so it is cleared on
  // both sides of each test.
  void SetUp() override { CheckFailed = false; }
  void TearDown() override { CheckFailed = false; }

  void Sign(const TestKey& key = SigningKey()) { disc.Sign(key); }
  fs::path TempFile(const char* name) const { return fs::path(GetTempDir()) / name; }

  // Overwrites the caller's trusted key with SigningKey, so a disc signed with OtherKey counts as
  // untrusted. Each call uses a new check and a stop signal that nobody requests, but the same
  // progress object: the reports of a second run follow those of the first.
  VerificationResult Run(VerificationOptions options = {}) {
    options.trusted_key = SigningKey().key.public_key;
    StopSignal stop;
    TCheckInstallation check(progress, options, stop);
    return check.Execute();
  }

  ScopedTestDisc disc;
  // Must stay below disc, which it refers to. Entries changed before Sign end up in the signed
  // registry; later changes have no effect on the disc.
  Registry& registry = disc.registry;
  RecordingProgress progress;
};

TEST_F(VerificationTest, IntactDiscPassesThroughEveryStepAndHidesTheStatus) {
  Sign();
  ScopedLogCapture log;
  const VerificationResult result = Run();

  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Passed) << result.reason;
  EXPECT_FALSE(CheckFailed);
  EXPECT_TRUE(progress.hidden);
  // Five stage reports, then one for each of the 50 files of the random sample.
  ASSERT_EQ(progress.reports.size(), 5u + 50u);
  EXPECT_THAT(std::vector(progress.reports.begin(), progress.reports.begin() + 5),
              ElementsAre(Pair(u"Reading File System....", 0), Pair(u"Decrypting Setup....", 5),
                          Pair(u"Unpacking File Information....", 35), Pair(u"Reading File Information....", 50),
                          Pair(u"Verifying Installation....", 55)));
  // The sample counts on from 55, one step per file: i = 0 gives 56 and i = 49 gives 105, so the
  // end value is above 100.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(progress.reports[5 + i], std::make_pair(std::u16string(u"Verifying Installation...."), 56 + i));
  EXPECT_TRUE(progress.logged.empty());

  std::vector<std::pair<std::uint32_t, std::string>> methods;
  for (const LoggedMessage& m : log.Messages()) methods.emplace_back(m.kind, m.text);
  // A 6 comes before and a 7 after the work of each check. ElementsAre compares the whole list, so
  // this also shows that the checks run in this order and that an intact disc logs nothing else.
  EXPECT_THAT(methods, ElementsAre(Pair(6u, "CheckCompleteFiles"), Pair(7u, "CheckCompleteFiles"),
                                   Pair(6u, "CheckImportantFiles"), Pair(7u, "CheckImportantFiles"),
                                   Pair(6u, "CheckRandomFiles"), Pair(7u, "CheckRandomFiles")));
  EXPECT_FALSE(fs::exists(TempFile("registry.zip")));
  EXPECT_FALSE(fs::exists(TempFile("registry.raw")));
}

// Covers both kinds of folder key: those marked with ">" and a plain key that names a real folder.
// About 200 of them stand against the 21 files of WriteDiscFiles, so 50 draws that included folder
// keys would practically be certain to hit one.
TEST_F(VerificationTest, DirectoryKeysAreNeitherRequiredNorSampled) {
  // Values that no digest gives: drawing any of these keys would fail the run.
  registry.emplace_back(">no such folder", "never read");
  registry.emplace_back("07_HTML\\0", "not a digest");
  for (int i = 0; i < 200; ++i) registry.emplace_back(">07_HTML\\x" + std::to_string(i), "x");
  Sign();
  const VerificationResult result = Run();
  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Passed) << result.reason;
  EXPECT_FALSE(CheckFailed);
}

// Covers a leftover file under one name and an empty folder under the other. The failure table has
// the opposite case, a folder with something in it.
TEST_F(VerificationTest, LeftoverTemporaryFilesAreDeletedFirst) {
  Sign();
  WriteFile(TempFile("registry.zip"), "from an earlier run");
  fs::create_directories(TempFile("registry.raw"));  // an empty folder can go as well
  EXPECT_EQ(Run().outcome, VerificationResult::Outcome::Passed);
}

// In the texts, {tmp} stands for the private temporary folder and {disc} for the disc's root.
struct FailureCase {
  const char* name;
  // Runs after the disc is built and before Run. It signs the disc itself, so a row can choose
  // whether its change comes before signing, and is covered by the signature, or after it.
  std::function<void(VerificationTest&)> arrange;
  std::vector<std::string> logged;  // the messages the run reports
  // Compared in full with the result's reason, after Expand has filled in the folders.
  std::string reason;
  std::pair<std::u16string, std::int32_t> last_report;  // {u"", -1}: none at all
  // False in the rows that stop before the file checks, and also in UnreadableFile, which reaches
  // them but ends with an error instead of a verdict on a file.
  bool hidden;
};

// GoogleTest finds this function through the argument's type and prints the row's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class VerificationFailureTest : public VerificationTest, public ::testing::WithParamInterface<FailureCase> {};

// The table is filled at program start, before any test has its folders, so the paths can be put
// in only while the test runs. The rows write a file name directly after the mark, so both folder
// texts have to end with a separator.
std::string Expand(std::string text) {
  const std::pair<std::string, std::string> places[] = {{"{tmp}", GetTempDir().string()}, {"{disc}", GetStartDir().string()}};
  // Replaces every occurrence by searching again from the start. This ends only because a folder
  // path does not itself contain its mark.
  for (const auto& [key, value] : places)
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  return text;
}

TEST_P(VerificationFailureTest, FailsAsTheFailureTableSays) {
  const FailureCase& c = GetParam();
  c.arrange(*this);
  const VerificationResult result = Run();

  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Failed);
  EXPECT_TRUE(CheckFailed);
  EXPECT_EQ(result.reason, Expand(c.reason));
  std::vector<std::string> logged;
  for (const std::string& text : c.logged) logged.push_back(Expand(text));
  EXPECT_EQ(progress.logged, logged);
  // A negative progress in the row means that the run must end before its first report. The ASSERT
  // in the other branch protects the calls to back(), which need a non-empty list.
  if (c.last_report.second < 0) {
    EXPECT_TRUE(progress.reports.empty());
  } else {
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back().first, c.last_report.first);
    EXPECT_EQ(progress.reports.back().second, c.last_report.second);
  }
  EXPECT_EQ(progress.hidden, c.hidden);
  // The check is for regular files, not for existence, because two rows leave a folder under one
  // of these names on purpose. With the error code, a failing query gives false instead of
  // throwing.
  std::error_code ec;
  EXPECT_FALSE(fs::is_regular_file(TempFile("registry.zip"), ec));
  EXPECT_FALSE(fs::is_regular_file(TempFile("registry.raw"), ec));
}

// Serves as both the logged message and the reason. It has to be defined above kFailures, which
// copies it while the globals of this file are initialized from top to bottom.
const std::string kUnerasableZip = "Critical Error! Unerasable file exists in temp directory! | {tmp}registry.zip";
const std::string kUnerasableRaw = "Critical Error! Unerasable file exists in temp directory! | {tmp}registry.raw";

const FailureCase kFailures[] = {
    {"NoSignature", [](VerificationTest&) {}, {"Critical Error! registry.sig not found!"},
     "Critical Error! registry.sig not found!", {u"", -1}, false},
    {"NoKeyFile",
     [](VerificationTest& t) {
       t.Sign();
       // Relative paths reach the disc because ScopedTestDisc has made it the current directory.
       fs::remove("keyspace.pub");
     },
     {"Critical Error! keyspace.pub not found!"}, "Critical Error! keyspace.pub not found!", {u"", -1}, false},
    {"UnerasableLeftover",
     [](VerificationTest& t) {
       t.Sign();
       // WriteFile creates the parent, so "registry.zip" becomes a folder with a file in it.
       // Unlike the empty folder in the test above, it cannot be removed by a plain delete.
       WriteFile(t.TempFile("registry.zip") / "inside", "keeps the folder");
     },
     {kUnerasableZip}, kUnerasableZip, {u"Decrypting Setup....", 5}, false},
    {"UnerasableLeftoverRegistry",
     [](VerificationTest& t) {
       t.Sign();
       // The old archive can be deleted, so the run gets past the first name and fails at the
       // second. The test then also checks that no regular "registry.zip" is left.
       WriteFile(t.TempFile("registry.zip"), "from an earlier run");
       WriteFile(t.TempFile("registry.raw") / "inside", "keeps the folder");
     },
     {kUnerasableRaw}, kUnerasableRaw, {u"Decrypting Setup....", 5}, false},
    {"UntrustedKey", [](VerificationTest& t) { t.Sign(OtherKey()); },
     {"Error while decrypting | Untrusted signing key"}, "Error while decrypting | Untrusted signing key",
     {u"Unpacking File Information....", 35}, false},
    {"SignatureThatDoesNotDecrypt",
     [](VerificationTest& t) {
       t.Sign();
       // Builds a block that is correct except for its type byte at index 62, and encrypts it with
       // the right key. The key file from Sign stays valid, so the run gets as far as decoding the
       // block and fails there.
       std::vector<std::uint8_t> plain = PlainBlock(Bytes("PK"), 1);
       plain[62] = 3;
       const std::vector<std::uint8_t> block = RawBlock(SigningKey(), plain);
       WriteFile("registry.sig", std::string(block.begin(), block.end()));
     },
     {"Error while decrypting | RSA decoding error: Invalid block type"},
     "Error while decrypting | RSA decoding error: Invalid block type", {u"Unpacking File Information....", 35}, false},
    {"MissingFile",
     [](VerificationTest& t) {
       // Registered and signed, but never written to the disc. The run stops at 55, before any
       // file is sampled.
       t.registry.emplace_back("07_HTML\\0\\0999.html", "ABC");
       t.Sign();
     },
     {"Missing File | 07_HTML\\0\\0999.html"}, "Missing File | 07_HTML\\0\\0999.html",
     {u"Verifying Installation....", 55}, true},
    {"KeyOutsideTheDisc",
     [](VerificationTest& t) {
       t.registry.emplace_back("..\\etc\\passwd", "ABC");
       t.Sign();
     },
     {"Missing File | ..\\etc\\passwd"}, "Missing File | ..\\etc\\passwd", {u"Verifying Installation....", 55}, true},
    {"ChangedImportantFile",
     [](VerificationTest& t) {
       t.Sign();
       // The signature covers the registry and not the files themselves. A change after signing
       // therefore leaves it valid, and only the digest comparison notices.
       WriteFile("07_HTML/default.css", "body{color:red}");
     },
     {"Datei 07_HTML\\default.css" + kMismatch}, "Datei 07_HTML\\default.css" + kMismatch,
     {u"Verifying Installation....", 55}, true},
    {"LowerCaseDigest",
     [](VerificationTest& t) {
       // Changed before signing, so the registry is accepted and the comparison of the digest
       // texts fails on letter case alone. A digest made only of digits would not be changed by
       // this loop. The cast is needed because tolower is undefined for negative char values.
       for (auto& [name, digest] : t.registry)
         if (name == "09_data\\qz.od")
           for (char& c : digest) c = char(std::tolower(static_cast<unsigned char>(c)));
       t.Sign();
     },
     {"Datei 09_data\\qz.od" + kMismatch}, "Datei 09_data\\qz.od" + kMismatch, {u"Verifying Installation....", 55},
     true},
#ifndef _WIN32
    {"UnreadableFile",
     [](VerificationTest& t) {
       // Puts a named pipe in the file's place. The name still exists, so it does not count as
       // missing, and the failure comes from opening it. The reason is then the error text, with
       // nothing logged and the status left visible.
       t.Sign();
       fs::remove("07_HTML/default.css");
       ::mkfifo("07_HTML/default.css", 0600);
     },
     {}, "Cannot open file {disc}07_HTML/default.css: Invalid argument",
     {u"Verifying Installation....", 55}, false},
#endif
};

// The row names become part of the test names, so they must be unique and consist of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Table, VerificationFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The entry goes before signing and the file after it. With no entry, the comparison of the
// registry with the disc has nothing to miss; the list of important files still names the file and
// gives the "deleted" message. Here \xF6 needs no split, since "s" is not a hex digit.
TEST_F(VerificationTest, ImportantFileMissingFromDiscAndRegistryIsDeleted) {
  std::erase_if(registry, [](const auto& e) { return e.first == "09_data\\index.html"; });
  Sign();
  fs::remove("09_data/index.html");
  const VerificationResult result = Run();
  EXPECT_EQ(result.reason, "Datei 09_data\\index.html: Wurde gel\xF6scht!");
  EXPECT_EQ(progress.logged, std::vector<std::string>{result.reason});
  EXPECT_TRUE(progress.hidden);
}

// The counterpart of the test above: the file is on the disc but has no digest to compare with,
// which counts as a mismatch and not as deleted.
TEST_F(VerificationTest, ImportantFileWithoutRegistryEntryFails) {
  std::erase_if(registry, [](const auto& e) { return e.first == "07_HTML\\IMAGES\\spacer.gif"; });
  Sign();
  EXPECT_EQ(Run().reason, "Datei 07_HTML\\IMAGES\\spacer.gif" + kMismatch);
}

// The 21 files of WriteDiscFiles stay correct beside 100 wrong ones. Fifty independent draws would
// miss all the wrong ones with a chance of (21/121)^50, about 1e-38.
TEST_F(VerificationTest, ChangedSampledFilesFailTheSample) {
  // Every file but the important ones differs from its registration: the first draw of one fails.
  for (int i = 0; i < 100; ++i) {
    const std::string name = "07_HTML\\1\\" + std::to_string(1000 + i) + ".html";
    WriteFile(disc.root() / "07_HTML/1" / (std::to_string(1000 + i) + ".html"), "changed");
    registry.emplace_back(name, "0123456789ABCDEF");
  }
  Sign();
  ScopedLogCapture log;
  const VerificationResult result = Run();
  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Failed);
  EXPECT_THAT(result.reason, ::testing::StartsWith("Datei 07_HTML\\1\\1"));
  EXPECT_THAT(result.reason, ::testing::EndsWith(kMismatch));
  EXPECT_TRUE(progress.hidden);
  // The sample's method is left before the flag is set.
  const auto messages = log.Messages();
  // Guards the index below, which would wrap around if there were fewer than two messages.
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[messages.size() - 2].text, result.reason);
  EXPECT_EQ(messages.back().kind, 7u);
  EXPECT_EQ(messages.back().text, "CheckRandomFiles");
}

// Neither changed file is an important one, so the run gets as far as the full check. That check
// goes on after a mismatch and logs each one, while the reason keeps the first. Progress still
// ends at 105, as with the sample.
TEST_F(VerificationTest, FullCheckListsEveryMismatch) {
  Sign();
  WriteFile("07_HTML/0/0182.html", "changed");
  WriteFile("07_HTML/0/0183.html", "changed too");
  VerificationOptions options;
  options.check_all_files = true;
  const VerificationResult result = Run(options);
  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Failed);
  EXPECT_EQ(progress.logged,
            (std::vector<std::string>{"Datei 07_HTML\\0\\0182.html" + kMismatch, "Datei 07_HTML\\0\\0183.html" + kMismatch}));
  EXPECT_EQ(result.reason, progress.logged.front());
  EXPECT_EQ(progress.reports.back().second, 105);
}

TEST_F(VerificationTest, DamagedRegistriesFailWithoutAMessageAndLeaveTheStatus) {
  // A set in a valid archive with a valid signature: decrypting and unpacking succeed, and the run
  // fails only when it looks at the type of the object.
  DSet set;
  set.Insert(Atom::String("07_HTML\\default.css"));
  WriteSignatureOf(disc.root(), set, SigningKey());
  VerificationResult result = Run();
  EXPECT_EQ(result.reason, "The file registry is not a map");
  EXPECT_TRUE(CheckFailed);

  // Now the object is a map, but its key is a number instead of a file name. The checks on
  // progress below cover both runs, since its lists are not cleared in between.
  DMap numbers;
  numbers.Put(Atom::Integer(1), Atom::String("ABC"));
  WriteSignatureOf(disc.root(), numbers, SigningKey());
  result = Run();
  EXPECT_EQ(result.reason, "Assertion failure");
  EXPECT_TRUE(progress.logged.empty());
  EXPECT_FALSE(progress.hidden);
  EXPECT_EQ(progress.reports.back(), std::make_pair(std::u16string(u"Verifying Installation...."), 55));
}

// The order decides which file is named when several are wrong. WriteDiscFiles also builds the
// test disc from this list.
TEST(ImportantFiles, AreTheSeventeenInTheirOrder) {
  EXPECT_EQ(ImportantFiles(), (std::vector<std::string>{
                                  "02_Contents\\Content.pdf",
                                  "02_Contents\\Introduction.pdf",
                                  "07_HTML\\IMAGES\\bottomleft.gif",
                                  "07_HTML\\IMAGES\\bottommiddle.gif",
                                  "07_HTML\\IMAGES\\bottomright.gif",
                                  "07_HTML\\IMAGES\\spacer.gif",
                                  "07_HTML\\IMAGES\\topleft.gif",
                                  "07_HTML\\IMAGES\\topmiddle.gif",
                                  "07_HTML\\IMAGES\\topright.gif",
                                  "07_HTML\\themes_overview.html",
                                  "07_HTML\\default.css",
                                  "09_data\\Images\\qz_top01.gif",
                                  "09_data\\Images\\qz_top02.gif",
                                  "09_data\\qz.od",
                                  "09_data\\qzt.od",
                                  "09_data\\qzs.od",
                                  "09_data\\index.html",
                              }));
}

TEST_F(VerificationTest, ImportantFilesAreCheckedInTheirOrderNotInKeyOrder) {
  // "07_HTML\\default.css" comes first in key order, "07_HTML\\themes_overview.html" in the table.
  std::erase_if(registry, [](const auto& e) { return e.first == "07_HTML\\default.css"; });
  Sign();
  // Now both files are wrong. Going by key order, the run would name default.css as deleted; going
  // by the table, it meets the changed themes_overview.html first.
  fs::remove("07_HTML/default.css");
  WriteFile("07_HTML/themes_overview.html", "changed");
  EXPECT_EQ(Run().reason, "Datei 07_HTML\\themes_overview.html" + kMismatch);
}

// The checks on their own, against a registry set directly.
class RegistryCheckTest : public VerificationTest {
 protected:
  // Skips signature, archive and disc comparison and hands the entries straight to the sampling.
  // It starts at 55, where a whole run stands at this point, so last_progress minus 55 is the
  // number of counted draws.
  bool Sample(std::int32_t count, const Registry& entries) {
    auto map = std::make_unique<DMap>();
    for (const auto& [k, v] : entries) map->Put(Atom::String(k), Atom::String(v));
    StopSignal stop;
    TCheckInstallation check(progress, {}, stop);
    check.SetRegistry(std::move(map));
    check.SetProgress(55);
    const bool passed = check.CheckRandomFiles(count);
    last_progress = check.Progress();
    return passed;
  }
  std::int32_t last_progress = 0;
};

TEST_F(RegistryCheckTest, SampleWithoutDrawableFilesPassesWithoutDrawing) {
  EXPECT_TRUE(Sample(50, {{">07_HTML", "0"}, {"07_HTML\\0", "0"}}));
  EXPECT_TRUE(Sample(50, {}));
  EXPECT_EQ(last_progress, 55);
  EXPECT_TRUE(progress.reports.empty());
  EXPECT_FALSE(CheckFailed);
}

// With one file to draw from, three draws must take it three times: files are put back after a
// draw, and each draw counts, giving 55 + 3 = 58. Counts of 0 and -1 pass without a draw.
TEST_F(RegistryCheckTest, SampleReadsEveryDrawAndCountsProgress) {
  Registry file;
  for (const auto& entry : registry)
    if (entry.first == "07_HTML\\default.css") file.push_back(entry);
  file.emplace_back(">07_HTML", "0");
  EXPECT_TRUE(Sample(3, file));
  EXPECT_EQ(last_progress, 58);
  EXPECT_EQ(progress.reports.size(), 3u);
  EXPECT_TRUE(Sample(0, file));
  EXPECT_TRUE(Sample(-1, file));

  file[0].second = "00";
  EXPECT_FALSE(Sample(3, file));
  EXPECT_TRUE(CheckFailed);
}

TEST_F(RegistryCheckTest, FirstKeyIsDrawnLikeEveryOther) {
  // Four files of which only the first in key order is registered wrongly: 200 draws miss it only
  // with a chance of (3/4)^200, below 1e-24.
  Registry files;
  for (const auto& entry : registry)
    if (entry.first.starts_with("07_HTML\\IMAGES\\b") || entry.first == "07_HTML\\IMAGES\\spacer.gif")
      files.push_back(entry);
  // The prefix matches bottomleft, bottommiddle and bottomright; spacer makes four. The chance
  // given above rests on this number, and files[0] needs a non-empty list.
  ASSERT_EQ(files.size(), 4u);
  files[0].second = "wrong";
  EXPECT_FALSE(Sample(200, files));
}

}  // namespace
