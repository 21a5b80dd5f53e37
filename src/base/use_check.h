// Verification on use: no file of the disc reaches the desktop (opened, run, or extracted for
// printing) before it has been checked against the disc's registry. The verification installs
// the check for as long as its thread lives (verify/use_checks.h); without one (no verification
// started: the command-line tool, tests of other units) every file passes at once.
//
// A use is the check, then work with the file (a print's extraction), then its hand-over to the
// desktop. Where a check is installed the work and the hand-over run off the main thread: the
// work where the check ran, with the status window's meter, and the waiting for the launcher on a
// thread of its own, since a launcher may run as long as the program it starts. Without one they
// run at once on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/process.h"

enum class UseVerdict {
  // Registered and unchanged, or not on the disc at all (then nothing of it can be handed over).
  Passed,
  // On the disc but unlisted or changed, or not to be checked since the verification failed
  // before it had the registry. CheckFailed is set.
  Failed,
};

// What a use came to.
enum class UseOutcome {
  CheckFailed,     // the file did not pass (UseVerdict::Failed): nothing was done with it
  WorkFailed,      // the work failed: nothing was handed over
  HandOverFailed,  // the launcher could not be started, or the desktop did not take the file
  HandedOver,      // the desktop took the file (or the use had no hand-over)
};

// The work's progress: bytes done of total. False when the work is to end now (the program ends).
using UseProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

struct FileUse {
  // Work with the file once it has passed; false when it failed. May be empty.
  std::function<bool(const UseProgress&)> work;
  // Then starts the hand-over (ShellExecute); may be empty.
  std::function<ProgramWaiter()> hand_over;
  // On the main thread: the outcome. Never called when the verification is stopped first (the
  // program ends).
  std::function<void(UseOutcome)> done;
};

// Called on the main thread once the verdict is known, at once or later; never called when the
// verification is stopped first (the program ends).
using UseCheckDone = std::function<void(UseVerdict)>;
using UseCheck = std::function<void(std::string_view disc_relative, FileUse use)>;

// Installs the check (nullptr removes it). Main thread.
void SetUseCheck(UseCheck check);

// Uses a file of the disc (narrow, "\" separators) once it has passed its check. Main thread;
// returns at once where a check is installed.
void UseAfterCheck(std::string_view disc_relative, FileUse use);

// Checks a file of the disc before a use of the caller's own: a use without work or hand-over.
void CheckBeforeUse(std::string_view disc_relative, UseCheckDone done);
