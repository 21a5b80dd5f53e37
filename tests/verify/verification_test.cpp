// The whole verification run against small discs made in the test.
#ifndef _WIN32
#include <sys/stat.h>  // mkfifo
#endif

#include <algorithm>
#include <chrono>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/cd_paths.h"
#include "base/check_failed.h"
#include "base/process.h"
#include "fixtures/byte_damage.h"
#include "objstream/ObjStream.h"
#include "support/log_capture.h"
#include "verify/autorun_check.h"
#include "verify/verify_helpers.h"

namespace fs = std::filesystem;
using namespace verify_test;
using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

// The German text is in a single-byte encoding, where DC is a capital U umlaut and FC a small one.
// The literal is split after each escape because a hex escape takes in all the hex digits that
// follow: unsplit, the first would swallow the letters b and e as well.
const std::string kMismatch = ": \xDC" "berpr\xFC" "fung fehlgeschlagen!";

// Keeps what a run reports, in the order of the calls, for the test to compare. Nothing is cleared
// between runs, so a test that needs the lists of one run alone assigns a fresh object before it.
class RecordingProgress : public VerificationProgress {
 public:
  void ReportProgress(std::u16string_view text, std::int32_t progress) override {
    reports.emplace_back(std::u16string(text), progress);
    // Runs in the middle of the check, after the report is stored. Tests use it to request a stop
    // or to look at the temporary folder at a known step.
    if (on_report) on_report(progress);
  }
  void HideStatus() override { hidden = true; }
  void Logged(std::string_view text, std::string_view data) override {
    logged.push_back(std::string(text) + (data.empty() ? "" : " | " + std::string(data)));
  }
  void Unlisted(std::string_view disc_relative) override { unlisted.emplace_back(disc_relative); }

  std::vector<std::pair<std::u16string, std::int32_t>> reports;
  std::vector<std::string> logged;
  std::vector<std::string> unlisted;
  bool hidden = false;
  std::function<void(std::int32_t)> on_report;
};

// Every path below dir, relative to it, sorted.
std::vector<std::string> Tree(const fs::path& dir) {
  // Errors go to ec and end the loop, so a folder that does not exist gives an empty list.
  std::vector<std::string> entries;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(fs::relative(it->path(), dir).generic_string());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Gives each test a small disc, a recorder and a check that runs against them. A test changes the
// disc or its registry, calls Sign() so that the signature covers the change, may alter files
// afterwards so that they no longer fit, and then calls Run(). Several runs on one disc are
// possible, since Run() uses up the check and the next call makes another.
class VerificationTest : public ::testing::Test {
 public:
  // CheckFailed is global and outlives a test, so it is reset on both sides; tests that expect a
  // pass after a failed run reset it in between.
  void SetUp() override { CheckFailed = false; }
  void TearDown() override { CheckFailed = false; }

  void Sign(const TestKey& key = SigningKey()) { disc.Sign(key); }
  fs::path TempFile(const std::string& name) const { return fs::path(GetTempDir()) / name; }

  // The check of the next run (made with the options when there is none yet), so that a test
  // knows the run's temporary names beforehand.
  TCheckInstallation& NextCheck(VerificationOptions options = {}) {
    // Options count only for the call that makes the check. A test that has called NextCheck()
    // without options cannot pass others to Run() afterwards.
    if (!check_) {
      options.trusted_key = SigningKey().key.public_key;
      options.trusted_ed25519_key = ed25519_key;
      check_ = std::make_unique<TCheckInstallation>(progress, options, stop_);
    }
    return *check_;
  }

  VerificationResult Run(VerificationOptions options = {}) {
    const VerificationResult result = NextCheck(options).Execute();
    // Moving the pointer leaves check_ empty for the next run but keeps the finished check alive.
    // References from NextCheck() thus stay valid after Run(), until the run after it.
    last_check_ = std::move(check_);
    return result;
  }

  void RequestStop() { stop_.Request(); }

  ScopedTestDisc disc;
  // An alias for the disc's own list: what a test changes here is what the next Sign() writes.
  Registry& registry = disc.registry;
  RecordingProgress progress;
  TempFolder outside;  // beside the disc
  // The Ed25519 key whose signature the runs require, as a build with that setting does; none:
  // the build without it.
  std::optional<Ed25519PublicKey> ed25519_key;

 private:
  StopSignal stop_;
  std::unique_ptr<TCheckInstallation> check_, last_check_;
};

TEST_F(VerificationTest, IntactDiscPassesThroughEveryStepAndHidesTheStatus) {
  Sign();
  ScopedLogCapture log;
  const VerificationResult result = Run();

  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Passed) << result.reason;
  EXPECT_FALSE(CheckFailed);
  EXPECT_TRUE(progress.hidden);
  ASSERT_EQ(progress.reports.size(), 5u + 50u);
  EXPECT_THAT(std::vector(progress.reports.begin(), progress.reports.begin() + 5),
              ElementsAre(Pair(u"Reading File System....", 0), Pair(u"Decrypting Setup....", 5),
                          Pair(u"Unpacking File Information....", 35), Pair(u"Reading File Information....", 50),
                          Pair(u"Verifying Installation....", 55)));
  // The sample counts on from 55 by one a draw, so the last of the 50 draws reports 105; the
  // number is not held at 100.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(progress.reports[5 + i], std::make_pair(std::u16string(u"Verifying Installation...."), 56 + i));
  EXPECT_TRUE(progress.logged.empty());

  std::vector<std::pair<std::uint32_t, std::string>> methods;
  for (const LoggedMessage& m : log.Messages()) methods.emplace_back(m.kind, m.text);
  // Kind 6 marks the entry into a method and kind 7 its end, so the list pins both the order of
  // the four checks and that none runs inside another.
  EXPECT_THAT(methods, ElementsAre(Pair(6u, "CheckCompleteFiles"), Pair(7u, "CheckCompleteFiles"),
                                   Pair(6u, "CheckUnlistedFiles"), Pair(7u, "CheckUnlistedFiles"),
                                   Pair(6u, "CheckImportantFiles"), Pair(7u, "CheckImportantFiles"),
                                   Pair(6u, "CheckRandomFiles"), Pair(7u, "CheckRandomFiles")));
  EXPECT_TRUE(Tree(GetTempDir()).empty());
}

