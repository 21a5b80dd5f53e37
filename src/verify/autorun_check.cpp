#include "verify/autorun_check.h"

#include <atomic>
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
#include "build_settings.h"
#include "diag/DebugLog.h"
#include "objstream/ObjStream.h"
#include "verify/registry_archive.h"
#include "verify/rsa_cipher.h"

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
    : progress_sink_(progress), options_(std::move(options)), stop_(stop) {}

void TCheckInstallation::SetRegistry(std::unique_ptr<DMap> registry) { registry_ = std::move(registry); }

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
  if (!FileExists("registry.sig")) {
    Fail("Critical Error! registry.sig not found!");
    return;
  }
  if (!FileExists("keyspace.pub")) {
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
  const fs::path temp_zip = temp_dir / "registry.zip";
  const fs::path temp_raw = temp_dir / "registry.raw";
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
    const auto signature = DiscPath("registry.sig");
    const auto key_file = DiscPath("keyspace.pub");
    DecryptRegistry(*signature, temp_zip, *key_file, options_.trusted_key);
  } catch (const std::exception& e) {
    Fail("Error while decrypting", e.what());
    // Whatever was written before the failure is no archive: the unpacking below fails on it.
    Delete(temp_zip);
  }

  ProgressStep(sStatusUnpacking, 35);
  ThrowIfStopRequested();
  UnpackRegistry(temp_zip, temp_dir, build_settings::RegistryPassword);
  if (!Delete(temp_zip)) Log("Warning! Cannot delete " + LogName(temp_zip) + "!");

  ProgressStep(sStatusReadingInfo, 50);
  std::unique_ptr<TObject> object = ReadObjectFile(temp_raw);
  std::unique_ptr<DMap> registry = TakeObjectAs<DMap>(object);
  if (!registry) throw Error("The file registry is not a map");
  SetRegistry(std::move(registry));
  if (!Delete(temp_raw)) Log("Warning! Cannot delete " + LogName(temp_raw) + "!");

  ProgressStep(sStatusVerifyingInstallation, 55);
  const bool passed = CheckCompleteFiles() && CheckImportantFiles() &&
                      (options_.check_all_files ? CheckAllFiles() : CheckRandomFiles(options_.sample_count));
  if (!passed) CheckFailed = true;
  ThrowIfStopRequested();
  progress_sink_.HideStatus();
}

// The process-wide verification thread.
namespace {

struct VerificationThread {
  VerificationThread(std::shared_ptr<VerificationProgress> main_thread, PostToMainThread post,
                     VerificationOptions options)
      : progress(std::move(post), std::move(main_thread), stop), check(progress, std::move(options), stop) {}

  StopSignal stop;
  SynchronizedProgress progress;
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
    raw->check.Execute();
    raw->finished = true;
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
  verification->stop.Request();
  if (verification->thread.joinable()) verification->thread.join();
}

void RequestVerificationStop() {
  std::lock_guard lock(thread_mutex);
  if (current_thread) current_thread->stop.Request();
}
