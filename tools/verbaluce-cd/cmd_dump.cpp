// STUB: replaced by the subcommand's developer.
#include <cstdio>

#include "commands.h"

int CmdDump(const Arguments&) {
  std::fputs("verbaluce-cd dump: not available in this build\n", stderr);
  return 2;
}