TEST_F(VerificationTest, AStopDuringTheDecryptionEndsItBeforeTheNextBlock) {
  Sign();
  // A last block that does not decode: a decryption that read it would fail the run.
  std::vector<std::uint8_t> type3 = PlainBlock(Bytes("end"), 1);
  type3[62] = 3;
  const std::vector<std::uint8_t> bad = RawBlock(SigningKey(), type3);
  WriteFile("registry.sig", ReadFile("registry.sig") + std::string(bad.begin(), bad.end()));
  progress.on_report = [&](std::int32_t at) {
    if (at == 5) RequestStop();  // the step that decrypts comes next
  };
  const VerificationResult result = Run();
  // A stop is an outcome of its own: no message, no CheckFailed, and the temporary files go all
  // the same.
  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Stopped);
  EXPECT_TRUE(progress.logged.empty());
  EXPECT_FALSE(CheckFailed);
  EXPECT_EQ(progress.reports.back(), std::make_pair(std::u16string(u"Decrypting Setup...."), 5));
  EXPECT_TRUE(Tree(GetTempDir()).empty());
}

TEST_F(VerificationTest, DirectoryKeysAreNeitherRequiredNorSampled) {
  // ">" keys carry values that no digest gives: drawing any of them would fail the run.
  registry.emplace_back(">no such folder", "never read");
  // Here the value "0" marks the folder; the next test registers the same name with another value,
  // and there it fails as a changed file.
  registry.emplace_back("07_HTML\\0", "0");  // a directory registered without ">"
  for (int i = 0; i < 200; ++i) registry.emplace_back(">07_HTML\\x" + std::to_string(i), "x");
  Sign();
  const VerificationResult result = Run();
  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Passed) << result.reason;
  EXPECT_FALSE(CheckFailed);
}

TEST_F(VerificationTest, AFolderInPlaceOfARegisteredFileFailsAsAChangedFile) {
  // None of these is in ImportantFiles(), yet the run must fail without the full check too, so the
  // finding cannot be left to the draws. The third is a folder on the disc already, registered as
  // if it were a file.
  for (const char* name : {"07_HTML\\0\\0183.html", "05_Vellaro\\data.zip", "07_HTML\\0"}) {
    for (const bool full : {false, true}) {
      SCOPED_TRACE(std::string(name) + (full ? " --full" : ""));
      CheckFailed = false;
      progress = RecordingProgress{};
      // A copy, so the registry of the disc stays right for the next round. It is signed with
      // WriteSignature, as Sign() would take the unchanged list.
      Registry changed = registry;
      for (auto& [key, digest] : changed)
        if (key == name) digest = "0123456789ABCDEF";
      if (std::string_view(name) == "07_HTML\\0") changed.emplace_back(name, "0123456789ABCDEF");
      WriteSignature(disc.root(), changed, SigningKey());
      const fs::path file = test_fixtures::DiscFilePath(disc.root(), name);
      const std::string content = fs::is_regular_file(file) ? ReadFile(file) : "";
      if (!content.empty()) {
        fs::remove(file);
        fs::create_directory(file);
      }
      VerificationOptions options;
      options.check_all_files = full;
      const VerificationResult result = Run(options);
      EXPECT_EQ(result.reason, "Datei " + std::string(name) + kMismatch);
      EXPECT_EQ(progress.logged, std::vector<std::string>{result.reason});
      EXPECT_TRUE(CheckFailed);
      EXPECT_TRUE(progress.hidden);
      if (!content.empty()) {
        fs::remove(file);
        WriteFile(file, content);
      }
    }
  }
}

