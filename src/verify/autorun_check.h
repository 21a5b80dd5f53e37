// The disc verification: decrypts and unpacks the signed file registry into the private
// temporary folder, reads it and checks the disc's files against it. Its result is the
// process-wide flag CheckFailed; progress goes to a VerificationProgress (the status window, or
// the command line), problems to the debug log.
//
// The verification runs once on a thread of its own at lower priority and is never waited for
// while the program runs. At process end StopVerificationThread asks it to stop (looked at between
// files, between the signature's blocks and before every progress report) and waits for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/cd_paths.h"
#include "objstream/containers.h"
#include "verify/ed25519_signature.h"
#include "verify/file_digest.h"
#include "verify/signing_key.h"
#include "verify/stop_signal.h"

// The digest texts of the registered files by the native path (UTF-8) that the path boundary
// found for their keys. A path that two keys with different digests reach has an empty text,
// which no file matches.
using RegisteredDigests = std::unordered_map<std::string, std::string>;

// Where the verification reports. Called on the verification thread (or the caller's, for a run
// without a thread); an implementation that touches windows hands the call to the main thread.
class VerificationProgress {
 public:
  virtual ~VerificationProgress() = default;
  // The status text and the percentage (0 to 105; above 100 shows as full; the check of every
  // file ends at 100).
  virtual void ReportProgress(std::u16string_view text, std::int32_t progress) = 0;
  // The run is complete: the status is no longer needed.
  virtual void HideStatus() = 0;
  // Every message the verification logs (text and data), besides the debug log.
  virtual void Logged(std::string_view /*text*/, std::string_view /*data*/) {}
  // A file on the disc that the registry does not list (disc-relative, narrow), besides its log.
  virtual void Unlisted(std::string_view /*disc_relative*/) {}
  // The registered files have been found on the disc (CheckCompleteFiles has run): from now on
  // single files can be checked against them as they are used (verify/use_checks.h).
  virtual void RegistryResolved(std::shared_ptr<const RegisteredDigests> /*digests*/) {}
  // A check before use reads a big file: its progress, 0 to 100, and the end of the read.
  virtual void ReportFileCheck(std::int32_t /*progress*/) {}
  virtual void EndFileCheck() {}
};

// Runs the reports of a main-thread progress through post and waits for each (the synchronize
// call); a stop request releases a waiting report.
class SynchronizedProgress : public VerificationProgress {
 public:
  SynchronizedProgress(PostToMainThread post, std::shared_ptr<VerificationProgress> main_thread, StopSignal& stop);
  void ReportProgress(std::u16string_view text, std::int32_t progress) override;
  void HideStatus() override;

 private:
  PostToMainThread post_;
  std::shared_ptr<VerificationProgress> main_thread_;
  StopSignal& stop_;
};

struct VerificationOptions {
  RsaPublicKey trusted_key = TrustedSigningKey();  // the key that the disc's key must equal
  // The key whose signature of "registry.sig" the disc must carry in "registry.sig.ed25519"; none:
  // no such signature is required.
  std::optional<Ed25519PublicKey> trusted_ed25519_key = TrustedEd25519Key();
  // Check every registered file's digest instead of a sample, and list every file of the disc
  // that the registry does not list.
  bool check_all_files = false;
  bool lower_priority = false;   // run the thread one step below normal priority
  std::int32_t sample_count = 50;
};

struct VerificationResult {
  enum class Outcome { Passed, Failed, Stopped };
  Outcome outcome = Outcome::Failed;
  std::string reason;  // narrow: the first failure's log text (" | " data), or the error message
};

// The registered files: disc-relative name (narrow, "\" separators) and digest text, in key
// order; a key beginning with ">" stands for a directory.
using RegistryEntries = std::vector<std::pair<std::string, std::string>>;

class TCheckInstallation {
 public:
  TCheckInstallation(VerificationProgress& progress, VerificationOptions options, StopSignal& stop);
  TCheckInstallation(const TCheckInstallation&) = delete;
  TCheckInstallation& operator=(const TCheckInstallation&) = delete;

  // The whole run against the current directory as the disc's root. Never throws: every
  // failure sets CheckFailed and is described by the result.
  VerificationResult Execute();

  // The checks against the registry, in the order of the run. Each logs its reason, sets
  // CheckFailed and returns false on a failure; a file that cannot be read raises Error.
  // Every registered file is there; a key that names a directory is registered as one ("0").
  bool CheckCompleteFiles();
  // No file that the start window opens or runs (StartWindowFiles) is on the disc without being
  // registered; with check_all_files no file of the disc at all (ListCDEntries, every name), but
  // the signature's own files at the root. Reports every such file.
  bool CheckUnlistedFiles();
  bool CheckImportantFiles();
  bool CheckRandomFiles(std::int32_t count);
  // Every registered file's digest, listing each mismatch.
  bool CheckAllFiles();

