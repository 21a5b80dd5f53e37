// The verification when the disc or the temporary folder fails: files that disappear or become
// folders while the run reads the disc, a truncated signature, a temporary folder that is full,
// refused or holds leftovers that cannot be deleted. Each run ends with a verdict, without a
// crash, and leaves nothing outside the private temporary folder (nor in it).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "base/cd_paths.h"
#include "base/check_failed.h"
#include "base/native_file.h"
#include "fixtures/byte_damage.h"
#include "fixtures/file_size_limit.h"
#include "verify/autorun_check.h"
#include "verify/verify_helpers.h"

namespace fs = std::filesystem;
using namespace verify_test;

namespace {

// Records the run and lets a test change the disc when a given report arrives.
class HookedProgress : public VerificationProgress {
 public:
  void ReportProgress(std::u16string_view text, std::int32_t progress) override {
    last = {std::u16string(text), progress};
    ++reports;
    if (hook && progress == hook_at) hook();
  }
  void HideStatus() override { hidden = true; }
  void Logged(std::string_view text, std::string_view data) override {
    logged.push_back(std::string(text) + (data.empty() ? "" : " | " + std::string(data)));
  }

  std::int32_t hook_at = -1;
  std::function<void()> hook;
  std::pair<std::u16string, std::int32_t> last{u"", -1};
  int reports = 0;
  std::vector<std::string> logged;
  bool hidden = false;
};

// Every path below dir with its kind, sorted.
std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> entries;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const char* kind = it->is_symlink() ? "l " : it->is_directory() ? "d " : "f ";
    entries.push_back(kind + fs::relative(it->path(), dir).string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

class FaultVerificationTest : public ::testing::Test {
 protected:
  void SetUp() override { CheckFailed = false; }
  void TearDown() override { CheckFailed = false; }

  // before sees the check before it runs (its temporary names are fixed by then).
  VerificationResult Run(const std::function<void(const TCheckInstallation&)>& before = {}) {
    VerificationOptions options;
    options.trusted_key = SigningKey().key.public_key;
    StopSignal stop;
    TCheckInstallation check(progress, options, stop);
    zip_name = check.ZipName();
    if (before) before(check);
    return check.Execute();
  }

  // The TMPDIR of the disc fixture, which holds the private temporary folder.
  fs::path TmpDir() const { return fs::path(std::getenv("TMPDIR")); }
  fs::path PrivateFolder() const { return TmpDir() / ("verbaluce-" + std::to_string(geteuid())); }

  // Nothing of the run stays: the disc is as signed, and the temporary folder (if any) is empty.
  void ExpectNothingLeft(const std::vector<std::string>& disc_before) {
    EXPECT_EQ(Tree(disc.root()), disc_before);
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(PrivateFolder(), ec)))
      EXPECT_TRUE(Tree(PrivateFolder()).empty());
  }

  void SignAndRemember() {
    disc.Sign();
    signed_disc = Tree(disc.root());
  }

  ScopedTestDisc disc;
  HookedProgress progress;
  std::vector<std::string> signed_disc;
  std::string zip_name;  // the last run's
};

// --- the disc changes while the run reads it ----------------------------------------------------

TEST_F(FaultVerificationTest, AFileDeletedBeforeTheChecksIsMissing) {
  SignAndRemember();
  progress.hook_at = 55;
  progress.hook = [] { fs::remove("07_HTML/0/0183.html"); };
  const VerificationResult result = Run();
  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Failed);
  EXPECT_EQ(result.reason, "Missing File | 07_HTML\\0\\0183.html");
  EXPECT_EQ(progress.logged, std::vector<std::string>{"Missing File | 07_HTML\\0\\0183.html"});
  EXPECT_TRUE(CheckFailed);
  EXPECT_TRUE(progress.hidden);
}