TEST_F(VerificationTest, FilesOfCrashedRunsGoAndThisRunsNamesAreFreedFirst) {
  Sign();
  // Made early because its names have to be known before the leftovers can be planted; Run() then
  // uses this very check.
  TCheckInstallation& check = NextCheck();
  // This run's names, taken by an earlier process of the same number that crashed.
  WriteFile(TempFile(check.ZipName()), "from an earlier run");
  fs::create_directories(TempFile(check.RawName()));  // an empty folder can go as well
  // Left by crashed runs an hour and more ago; and one of a run that is still at work.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  for (const char* name : {"registry-1-0.zip", "registry-1-0.raw", "registry-77-3.raw"}) {
    WriteFile(TempFile(name), "left");
    // The age is what tells a crashed run from one at work: these files are two hours old, while
    // registry-2-0.zip below has just been written and stays.
    fs::last_write_time(TempFile(name), old);
  }
  WriteFile(TempFile("registry-2-0.zip"), "another run's, now");
  // Not of a run, however old.
  for (const char* name : {"registry.zip", "registry-1.raw", "registry-x-0.zip", "qz0182.pdf"}) {
    // Each name misses the pattern of two numbers in its own way: no number, one number, a letter
    // for a number, another word.
    WriteFile(TempFile(name), "kept");
    fs::last_write_time(TempFile(name), old);
  }
  EXPECT_EQ(Run().outcome, VerificationResult::Outcome::Passed);
  EXPECT_EQ(Tree(GetTempDir()), (std::vector<std::string>{"qz0182.pdf", "registry-1.raw", "registry-2-0.zip",
                                                          "registry-x-0.zip", "registry.zip"}));
}

#ifndef _WIN32
// A TMPDIR that names no folder, or a relative one (which would put the program's files on the
// disc), counts as unset: a good disc passes with its files under /tmp.
TEST_F(VerificationTest, AGoodDiscPassesWhateverTheTemporaryFolderVariableNames) {
  Sign();
  // Makes the relative value "tmp" name a real folder, so that only the rule against relative
  // paths can refuse it.
  fs::create_directory(disc.root() / "tmp");
  for (const std::string& value : {std::string("/nonexistent"), std::string("tmp"), (disc.root() / "registry.sig").string()}) {
    SCOPED_TRACE(value);
    const test_fixtures::ScopedEnv env("TMPDIR", value);
    const VerificationResult result = Run();
    EXPECT_EQ(result.outcome, VerificationResult::Outcome::Passed) << result.reason;
    EXPECT_FALSE(CheckFailed);
    EXPECT_TRUE(fs::is_empty(disc.root() / "tmp"));
  }
}
#endif

TEST_F(VerificationTest, RunsHaveNamesOfTheirOwn) {
  StopSignal stop;
  TCheckInstallation first(progress, {}, stop), second(progress, {}, stop);
  // The process number separates programs that run at the same time, the part after it the checks
  // within one program.
  const std::string stem = "registry-" + std::to_string(ProcessId()) + "-";
  EXPECT_TRUE(first.ZipName().starts_with(stem)) << first.ZipName();
  EXPECT_TRUE(first.ZipName().ends_with(".zip"));
  EXPECT_EQ(first.RawName(), first.ZipName().substr(0, first.ZipName().size() - 4) + ".raw");
  EXPECT_NE(first.ZipName(), second.ZipName());
}

TEST_F(VerificationTest, OnlyTheRegistryEntryOfTheArchiveIsWritten) {
  DMap map;
  for (const auto& [name, digest] : registry) map.Put(Atom::String(name), Atom::String(digest));
  // The archive gets entries besides the registry: a plain file, one named like an archive, one in
  // a subfolder and one that climbs out of the folder. None of them may be written.
  WriteSignatureOf(disc.root(), map, SigningKey(),
                   {{"qz0104.pdf", "%PDF planted"}, {"registry.zip", "x"}, {"sub/registry.raw", "y"},
                    {"../escape.txt", "z"}});
  TCheckInstallation& check = NextCheck();
  std::vector<std::string> unpacked;
  progress.on_report = [&](std::int32_t at) {
    // The report of 50 comes after the unpacking and before the reading, when the unpacked file
    // can be seen. The archive must be gone by then, since only the raw name is expected.
    if (at == 50) unpacked = Tree(GetTempDir());  // unpacked, not yet read
  };
  const VerificationResult result = Run();
  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Passed) << result.reason;
  EXPECT_EQ(unpacked, std::vector<std::string>{check.RawName()});
  EXPECT_TRUE(Tree(GetTempDir()).empty());
  EXPECT_FALSE(fs::exists(disc.root().parent_path() / "escape.txt"));
}

// In the texts, {tmp} stands for the private temporary folder and {disc} for the disc's root.
struct FailureCase {
  const char* name;
  // Called after the check is made, so it can plant files under the run's own names.
  std::function<void(VerificationTest&)> arrange;
  std::vector<std::string> logged;  // the messages the run reports
  std::string reason;
  std::pair<std::u16string, std::int32_t> last_report;  // {u"", -1}: none at all
  // False where the run breaks off before its checks or ends by an exception; true where a check
  // finds something wrong on the disc.
  bool hidden;
  std::vector<std::string> left = {};  // what stays in the private folder
};

// GoogleTest finds this overload and prints the name instead of the bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class VerificationFailureTest : public VerificationTest, public ::testing::WithParamInterface<FailureCase> {};

// {zip} and {raw} stand for the run's temporary names.
std::string Expand(std::string text, const TCheckInstallation& check) {
  // {tmp} and {disc} are followed directly by a file name in the texts, so both folder strings
  // must end with a separator.
  const std::pair<std::string, std::string> places[] = {{"{tmp}", GetTempDir().string()},
                                                        {"{disc}", GetStartDir().string()},
                                                        {"{zip}", check.ZipName()},
                                                        {"{raw}", check.RawName()}};
  // Replaces until the key is gone, so a value may not contain its own key, or the loop would not
  // end.
  for (const auto& [key, value] : places)
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  return text;
}

