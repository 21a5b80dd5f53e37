// STUB: replaced by the subcommand's developer.
#include <cstdio>

#include "commands.h"

int CmdIso(const Arguments&) {
  std::fputs("verbaluce-cd iso: not available in this build\n", stderr);
  return 2;
}
