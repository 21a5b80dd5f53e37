#include "verify/use_checks.h"

#include <exception>
#include <utility>

#include "base/check_failed.h"
#include "base/drive_share.h"
#include "base/native_file.h"
#include "base/thread_join.h"
#include "diag/DebugLog.h"

namespace fs = std::filesystem;

namespace {

// Raised inside a read when the checks are stopped; ends the read without a verdict.
struct Stopped {};

void Log(std::string_view text, std::string_view data = {}) {
  if (!DefaultDebugger) return;
  if (data.empty()) {
    DefaultDebugger->LogMessage(text);
  } else {
    DefaultDebugger->LogMessageData(text, data);
  }
}

}  // namespace

UseChecks::UseChecks(PostToMainThread post, std::shared_ptr<VerificationProgress> main_thread)
    : post_(std::move(post)), main_thread_(std::move(main_thread)), root_(GetStartDir()) {}

UseChecks::~UseChecks() { Stop(); }

void UseChecks::RegistryKnown(std::shared_ptr<const RegisteredDigests> digests) {
  {
    std::lock_guard lock(state_->mutex);
    state_->digests = std::move(digests);
  }
  state_->changed.notify_all();
}

void UseChecks::RunEnded(VerificationResult::Outcome outcome) {
  {
    std::lock_guard lock(state_->mutex);
    state_->ended = outcome;
  }
  state_->changed.notify_all();
}

void UseChecks::Check(std::string disc_relative, UseCheckDone done) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return;
    state_->requests.push_back({std::move(disc_relative), std::move(done)});
  }
  state_->changed.notify_all();
  if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
}

void UseChecks::Stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopped = true;
    state_->requests.clear();
  }
  state_->changed.notify_all();
  // A failure's log line may wait for a viewer that waits for the caller's windows.
  if (thread_.joinable()) JoinHandlingSentMessages(thread_);
}

void UseChecks::PostUnlessStopped(std::function<void()> call) {
  post_([state = state_, call = std::move(call)] {
    {
      std::lock_guard lock(state->mutex);
      if (state->stopped) return;
    }
    call();
  });
}

void UseChecks::Work() {
  DiscResolver disc(root_);
  FileDigester digester;
  std::unique_lock lock(state_->mutex);
  for (;;) {
    state_->changed.wait(lock, [&] {
      return state_->stopped || (!state_->requests.empty() && (state_->digests || state_->ended));
    });
    if (state_->stopped) return;
    Request request = std::move(state_->requests.front());
    state_->requests.pop_front();
    const std::shared_ptr<const RegisteredDigests> digests = state_->digests;
    const bool run_failed = state_->ended == VerificationResult::Outcome::Failed;
    lock.unlock();

    std::optional<UseVerdict> verdict;
    if (digests) {
      verdict = Decide(request.name, *digests, disc, digester);
    } else if (run_failed) {
      // Without the registry nothing can be shown to match; the run has set CheckFailed.
      verdict = UseVerdict::Failed;
    }
    if (verdict && request.done)
      PostUnlessStopped([done = std::move(request.done), verdict = *verdict] { done(verdict); });
    lock.lock();
  }
}

std::optional<UseVerdict> UseChecks::Decide(const std::string& name, const RegisteredDigests& digests,
                                            DiscResolver& disc, FileDigester& digester) {
  const std::optional<DiscEntry> entry = disc.Resolve(name);
  // Refused by the boundary or not there: nothing of the disc can be handed over.
  if (!entry || entry->type == fs::file_type::not_found) return UseVerdict::Passed;
  const std::string path = PathToUtf8(entry->path);
  if (passed_.contains(path)) return UseVerdict::Passed;
  const auto registered = digests.find(path);
  if (registered == digests.end()) {
    Log("Unlisted File", name);
    CheckFailed = true;
    return UseVerdict::Failed;
  }

  // A big file's read shows its progress; the meter ends with the read, however it ends.
  bool meter = false;
  int shown = -1;
  struct EndMeter {
    UseChecks& checks;
    const bool& meter;
    ~EndMeter() {
      if (meter) checks.PostUnlessStopped([target = checks.main_thread_] { target->EndFileCheck(); });
    }
  } end_meter{*this, meter};
  const auto read = [&](std::uint64_t done, std::uint64_t size) {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->stopped) throw Stopped{};
    }
    if (size < kMeterFrom) return;
    meter = true;
    const int progress = static_cast<int>(done * 100 / size);
    if (progress == shown) return;
    shown = progress;
    PostUnlessStopped([target = main_thread_, progress] { target->ReportFileCheck(progress); });
  };
  std::string digest;
  try {
    // The file is about to be opened: the verification's reads wait meanwhile.
    const ForegroundRead foreground;
    digest = digester.DigestText(*entry, read);
  } catch (const Stopped&) {
    return std::nullopt;
  } catch (const std::exception& error) {
    Log(MismatchText(name), error.what());
    CheckFailed = true;
    return UseVerdict::Failed;
  }
  if (digest != registered->second) {
    Log(MismatchText(name));
    CheckFailed = true;
    return UseVerdict::Failed;
  }
  passed_.insert(path);
  return UseVerdict::Passed;
}