TEST_P(VerificationFailureTest, FailsAsTheFailureTableSays) {
  const FailureCase& c = GetParam();
  // This reference is used past Run(), which the fixture allows by holding the finished check; the
  // texts are expanded with its names afterwards.
  const TCheckInstallation& check = NextCheck();
  c.arrange(*this);
  const VerificationResult result = Run();

  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Failed);
  EXPECT_TRUE(CheckFailed);
  EXPECT_EQ(result.reason, Expand(c.reason, check));
  std::vector<std::string> logged;
  for (const std::string& text : c.logged) logged.push_back(Expand(text, check));
  EXPECT_EQ(progress.logged, logged);
  if (c.last_report.second < 0) {
    EXPECT_TRUE(progress.reports.empty());
  } else {
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back().first, c.last_report.first);
    EXPECT_EQ(progress.reports.back().second, c.last_report.second);
  }
  EXPECT_EQ(progress.hidden, c.hidden);
  // The private folder holds nothing of the run, only what the case left there.
  std::vector<std::string> left;
  for (const std::string& name : c.left) left.push_back(Expand(name, check));
  EXPECT_EQ(Tree(GetTempDir()), left);
}

const std::string kUnerasableZip = "Critical Error! Unerasable file exists in temp directory! | {tmp}{zip}";
const std::string kUnerasableRaw = "Critical Error! Unerasable file exists in temp directory! | {tmp}{raw}";

// Ordered much as a run proceeds, from files missing at the start to single files on the disc.
// Failures of the decryption have 35 as their last report, not 5: the report of the next step
// comes out before the failure ends the run. The checks of the files fail at 55.
const FailureCase kFailures[] = {
    {"NoSignature", [](VerificationTest&) {}, {"Critical Error! registry.sig not found!"},
     "Critical Error! registry.sig not found!", {u"", -1}, false},
    {"NoKeyFile",
     [](VerificationTest& t) {
       t.Sign();
       fs::remove("keyspace.pub");
     },
     {"Critical Error! keyspace.pub not found!"}, "Critical Error! keyspace.pub not found!", {u"", -1}, false},
    {"UnerasableLeftover",
     [](VerificationTest& t) {
       t.Sign();
       // A file inside turns the name into a folder that is not empty, which a plain remove does
       // not delete.
       WriteFile(t.TempFile(t.NextCheck().ZipName()) / "inside", "keeps the folder");
     },
     {kUnerasableZip}, kUnerasableZip, {u"Decrypting Setup....", 5}, false, {"{zip}", "{zip}/inside"}},
    {"UnerasableLeftoverRegistry",
     [](VerificationTest& t) {
       t.Sign();
       const TCheckInstallation& check = t.NextCheck();
       // This one can be deleted and is absent from the expected rest, so the failure comes from
       // the second name alone.
       WriteFile(t.TempFile(check.ZipName()), "from an earlier run");
       WriteFile(t.TempFile(check.RawName()) / "inside", "keeps the folder");
     },
     {kUnerasableRaw}, kUnerasableRaw, {u"Decrypting Setup....", 5}, false, {"{raw}", "{raw}/inside"}},
    {"UntrustedKey", [](VerificationTest& t) { t.Sign(OtherKey()); },
     {"Error while decrypting | Untrusted signing key"}, "Error while decrypting | Untrusted signing key",
     {u"Unpacking File Information....", 35}, false},
    {"SignatureThatDoesNotDecrypt",
     [](VerificationTest& t) {
       // Supplies a valid key file; only registry.sig is replaced, so the run gets past the key
       // check and fails at the block type.
       t.Sign();
       std::vector<std::uint8_t> plain = PlainBlock(Bytes("PK"), 1);
       plain[62] = 3;
       const std::vector<std::uint8_t> block = RawBlock(SigningKey(), plain);
       WriteFile("registry.sig", std::string(block.begin(), block.end()));
     },
     {"Error while decrypting | RSA decoding error: Invalid block type"},
     "Error while decrypting | RSA decoding error: Invalid block type", {u"Unpacking File Information....", 35}, false},
    // The registry archive spelled one byte a block: what the public key alone lets a forger make.
    {"ArchiveSpelledOneByteABlock",
     [](VerificationTest& t) {
       t.Sign();
       // The archive is built from the disc's real registry, so the size of the blocks is what
       // makes the run fail.
       DMap map;
       for (const auto& [name, digest] : t.registry) map.Put(Atom::String(name), Atom::String(digest));
       WriteFile("registry.sig", SignatureOf(RegistryArchive(map), SigningKey(), 1));
     },
     {"Error while decrypting | RSA decoding error: Short block"},
     "Error while decrypting | RSA decoding error: Short block", {u"Unpacking File Information....", 35}, false},
    {"MissingFile",
     [](VerificationTest& t) {
       t.registry.emplace_back("07_HTML\\0\\0999.html", "ABC");
       t.Sign();
     },
     {"Missing File | 07_HTML\\0\\0999.html"}, "Missing File | 07_HTML\\0\\0999.html",
     {u"Verifying Installation....", 55}, true},
    {"KeyOutsideTheDisc",
     [](VerificationTest& t) {
       // A key that climbs out of the disc counts as missing, whatever lies at that place.
       t.registry.emplace_back("..\\etc\\passwd", "ABC");
       t.Sign();
     },
     {"Missing File | ..\\etc\\passwd"}, "Missing File | ..\\etc\\passwd", {u"Verifying Installation....", 55}, true},
    {"ChangedImportantFile",
     [](VerificationTest& t) {
       t.Sign();
       // Written after Sign(), so the registry still holds the digest of the old content.
       WriteFile("07_HTML/default.css", "body{color:red}");
     },
     {"Datei 07_HTML\\default.css" + kMismatch}, "Datei 07_HTML\\default.css" + kMismatch,
     {u"Verifying Installation....", 55}, true},
    {"LowerCaseDigest",
     [](VerificationTest& t) {
       // The file stays as it is and only the spelling of its digest changes: the comparison is by
       // exact case, with upper case expected.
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
       t.Sign();
       // The file gives way to a FIFO without a writer, where a blocking open for reading would
       // wait without end. The run must refuse it instead. This failure has a reason but no logged
       // message, and the status is not hidden.
       fs::remove("07_HTML/default.css");
       ::mkfifo("07_HTML/default.css", 0600);
     },
     {}, "Cannot open file {disc}07_HTML/default.css: Invalid argument",
     {u"Verifying Installation....", 55}, false},
#endif
};