  // The names of this run's temporary files in the private folder, fixed when the check is made:
  // "registry-PID-N.zip" and "registry-PID-N.raw", N counting the checks of this process, so that
  // runs at the same time (two programs, two tools) never share a file.
  const std::string& ZipName() const { return zip_name_; }
  const std::string& RawName() const { return raw_name_; }

  // The registry map (string keys and values), owned by the check.
  void SetRegistry(std::unique_ptr<DMap> registry);
  const DMap* Registry() const { return registry_.get(); }
  std::int32_t Progress() const { return progress_; }
  void SetProgress(std::int32_t progress) { progress_ = progress; }

 private:
  void Run();
  void ProgressStep(std::u16string_view text, std::int32_t progress);
  void ReportProgress();
  void ThrowIfStopRequested() const;
  // To the debug log (LogMessage, LogMessageData) and the progress sink.
  void Log(std::string_view text);
  void LogData(std::string_view text, std::string_view data);
  // Reports a failure in one call: logs it as Log (LogData) does, records it (the first failure
  // is the run's reason) and sets CheckFailed.
  void Fail(std::string_view text);
  void Fail(std::string_view text, std::string_view data);
  // Records a failure without logging it (an error that ends the run) and sets CheckFailed.
  void RecordFailure(std::string_view text, std::string_view data = {});
  // A registered file (no ">" key) and what the path boundary found under its name.
  struct RegisteredFile {
    std::string name;
    std::string digest;
    DiscEntry entry;
  };
  // The disc's root, the current directory taken when the run (or the first check) starts.
  DiscResolver& Disc();
  // Every registered file, each name resolved once per run (by CheckCompleteFiles, or on first use).
  const std::vector<RegisteredFile>& RegisteredFiles();
  // The registered files that the digest checks may read: no directory.
  std::vector<const RegisteredFile*> DigestableFiles();
  // True when a registry key is name, or names the entry that the path boundary finds for name
  // (entry, asked only when the key is not there as written).
  bool IsRegistered(std::string_view name, const std::function<std::optional<DiscEntry>()>& entry);
  // Fails the run for a file on the disc that the registry does not list.
  void ReportUnlisted(std::string_view name);
  // The registered files found on the disc, by path.
  std::shared_ptr<const RegisteredDigests> DigestsByPath();

  VerificationProgress& progress_sink_;
  VerificationOptions options_;
  StopSignal& stop_;
  const std::string zip_name_, raw_name_;
  std::optional<DiscResolver> disc_;
  FileDigester digester_;
  std::optional<std::vector<RegisteredFile>> registered_files_;
  // The paths (UTF-8) of the registered files that are on the disc, made with registered_files_.
  std::unordered_set<std::string> registered_paths_;
  // The digest texts that CheckImportantFiles read, by path: the check of every file does not
  // read those files again.
  std::unordered_map<std::string, std::string> important_digests_;
  std::unique_ptr<DMap> registry_;
  std::u16string status_text_;
  std::int32_t progress_ = 0;
  std::string failure_;
};

// The registry's pairs in key order; a key or value that is not a narrow string raises the
// typed read's AssertionError.
RegistryEntries RegistryPairs(const DMap& registry);

// The log text of a file whose digest does not match its registered one.
std::string MismatchText(std::string_view name);

// The important files, in the order in which they are checked.
const std::vector<std::string>& ImportantFiles();

// The files that the start window's commands open or run (kStartDocuments): the installers, the
// fixed documents and the search explanation.
const std::vector<std::string>& StartWindowFiles();

// Which names a listing of the disc holds: those that the signing side registers, or all.
enum class ListedNames { Signed, All };

// Lists the disc below root: each file by its relative path ("\" separators, narrow) and each
// directory as ">" + path before its content; entries of a directory in name order. A linked
// folder is listed but not entered. With ListedNames::Signed, names beginning with "." or with
// "keyspace", and "registry.raw", "registry.sig" and "registry.sig.ed25519" are skipped (at every
// depth). Raises Error for a name that the edition's code page cannot hold.
std::vector<std::string> ListCDEntries(const std::filesystem::path& root, ListedNames names);
// The listing that the signing side registers: ListCDEntries(root, ListedNames::Signed).
std::vector<std::string> ListCDFiles(const std::filesystem::path& root);

// Starts the process-wide verification thread (stopping an earlier one first). Its reports reach
// main_thread through post. Until it is stopped, every file of the disc is checked against its
// registry before use (UseChecks, installed with SetUseCheck).
void StartVerificationThread(std::shared_ptr<VerificationProgress> main_thread, PostToMainThread post,
                             VerificationOptions options);
// True while the process-wide verification thread has not finished its run.
bool VerificationThreadRunning();

// Asks a running verification and its checks before use to stop and waits for them (at most the
// digest of the file being read, or a log message being delivered), handling meanwhile the window
// messages sent to the caller's windows (JoinHandlingSentMessages); checks still waiting are
// dropped. Does nothing when no verification runs.
void StopVerificationThread();
