#include "verify/use_checks.h"

#include <algorithm>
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

void UseChecks::Use(std::string disc_relative, FileUse use) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return;
    state_->requests.push_back({std::move(disc_relative), std::move(use)});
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

void UseChecks::PostUnlessStopped(std::function<void()> call) { PostUnlessStopped(post_, state_, std::move(call)); }

void UseChecks::PostUnlessStopped(const PostToMainThread& post, const std::shared_ptr<State>& state_of_checks,
                                  std::function<void()> call) {
  post([state = state_of_checks, call = std::move(call)] {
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
    if (verdict == UseVerdict::Passed) {
      Finish(std::move(request.use));
    } else if (verdict && request.use.done) {
      PostUnlessStopped([done = std::move(request.use.done)] { done(UseOutcome::CheckFailed); });
    }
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

  Meter meter(*this);
  const auto read = [&](std::uint64_t done, std::uint64_t size) {
    if (!meter.Report(done, size)) throw Stopped{};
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

UseChecks::Meter::~Meter() {
  if (shown_) checks_.PostUnlessStopped([target = checks_.main_thread_] { target->EndFileCheck(); });
}

bool UseChecks::Meter::Report(std::uint64_t done, std::uint64_t size) {
  {
    std::lock_guard lock(checks_.state_->mutex);
    if (checks_.state_->stopped) return false;
  }
  if (size < kMeterFrom) return true;
  shown_ = true;
  const int progress = static_cast<int>(std::min(done, size) * 100 / size);
  if (progress == progress_) return true;
  progress_ = progress;
  checks_.PostUnlessStopped([target = checks_.main_thread_, progress] { target->ReportFileCheck(progress); });
  return true;
}

void UseChecks::Finish(FileUse use) {
  const auto post_done = [&](UseOutcome outcome) {
    if (use.done) PostUnlessStopped([done = std::move(use.done), outcome] { done(outcome); });
  };
  if (use.work) {
    bool stopped = false;
    bool worked = false;
    {
      Meter meter(*this);
      worked = use.work([&](std::uint64_t done, std::uint64_t size) {
        stopped = stopped || !meter.Report(done, size);
        return !stopped;
      });
    }
    if (stopped) return;  // the program ends: no outcome
    if (!worked) return post_done(UseOutcome::WorkFailed);
  }
  if (!use.hand_over) return post_done(UseOutcome::HandedOver);
  ProgramWaiter waiter = use.hand_over();
  if (!waiter) return post_done(UseOutcome::HandOverFailed);
  // The launcher may run as long as the program it starts (a browser, when the desktop has no
  // other way to open a page), so its end is awaited on a thread of its own, which nothing joins:
  // it holds only what outlives the checks, and once they are stopped its outcome is dropped.
  std::thread([post = post_, state = state_, waiter = std::move(waiter), done = std::move(use.done)] {
    const bool taken = waiter();
    if (done)
      PostUnlessStopped(post, state,
                        [done, taken] { done(taken ? UseOutcome::HandedOver : UseOutcome::HandOverFailed); });
  }).detach();
}
