// Verification on use: no file of the disc reaches the desktop (opened, run, or extracted for
// printing) before it has been checked against the disc's registry. The verification installs
// the check for as long as its thread lives (verify/use_checks.h); without one (no verification
// started: the command-line tool, tests of other units) every file passes at once.
#pragma once

#include <functional>
#include <string_view>

enum class UseVerdict {
  // Registered and unchanged, or not on the disc at all (then nothing of it can be handed over).
  Passed,
  // On the disc but unlisted or changed, or not to be checked since the verification failed
  // before it had the registry. CheckFailed is set.
  Failed,
};

// Called on the main thread once the verdict is known, at once or later; never called when the
// verification is stopped first (the program ends).
using UseCheckDone = std::function<void(UseVerdict)>;
using UseCheck = std::function<void(std::string_view disc_relative, UseCheckDone done)>;

// Installs the check (nullptr removes it). Main thread.
void SetUseCheck(UseCheck check);

// Checks a file of the disc (narrow, "\" separators) before its use. Main thread; returns at once.
void CheckBeforeUse(std::string_view disc_relative, UseCheckDone done);
