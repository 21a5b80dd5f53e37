#include "base/use_check.h"

#include <utility>

namespace {
UseCheck& Installed() {
  static UseCheck check;
  return check;
}
}  // namespace

void SetUseCheck(UseCheck check) { Installed() = std::move(check); }

void CheckBeforeUse(std::string_view disc_relative, UseCheckDone done) {
  // A copy: the check may install another one meanwhile.
  if (const UseCheck check = Installed()) {
    check(disc_relative, std::move(done));
  } else if (done) {
    done(UseVerdict::Passed);
  }
}