// The name becomes part of the test's name, so each case needs a different one made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, VerificationFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A build that requires the disc's Ed25519 signature of "registry.sig".
class Ed25519VerificationTest : public VerificationTest {
 protected:
  Ed25519VerificationTest() { ed25519_key = Ed25519SigningKey().public_key; }
};

TEST_F(Ed25519VerificationTest, ADiscSignedWithBothKeysPasses) {
  Sign();
  WriteEd25519Signature(disc.root());
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "--full" : "sample");
    CheckFailed = false;
    progress = RecordingProgress{};
    VerificationOptions options;
    options.check_all_files = full;
    const VerificationResult result = Run(options);
    EXPECT_EQ(result.outcome, VerificationResult::Outcome::Passed) << result.reason;
    EXPECT_FALSE(CheckFailed);
    EXPECT_TRUE(progress.logged.empty());
    EXPECT_TRUE(progress.unlisted.empty());  // the signature file is not one of the disc's files
    EXPECT_TRUE(progress.hidden);
  }
}

TEST_F(Ed25519VerificationTest, FailsWithoutTheTrustedKeysSignatureOfThisRegistry) {
  const struct {
    const char* name;
    std::function<void(Ed25519VerificationTest&)> arrange;
    std::string message;
  } cases[] = {
      {"without the file", [](Ed25519VerificationTest& t) { t.Sign(); }, "Ed25519 signature missing"},
      {"with another key's signature",
       [](Ed25519VerificationTest& t) {
         t.Sign();
         WriteEd25519Signature(t.disc.root(), Ed25519OtherKey());
       },
       "Ed25519 signature does not match"},
      {"cut short",
       [](Ed25519VerificationTest& t) {
         t.Sign();
         WriteEd25519Signature(t.disc.root());
         // An Ed25519 signature has 64 bytes, so this takes off the last one.
         test_fixtures::CutFileAfter("registry.sig.ed25519", 63);
       },
       "Ed25519 signature does not match"},
      // Whoever has factored the RSA key changes a file and signs the registry anew; the old
      // Ed25519 signature signs the old registry.
      {"re-signed with the RSA key after a change",
       [](Ed25519VerificationTest& t) {
         t.Sign();
         WriteEd25519Signature(t.disc.root());
         // The changed file stays for the case after this one, which does not matter there: that
         // run fails before any file is compared.
         WriteFile("07_HTML/default.css", "body{color:red}");
         // Takes the digests anew from the changed disc, so the RSA side and the files agree and
         // the old Ed25519 signature is the one thing that does not fit.
         t.registry = DiscRegistry(t.disc.root());
         t.Sign();
       },
       "Ed25519 signature does not match"},
      // The RSA checks stay: a disc that only the Ed25519 key signed fails as before.
      {"with the Ed25519 key alone",
       [](Ed25519VerificationTest& t) {
         t.Sign(OtherKey());
         WriteEd25519Signature(t.disc.root());
       },
       "Untrusted signing key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CheckFailed = false;
    progress = RecordingProgress{};
    fs::remove("registry.sig.ed25519");
    c.arrange(*this);
    const VerificationResult result = Run();
    EXPECT_EQ(result.outcome, VerificationResult::Outcome::Failed);
    EXPECT_EQ(result.reason, "Error while decrypting | " + c.message);
    EXPECT_EQ(progress.logged, std::vector<std::string>{result.reason});
    EXPECT_TRUE(CheckFailed);
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back(), std::make_pair(std::u16string(u"Unpacking File Information...."), 35));
    EXPECT_FALSE(progress.hidden);
    EXPECT_TRUE(Tree(GetTempDir()).empty());
  }
}