// A registered file is no directory: a folder in its place is a changed file.
TEST_F(FaultVerificationTest, AFileThatBecameAFolderFailsAsAChangedFile) {
  for (const char* name : {"07_HTML/0/0183.html", "07_HTML/default.css"}) {
    SCOPED_TRACE(name);
    CheckFailed = false;
    progress = HookedProgress{};
    SignAndRemember();
    const std::string content = ReadFile(name);
    progress.hook_at = 55;
    progress.hook = [&] {
      fs::remove(name);
      fs::create_directory(name);
    };
    const VerificationResult result = Run();
    std::string key = name;
    std::replace(key.begin(), key.end(), '/', '\\');
    EXPECT_EQ(result.outcome, VerificationResult::Outcome::Failed);
    EXPECT_EQ(result.reason, "Datei " + key + ": \xDC" "berpr\xFC" "fung fehlgeschlagen!");
    EXPECT_TRUE(CheckFailed);
    EXPECT_TRUE(progress.hidden);
    fs::remove(name);
    WriteFile(name, content);
  }
}

// After the first sampled file every file of the disc goes away (or becomes a folder), so the
// next draw, whichever file it takes, meets the change.
TEST_F(FaultVerificationTest, FilesThatGoAwayDuringTheSampleFailTheRun) {
  const struct {
    const char* what;
    bool as_folders;
  } cases[] = {{"deleted", false}, {"replaced by folders", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CheckFailed = false;
    progress = HookedProgress{};
    disc.Sign();
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(disc.root()))
      if (entry.is_regular_file() && entry.path().filename() != "registry.sig" &&
          entry.path().filename() != "keyspace.pub")
        files.push_back(entry.path());
    std::vector<std::pair<fs::path, std::string>> saved;
    for (const fs::path& file : files) saved.emplace_back(file, ReadFile(file));

    progress.hook_at = 56;
    progress.hook = [&] {
      for (const fs::path& file : files) {
        fs::remove(file);
        if (c.as_folders) fs::create_directory(file);
      }
    };
    const VerificationResult result = Run();
    EXPECT_EQ(result.outcome, VerificationResult::Outcome::Failed);
    EXPECT_TRUE(CheckFailed);
    EXPECT_EQ(progress.last, std::make_pair(std::u16string(u"Verifying Installation...."), 56));
    if (c.as_folders) {
      // A folder's digest text is "0", which no file's digest text is.
      EXPECT_TRUE(result.reason.starts_with("Datei ")) << result.reason;
      EXPECT_TRUE(result.reason.ends_with(": \xDC" "berpr\xFC" "fung fehlgeschlagen!")) << result.reason;
      EXPECT_TRUE(progress.hidden);
    } else {
      // A file that cannot be read ends the run where it is: no verdict of a check, status shown.
      EXPECT_TRUE(result.reason.starts_with("Cannot open file " + GetStartDir().string())) << result.reason;
      EXPECT_TRUE(result.reason.ends_with(": No such file or directory")) << result.reason;
      EXPECT_FALSE(progress.hidden);
    }
    EXPECT_TRUE(Tree(PrivateFolder()).empty());

    for (const auto& [file, content] : saved) {
      fs::remove(file);
      WriteFile(file, content);
    }
  }
}

// --- a damaged signature ------------------------------------------------------------------------

TEST_F(FaultVerificationTest, ATruncatedSignatureFailsWhereverItIsCut) {
  SignAndRemember();
  const std::string whole = ReadFile("registry.sig");
  ASSERT_GE(whole.size(), 128u);
  const struct {
    std::size_t keep;
    std::string reason_prefix;  // the whole reason where it does not depend on the key
    bool exact;
  } cases[] = {
      {0, "Error while decrypting | RSA decoding error: Block too small", true},
      // A block cut short is a different number, whose decoding fails somewhere.
      {whole.size() - 10, "Error while decrypting | ", false},
      {1, "Error while decrypting | ", false},
      // Whole blocks only: the decryption succeeds, the archive lacks its end.
      {whole.size() - 64, "Cannot unpack archive " + PrivateFolder().string() + "/{zip}: Not a zip archive", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep);
    CheckFailed = false;
    progress = HookedProgress{};
    WriteFile("registry.sig", test_fixtures::CutAfter(whole, c.keep));
    const VerificationResult result = Run();
    EXPECT_EQ(result.outcome, VerificationResult::Outcome::Failed);
    EXPECT_TRUE(CheckFailed);
    if (c.exact)
      EXPECT_EQ(result.reason, std::regex_replace(c.reason_prefix, std::regex("\\{zip\\}"), zip_name));
    else
      EXPECT_TRUE(result.reason.starts_with(c.reason_prefix)) << result.reason;
    EXPECT_EQ(progress.last.second, 35);  // the status shows the unpacking and stays
    EXPECT_FALSE(progress.hidden);
    ExpectNothingLeft(signed_disc);
  }
}

