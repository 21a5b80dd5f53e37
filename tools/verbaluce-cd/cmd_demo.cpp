// STUB: replaced by the subcommand's developer.
#include <cstdio>

#include "commands.h"

int CmdDemo(const Arguments&) {
  std::fputs("verbaluce-cd demo: not available in this build\n", stderr);
  return 2;
}