// Without the setting a disc is read as before, whatever "registry.sig.ed25519" holds.
TEST_F(VerificationTest, WithoutTheEd25519KeyTheSignatureFileIsIgnored) {
  Sign();
  WriteFile("registry.sig.ed25519", "not a signature");
  VerificationOptions options;
  // The full check also looks for unlisted files, so it shows that the signature file is not
  // counted as one even when no key is set.
  options.check_all_files = true;
  const VerificationResult result = Run(options);
  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Passed) << result.reason;
  EXPECT_TRUE(progress.unlisted.empty());
}

TEST_F(VerificationTest, ImportantFileMissingFromDiscAndRegistryIsDeleted) {
  // Were it still registered, the run would end earlier with a missing file; only without the
  // entry does the check of the important files get to see it.
  std::erase_if(registry, [](const auto& e) { return e.first == "09_data\\index.html"; });
  Sign();
  fs::remove("09_data/index.html");
  const VerificationResult result = Run();
  EXPECT_EQ(result.reason, "Datei 09_data\\index.html: Wurde gel\xF6scht!");
  EXPECT_EQ(progress.logged, std::vector<std::string>{result.reason});
  EXPECT_TRUE(progress.hidden);
}

TEST_F(VerificationTest, ImportantFileWithoutRegistryEntryFails) {
  std::erase_if(registry, [](const auto& e) { return e.first == "07_HTML\\IMAGES\\spacer.gif"; });
  Sign();
  // The file is there but has no digest to compare with, which counts as a mismatch and not as an
  // unlisted file.
  EXPECT_EQ(Run().reason, "Datei 07_HTML\\IMAGES\\spacer.gif" + kMismatch);
}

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
  // The planted names are 1000 to 1099, so the text after the folder begins with 1 whichever is
  // drawn.
  EXPECT_THAT(result.reason, ::testing::StartsWith("Datei 07_HTML\\1\\1"));
  EXPECT_THAT(result.reason, ::testing::EndsWith(kMismatch));
  EXPECT_TRUE(progress.hidden);
  // The sample's method is left before the flag is set.
  const auto messages = log.Messages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[messages.size() - 2].text, result.reason);
  EXPECT_EQ(messages.back().kind, 7u);
  EXPECT_EQ(messages.back().text, "CheckRandomFiles");
}

TEST_F(VerificationTest, FullCheckListsEveryMismatch) {
  Sign();
  // Neither file is in ImportantFiles(), so the run gets as far as the full check, which must go
  // on after the first mismatch.
  WriteFile("07_HTML/0/0182.html", "changed");
  WriteFile("07_HTML/0/0183.html", "changed too");
  VerificationOptions options;
  options.check_all_files = true;
  const VerificationResult result = Run(options);
  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Failed);
  EXPECT_EQ(progress.logged,
            (std::vector<std::string>{"Datei 07_HTML\\0\\0182.html" + kMismatch, "Datei 07_HTML\\0\\0183.html" + kMismatch}));
  EXPECT_EQ(result.reason, progress.logged.front());
  EXPECT_EQ(progress.reports.back().second, 100);  // the full check ends with the meter full
}

TEST_F(VerificationTest, FullCheckReportsProgressUpToAHundred) {
  for (int i = 0; i < 300; ++i) WriteFile(disc.root() / "07_HTML/2" / (std::to_string(2000 + i) + ".html"), "page");
  registry = DiscRegistry(disc.root());
  Sign();
  VerificationOptions options;
  options.check_all_files = true;
  EXPECT_EQ(Run(options).outcome, VerificationResult::Outcome::Passed);
  // Reports come when the number changes, not for each file: more than 300 files share the 45
  // steps from 56 to 100.
  ASSERT_EQ(progress.reports.size(), 5u + 45u);
  for (int i = 0; i < 45; ++i) EXPECT_EQ(progress.reports[5 + i].second, 56 + i);
  EXPECT_TRUE(progress.hidden);
}

TEST_F(VerificationTest, AStartWindowFileOnTheDiscMustBeRegistered) {
  const Registry signed_registry = registry;
  for (const std::string& name : StartWindowFiles()) {
    SCOPED_TRACE(name);
    CheckFailed = false;
    progress = RecordingProgress{};
    registry = signed_registry;
    std::erase_if(registry, [&](const auto& e) { return e.first == name; });
    Sign();
    const fs::path file = test_fixtures::DiscFilePath(disc.root(), name);
    // A name that the disc does not carry is planted for its own round and removed at the end, or
    // it would turn up as unlisted in the rounds after.
    const bool planted = !fs::exists(file);
    if (planted) WriteFile(file, "planted");
    const VerificationResult result = Run();
    EXPECT_EQ(result.reason, "Unlisted File | " + name);
    EXPECT_EQ(progress.logged, std::vector<std::string>{result.reason});
    EXPECT_EQ(progress.unlisted, std::vector<std::string>{name});
    EXPECT_TRUE(progress.hidden);
    EXPECT_TRUE(Tree(GetTempDir()).empty());
    if (planted) fs::remove(file);
  }
}

TEST_F(VerificationTest, StartWindowFilesRegisteredInAnotherCasePass) {
  WriteFile(disc.root() / "Setup.EXE", "installer");
  WriteFile(disc.root() / "05_Vellaro/all proclamations.PDF", "all of them");
  registry = DiscRegistry(disc.root());
  Sign();
  const VerificationResult result = Run();
  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Passed) << result.reason;
  EXPECT_TRUE(progress.unlisted.empty());
}