// --- the temporary folder -----------------------------------------------------------------------

TEST_F(FaultVerificationTest, AFullTemporaryFolderFailsTheRunAndLeavesNoFile) {
  SignAndRemember();
  fs::create_directories(PrivateFolder());
  VerificationResult result;
  {
    const test_fixtures::FileSizeLimit full(100);
    result = Run();
  }
  EXPECT_EQ(result.outcome, VerificationResult::Outcome::Failed);
  EXPECT_TRUE(CheckFailed);
  EXPECT_EQ(result.reason, "Error while decrypting | Cannot write file " + (PrivateFolder() / zip_name).string() +
                               ": File too large");
  ExpectNothingLeft(signed_disc);

  // With room again the same disc passes: the failed run left nothing in the way.
  CheckFailed = false;
  EXPECT_EQ(Run().outcome, VerificationResult::Outcome::Passed);
}

// A folder in the private folder's place (someone else's, or a link or a file) is never written
// nor read: the run takes a fresh folder of its own and the good disc passes.
TEST_F(FaultVerificationTest, ARefusedTemporaryFolderGivesWayToAFreshOne) {
  SignAndRemember();
  const fs::path elsewhere = TmpDir() / "elsewhere";
  const struct {
    const char* what;
    std::function<void(const fs::path& folder)> make;
  } cases[] = {
      {"a file", [](const fs::path& folder) { WriteFile(folder, "a file where the folder belongs"); }},
      {"a link", [&](const fs::path& folder) { fs::create_directory_symlink(elsewhere, folder); }},
      {"a folder of another user",
       [](const fs::path& folder) {
         fs::create_directory(folder);
         if (chown(folder.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "needs root to give a folder away";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CheckFailed = false;
    progress = HookedProgress{};
    fs::remove_all(PrivateFolder());
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    c.make(PrivateFolder());
    if (IsSkipped()) return;
    const std::vector<std::string> refused_before = Tree(elsewhere);

    fs::path used;
    progress.hook_at = 50;  // the registry is unpacked
    progress.hook = [&] { used = GetTempDir(); };
    const VerificationResult result = Run();
    EXPECT_EQ(result.outcome, VerificationResult::Outcome::Passed) << result.reason;
    EXPECT_FALSE(CheckFailed);
    EXPECT_TRUE(progress.logged.empty());
    EXPECT_EQ(used.parent_path().parent_path(), TmpDir());
    EXPECT_TRUE(PathToUtf8(used.parent_path().filename()).starts_with("verbaluce-" + std::to_string(geteuid()) + "-"))
        << used;
    struct stat st {};
    ASSERT_EQ(lstat(used.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(Tree(used).empty());
    EXPECT_EQ(Tree(elsewhere), refused_before);
    EXPECT_EQ(Tree(disc.root()), signed_disc);
    std::error_code ec;
    EXPECT_FALSE(fs::is_directory(fs::symlink_status(PrivateFolder(), ec)) && !fs::is_empty(PrivateFolder(), ec));
  }
}

TEST_F(FaultVerificationTest, ALeftoverThatCannotBeDeletedStopsTheRun) {
  SignAndRemember();
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "zip");
    CheckFailed = false;
    progress = HookedProgress{};
    fs::remove_all(PrivateFolder());
    fs::path leftover;
    const VerificationResult result = Run([&](const TCheckInstallation& check) {
      leftover = PrivateFolder() / (raw ? check.RawName() : check.ZipName());
      // A folder that is not empty cannot be deleted, whoever runs the program.
      WriteFile(leftover / "inside", "keeps the folder");
    });
    const std::string unerasable = "Critical Error! Unerasable file exists in temp directory! | " + leftover.string();
    EXPECT_EQ(result.outcome, VerificationResult::Outcome::Failed);
    EXPECT_TRUE(CheckFailed);
    EXPECT_EQ(result.reason, unerasable);
    EXPECT_EQ(progress.logged, std::vector<std::string>{unerasable});
    EXPECT_EQ(ReadFile(leftover / "inside"), "keeps the folder");
    EXPECT_EQ(Tree(disc.root()), signed_disc);
  }
}

}  // namespace
