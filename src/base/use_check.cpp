#include "base/use_check.h"

#include <utility>

namespace {
UseCheck& Installed() {
  static UseCheck check;
  return check;
}

// A use of a file that has passed, without a check installed: its work, then its hand-over,
// waited for, on the calling thread.
UseOutcome RunUse(const FileUse& use) {
  if (use.work && !use.work([](std::uint64_t, std::uint64_t) { return true; })) return UseOutcome::WorkFailed;
  if (!use.hand_over) return UseOutcome::HandedOver;
  const ProgramWaiter waiter = use.hand_over();
  return waiter && waiter() ? UseOutcome::HandedOver : UseOutcome::HandOverFailed;
}
}  // namespace

void SetUseCheck(UseCheck check) { Installed() = std::move(check); }

void UseAfterCheck(std::string_view disc_relative, FileUse use) {
  // A copy: the check may install another one meanwhile.
  if (const UseCheck check = Installed()) {
    check(disc_relative, std::move(use));
    return;
  }
  const UseOutcome outcome = RunUse(use);
  if (use.done) use.done(outcome);
}

void CheckBeforeUse(std::string_view disc_relative, UseCheckDone done) {
  FileUse use;
  if (done)
    use.done = [done = std::move(done)](UseOutcome outcome) {
      done(outcome == UseOutcome::CheckFailed ? UseVerdict::Failed : UseVerdict::Passed);
    };
  UseAfterCheck(disc_relative, std::move(use));
}