TEST_F(VerificationTest, FullCheckListsEveryUnlistedFile) {
  Sign();
  WriteFile("07_HTML/0/0999.html", "added");
  WriteFile("setup.exe", "added");
  // Names that the signing side never registers are no less part of what the disc carries.
  WriteFile(".evil.html", "a page");
  WriteFile(".payload/run.sh", "a script");
  WriteFile("keyspace-0182.html", "a page");
  // The name alone does not exempt a file: outside the root, registry.sig is a file like the
  // others.
  WriteFile("07_HTML/0/registry.sig", "a second signature");
  WriteFile("registry.raw", "a registry");
  // The signature's own files at the root are not.
  WriteFile("registry.sig.ed25519", "a second signature of the signature");
  fs::create_directories("empty folder");
  VerificationOptions options;
  options.check_all_files = true;
  const VerificationResult result = Run(options);
  // In plain byte order, with a backslash as separator; the first entry is also the reason of the
  // run.
  const std::vector<std::string> unlisted = {".evil.html",         ".payload\\run.sh",
                                             "07_HTML\\0\\0999.html",  "07_HTML\\0\\registry.sig",
                                             "keyspace-0182.html", "registry.raw",
                                             "setup.exe"};
  EXPECT_EQ(result.reason, "Unlisted File | .evil.html");
  EXPECT_EQ(progress.unlisted, unlisted);
  std::vector<std::string> logged;
  for (const std::string& name : unlisted) logged.push_back("Unlisted File | " + name);
  EXPECT_EQ(progress.logged, logged);
  // Unlisted files end the run before the full comparison, which would have taken the progress on
  // to 100.
  EXPECT_EQ(progress.reports.back().second, 55);
  EXPECT_TRUE(progress.hidden);

  // Without the full check only the files that the start window offers are looked for.
  CheckFailed = false;
  progress = RecordingProgress{};
  // setup.exe is one of the files that the start window offers, so it has to go; the other
  // unlisted files remain and do not matter to this run.
  fs::remove("setup.exe");
  EXPECT_EQ(Run().outcome, VerificationResult::Outcome::Passed);
}

TEST_F(VerificationTest, FullCheckKnowsRegisteredFilesInAnyCase) {
  // A disc made on Windows: its registry may spell a name in another case than the disc stores it.
  for (auto& [name, digest] : registry)
    if (name == "07_HTML\\0\\0182.html") name = "07_html\\0\\0182.HTML";
  Sign();
  VerificationOptions options;
  options.check_all_files = true;
  // Two things must hold on a file system that tells case apart: the registered spelling finds the
  // file, and the file is not taken for an unlisted one.
  const VerificationResult result = Run(options);
  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Passed) << result.reason;
  EXPECT_TRUE(progress.unlisted.empty());
}

// Folder links on both editions: on Windows a symbolic link or junction is a reparse point.
TEST_F(VerificationTest, ALinkedFolderThatLeavesTheDiscIsMissing) {
  Sign();
  // An identical copy of the folder outside the disc, linked in its place.
  fs::copy(disc.root() / "07_HTML/0", outside.path() / "0");
  fs::remove_all(disc.root() / "07_HTML/0");
  const test_fixtures::ScopedFolderLink link(outside.path() / "0", disc.root() / "07_HTML/0");
  if (!link.made()) GTEST_SKIP() << "no folder links can be made here";
  // An empty result means that the path does not resolve to a place on the disc.
  EXPECT_FALSE(DiscPath("07_HTML\\0\\0182.html"));
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "--full" : "sample");
    CheckFailed = false;
    progress = RecordingProgress{};
    VerificationOptions options;
    options.check_all_files = full;
    const VerificationResult result = Run(options);
    // The copy has the same bytes, so the place alone is the cause, and one missing name ends the
    // run although the whole folder is gone.
    EXPECT_EQ(result.reason, "Missing File | 07_HTML\\0\\0182.html");
    EXPECT_EQ(progress.logged, std::vector<std::string>{result.reason});
  }
}

TEST_F(VerificationTest, ALinkedFolderWithinTheDiscIsFollowedButNotListedTwice) {
  // Both folders are registered while they are real, so the digests still fit when one becomes a
  // link to the other.
  fs::copy(disc.root() / "07_HTML/0", disc.root() / "07_HTML/zero");
  registry = DiscRegistry(disc.root());
  Sign();
  fs::remove_all(disc.root() / "07_HTML/0");
  const test_fixtures::ScopedFolderLink link(disc.root() / "07_HTML/zero", disc.root() / "07_HTML/0");
  if (!link.made()) GTEST_SKIP() << "no folder links can be made here";
  EXPECT_TRUE(DiscPath("07_HTML\\0\\0182.html"));
  for (const bool full : {false, true}) {
    VerificationOptions options;
    options.check_all_files = full;
    const VerificationResult result = Run(options);
    EXPECT_EQ(result.outcome, VerificationResult::Outcome::Passed) << result.reason;
    EXPECT_TRUE(progress.unlisted.empty());
  }
}

