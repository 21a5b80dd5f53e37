#include "verify/autorun_check.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/check_failed.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "base/native_file.h"
#include "base/process.h"
#include "base/thread_join.h"
#include "base/use_check.h"
#include "build_settings.h"
#include "diag/DebugLog.h"
#include "objstream/ObjStream.h"
#include "verify/registry_archive.h"
#include "verify/rsa_cipher.h"
#include "verify/use_checks.h"

namespace fs = std::filesystem;

namespace {

// Raised inside the run when a stop was requested; ends the run without a verdict.
struct StopRequested {};

// The full name of a temporary file as the log writes it.
std::string LogName(const fs::path& path) { return Utf8ToNarrow(PathToUtf8(path)); }

bool EntryExists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Deletes a file (or an empty folder of that name); true when nothing is left.
bool Delete(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  return !ec && !EntryExists(path);
}

// "registry-PID-N" for the N-th check of this process.
std::string RunStem() {
  static std::atomic<unsigned> runs{0};
  return "registry-" + std::to_string(ProcessId()) + "-" + std::to_string(runs++);
}

// A run's files live for the seconds between decrypting and reading the registry; one that is
// older than this was left by a run that crashed.
constexpr auto kStaleAfter = std::chrono::hours(1);

// True for "registry-DIGITS-DIGITS.zip" and ".raw", the names RunStem makes.
bool IsRunFileName(const std::string& name) {
  if (!name.starts_with("registry-") || !(name.ends_with(".zip") || name.ends_with(".raw"))) return false;
  const std::string_view middle = std::string_view(name).substr(9, name.size() - 13);
  const std::size_t dash = middle.find('-');
  const auto digits = [](std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return dash != std::string_view::npos && digits(middle.substr(0, dash)) && digits(middle.substr(dash + 1));
}

// Removes the files that crashed runs left in the private folder; what cannot be removed stays.
void RemoveStaleRunFiles(const fs::path& dir) {
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    if (!IsRunFileName(PathToUtf8(it->path().filename())) || !it->is_regular_file(entry_ec) || it->is_symlink(entry_ec))
      continue;
    const auto written = it->last_write_time(entry_ec);
    if (!entry_ec && now - written > kStaleAfter) fs::remove(it->path(), entry_ec);
  }
}

bool IsFile(const std::optional<DiscEntry>& entry) {
  return entry && entry->type != fs::file_type::not_found && entry->type != fs::file_type::directory;
}

}  // namespace

SynchronizedProgress::SynchronizedProgress(PostToMainThread post, std::shared_ptr<VerificationProgress> main_thread,
                                           StopSignal& stop)
    : post_(std::move(post)), main_thread_(std::move(main_thread)), stop_(stop) {}

void SynchronizedProgress::ReportProgress(std::u16string_view text, std::int32_t progress) {
  stop_.RunAndWait(post_, [target = main_thread_, text = std::u16string(text), progress] {
    target->ReportProgress(text, progress);
  });
}

void SynchronizedProgress::HideStatus() {
  stop_.RunAndWait(post_, [target = main_thread_] { target->HideStatus(); });
}

TCheckInstallation::TCheckInstallation(VerificationProgress& progress, VerificationOptions options, StopSignal& stop)
    : progress_sink_(progress),
      options_(std::move(options)),
      stop_(stop),
      zip_name_(RunStem() + ".zip"),
      raw_name_(zip_name_.substr(0, zip_name_.size() - 4) + ".raw") {
  // The run's reads give way to those that the user waits for.
  digester_.SetBackground(true);
}

void TCheckInstallation::SetRegistry(std::unique_ptr<DMap> registry) {
  registry_ = std::move(registry);
  registered_files_.reset();
}

DiscResolver& TCheckInstallation::Disc() {
  if (!disc_) disc_.emplace(GetStartDir(), FolderLookup::ListOnce);
  return *disc_;
}

void TCheckInstallation::ThrowIfStopRequested() const {
  if (stop_.Requested()) throw StopRequested{};
}

void TCheckInstallation::ReportProgress() {
  ThrowIfStopRequested();
  progress_sink_.ReportProgress(status_text_, progress_);
}

