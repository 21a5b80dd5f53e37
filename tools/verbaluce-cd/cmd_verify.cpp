// STUB: replaced by the subcommand's developer.
#include <cstdio>

#include "commands.h"

int CmdVerify(const Arguments&) {
  std::fputs("verbaluce-cd verify: not available in this build\n", stderr);
  return 2;
}