#ifndef _WIN32  // links need rights on Windows that a test does not have
TEST_F(VerificationTest, ALinkThatLeavesTheDiscIsAMissingFile) {
  Sign();
  const struct {
    const char* name;
    const char* file;
    std::string target;  // empty: an identical copy outside the disc
  } cases[] = {
      {"07_HTML\\0\\0183.html", "07_HTML/0/0183.html", ""},
      {"07_HTML\\0\\0183.html", "07_HTML/0/0183.html", "/etc/passwd"},
      {"07_HTML\\default.css", "07_HTML/default.css", ""},
      {"05_Vellaro\\data.zip", "05_Vellaro/data.zip", ""},
  };
  for (const auto& c : cases) {
    for (const bool full : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + " -> " + (c.target.empty() ? "copy" : c.target) + (full ? " --full" : ""));
      CheckFailed = false;
      progress = RecordingProgress{};
      const std::string content = ReadFile(c.file);
      fs::path target = c.target;
      if (target.empty()) {
        target = outside.path() / "copy";
        WriteFile(target, content);
      }
      fs::remove(c.file);
      fs::create_symlink(target, c.file);
      VerificationOptions options;
      options.check_all_files = full;
      const VerificationResult result = Run(options);
      EXPECT_EQ(result.reason, "Missing File | " + std::string(c.name));
      EXPECT_EQ(progress.logged, std::vector<std::string>{result.reason});
      fs::remove(c.file);
      WriteFile(c.file, content);
    }
  }
}

TEST_F(VerificationTest, ALinkWithinTheDiscIsFollowed) {
  WriteFile("07_HTML/copies/0183.html", ReadFile("07_HTML/0/0183.html"));
  registry = DiscRegistry(disc.root());
  Sign();
  fs::remove("07_HTML/0/0183.html");
  // A relative target counts from the folder of the link, so from 07_HTML/0 this leads to
  // 07_HTML/copies.
  fs::create_symlink("../copies/0183.html", "07_HTML/0/0183.html");
  for (const bool full : {false, true}) {
    VerificationOptions options;
    options.check_all_files = full;
    const VerificationResult result = Run(options);
    EXPECT_EQ(result.outcome, VerificationResult::Outcome::Passed) << result.reason;
  }
}
#endif

TEST_F(VerificationTest, DamagedRegistriesFailWithoutAMessageAndLeaveTheStatus) {
  // A correctly signed registry of the wrong type, so that it passes the decryption and fails when
  // it is read.
  DSet set;
  set.Insert(Atom::String("07_HTML\\default.css"));
  WriteSignatureOf(disc.root(), set, SigningKey());
  VerificationResult result = Run();
  EXPECT_EQ(result.reason, "The file registry is not a map");
  EXPECT_TRUE(CheckFailed);

  DMap numbers;
  // A map this time, but with a number as key, which fails only once the checks use the keys as
  // names.
  numbers.Put(Atom::Integer(1), Atom::String("ABC"));
  WriteSignatureOf(disc.root(), numbers, SigningKey());
  result = Run();
  EXPECT_EQ(result.reason, "Assertion failure");
  // progress is not reset between the two runs, so this and the next line hold for both.
  EXPECT_TRUE(progress.logged.empty());
  EXPECT_FALSE(progress.hidden);
  EXPECT_EQ(progress.reports.back(), std::make_pair(std::u16string(u"Verifying Installation...."), 55));
}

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
  // On its own this would be reported as deleted. The changed file comes earlier in the table, so
  // its message must win.
  fs::remove("07_HTML/default.css");
  WriteFile("07_HTML/themes_overview.html", "changed");
  EXPECT_EQ(Run().reason, "Datei 07_HTML\\themes_overview.html" + kMismatch);
}

// The checks on their own, against a registry set directly.
class RegistryCheckTest : public VerificationTest {
 protected:
  // Runs the sample alone on the given entries, without signature, archive or the other checks.
  // progress keeps the reports of earlier calls in the same test.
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
  // Both entries are folders, one by its ">" and one by the value "0". With nothing to draw, the
  // sample must not go on looking for a file.
  EXPECT_TRUE(Sample(50, {{">07_HTML", "0"}, {"07_HTML\\0", "0"}}));
  EXPECT_TRUE(Sample(50, {}));
  EXPECT_EQ(last_progress, 55);
  EXPECT_TRUE(progress.reports.empty());
  EXPECT_FALSE(CheckFailed);
}

TEST_F(RegistryCheckTest, SampleReadsEveryDrawAndCountsProgress) {
  Registry file;
  for (const auto& entry : registry)
    if (entry.first == "07_HTML\\default.css") file.push_back(entry);
  file.emplace_back(">07_HTML", "0");
  // Draws may repeat: with one file to draw from, three draws read it three times and take the
  // progress from 55 to 58.
  EXPECT_TRUE(Sample(3, file));
  EXPECT_EQ(last_progress, 58);
  EXPECT_EQ(progress.reports.size(), 3u);
  // A count of zero or less draws nothing and passes.
  EXPECT_TRUE(Sample(0, file));
  EXPECT_TRUE(Sample(-1, file));

  // Index 0 is the file, as the folder entry was added after it. "00" is a wrong digest and not
  // the "0" that marks a folder.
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
  // The odds above are reckoned for one wrong file in four; more files would let the sample miss
  // it more often.
  ASSERT_EQ(files.size(), 4u);
  files[0].second = "wrong";
  EXPECT_FALSE(Sample(200, files));
}

}  // namespace