void TCheckInstallation::ProgressStep(std::u16string_view text, std::int32_t progress) {
  status_text_ = text;
  progress_ = progress;
  ReportProgress();
}

void TCheckInstallation::Log(std::string_view text) {
  if (DefaultDebugger) DefaultDebugger->LogMessage(text);
  progress_sink_.Logged(text, {});
}

void TCheckInstallation::LogData(std::string_view text, std::string_view data) {
  if (DefaultDebugger) DefaultDebugger->LogMessageData(text, data);
  progress_sink_.Logged(text, data);
}

void TCheckInstallation::Fail(std::string_view text) {
  Log(text);
  RecordFailure(text);
}

void TCheckInstallation::Fail(std::string_view text, std::string_view data) {
  LogData(text, data);
  RecordFailure(text, data);
}

void TCheckInstallation::RecordFailure(std::string_view text, std::string_view data) {
  CheckFailed = true;
  if (failure_.empty()) {
    failure_ = text;
    if (!data.empty()) failure_ += std::string(" | ") + std::string(data);
  }
}

VerificationResult TCheckInstallation::Execute() {
  VerificationResult result;
  try {
    Run();
  } catch (const StopRequested&) {
    result.outcome = VerificationResult::Outcome::Stopped;
    return result;
  } catch (const std::exception& e) {
    // Errors that end the run are not logged: the run's result carries them.
    RecordFailure(e.what());
  } catch (...) {
    RecordFailure("Unknown error");
  }
  result.outcome = failure_.empty() ? VerificationResult::Outcome::Passed : VerificationResult::Outcome::Failed;
  result.reason = failure_;
  return result;
}

void TCheckInstallation::Run() {
  // One run looks up every registered file: each folder of the disc is read once.
  disc_.emplace(GetStartDir(), FolderLookup::ListOnce);
  const std::optional<DiscEntry> signature = Disc().Resolve("registry.sig");
  const std::optional<DiscEntry> key_file = Disc().Resolve("keyspace.pub");
  if (!IsFile(signature)) {
    Fail("Critical Error! registry.sig not found!");
    return;
  }
  if (!IsFile(key_file)) {
    Fail("Critical Error! keyspace.pub not found!");
    return;
  }
  if (options_.lower_priority) LowerCurrentThreadPriority();

  ProgressStep(sStatusReadingFileSystem, 0);
  ProgressStep(sStatusDecrypting, 5);

  const fs::path temp_dir = GetTempDir();
  if (temp_dir.empty()) {
    // Without the private folder the registry would have to be written where others can reach it.
    Fail("Critical Error! Temporary directory not usable!");
    return;
  }
  RemoveStaleRunFiles(temp_dir);
  const fs::path temp_zip = temp_dir / PathFromUtf8(zip_name_);
  const fs::path temp_raw = temp_dir / PathFromUtf8(raw_name_);
  // This run's names can only be taken by a crashed earlier process of the same number.
  for (const fs::path& leftover : {temp_zip, temp_raw}) {
    if (EntryExists(leftover) && !Delete(leftover)) {
      Fail("Critical Error! Unerasable file exists in temp directory!", LogName(leftover));
      return;
    }
  }

  // From here on the temporary files are this run's own: whatever ends the run removes them.
  struct RemoveTemporaryFiles {
    const fs::path& zip;
    const fs::path& raw;
    ~RemoveTemporaryFiles() {
      std::error_code ec;
      if (fs::is_regular_file(fs::symlink_status(zip, ec))) fs::remove(zip, ec);
      if (fs::is_regular_file(fs::symlink_status(raw, ec))) fs::remove(raw, ec);
    }
  } remove_temporary_files{temp_zip, temp_raw};

  try {
    // A big signature file must not hold up a stop: it is looked at before every block.
    DecryptRegistry(signature->path, temp_zip, key_file->path, options_.trusted_key,
                    Ed25519RequirementFor(Disc(), options_.trusted_ed25519_key), [this] { ThrowIfStopRequested(); });
  } catch (const std::exception& e) {
    Fail("Error while decrypting", e.what());
    // Whatever was written before the failure is no archive: the unpacking below fails on it.
    Delete(temp_zip);
  }

  ProgressStep(sStatusUnpacking, 35);
  ThrowIfStopRequested();
  UnpackRegistry(temp_zip, temp_raw, build_settings::RegistryPassword);
  if (!Delete(temp_zip)) Log("Warning! Cannot delete " + LogName(temp_zip) + "!");

  ProgressStep(sStatusReadingInfo, 50);
  std::unique_ptr<TObject> object = ReadObjectFile(temp_raw);
  std::unique_ptr<DMap> registry = TakeObjectAs<DMap>(object);
  if (!registry) throw Error("The file registry is not a map");
  SetRegistry(std::move(registry));
  if (!Delete(temp_raw)) Log("Warning! Cannot delete " + LogName(temp_raw) + "!");

  ProgressStep(sStatusVerifyingInstallation, 55);
  const bool complete = CheckCompleteFiles();
  // From here on single files can be checked against the registry as they are used, whatever
  // the checks below find (the wrong-CD window's documents are checked too).
  progress_sink_.RegistryResolved(DigestsByPath());
  const bool passed = complete && CheckUnlistedFiles() && CheckImportantFiles() &&
                      (options_.check_all_files ? CheckAllFiles() : CheckRandomFiles(options_.sample_count));
  if (!passed) CheckFailed = true;
  ThrowIfStopRequested();
  progress_sink_.HideStatus();
}

// The process-wide verification thread.
namespace {

// The thread's reports reach the main thread; the registry it finds goes to the checks before use.
class ThreadProgress : public SynchronizedProgress {
 public:
  ThreadProgress(PostToMainThread post, std::shared_ptr<VerificationProgress> main_thread, StopSignal& stop,
                 UseChecks& use_checks)
      : SynchronizedProgress(std::move(post), std::move(main_thread), stop), use_checks_(use_checks) {}
  void RegistryResolved(std::shared_ptr<const RegisteredDigests> digests) override {
    use_checks_.RegistryKnown(std::move(digests));
  }

 private:
  UseChecks& use_checks_;
};

struct VerificationThread {
  VerificationThread(std::shared_ptr<VerificationProgress> main_thread, PostToMainThread post,
                     VerificationOptions options)
      : use_checks(std::make_shared<UseChecks>(post, main_thread)),
        progress(std::move(post), std::move(main_thread), stop, *use_checks),
        check(progress, std::move(options), stop) {}

  StopSignal stop;
  const std::shared_ptr<UseChecks> use_checks;  // shared with the installed check before use
  ThreadProgress progress;
  TCheckInstallation check;
  std::atomic<bool> finished{false};
  std::thread thread;
};

std::mutex thread_mutex;
std::unique_ptr<VerificationThread> current_thread;

}  // namespace

void StartVerificationThread(std::shared_ptr<VerificationProgress> main_thread, PostToMainThread post,
                             VerificationOptions options) {
  StopVerificationThread();
  auto verification = std::make_unique<VerificationThread>(std::move(main_thread), std::move(post), std::move(options));
  VerificationThread* raw = verification.get();
  raw->thread = std::thread([raw] {
    raw->use_checks->RunEnded(raw->check.Execute().outcome);
    raw->finished = true;
  });
  // Every disc file that the program hands to the desktop is checked against this run's registry.
  SetUseCheck([use_checks = raw->use_checks](std::string_view disc_relative, FileUse use) {
    use_checks->Use(std::string(disc_relative), std::move(use));
  });
  std::lock_guard lock(thread_mutex);
  current_thread = std::move(verification);
}

bool VerificationThreadRunning() {
  std::lock_guard lock(thread_mutex);
  return current_thread && !current_thread->finished;
}

void StopVerificationThread() {
  std::unique_ptr<VerificationThread> verification;
  {
    std::lock_guard lock(thread_mutex);
    verification = std::move(current_thread);
  }
  if (!verification) return;
  SetUseCheck(nullptr);
  verification->use_checks->Stop();
  verification->stop.Request();
  // The thread may be waiting for a log viewer that waits for this thread's windows.
  JoinHandlingSentMessages(verification->thread);
}
