// STUB: replaced by the subcommand's developer.
#include <cstdio>

#include "commands.h"

int CmdSign(const Arguments&) {
  std::fputs("verbaluce-cd sign: not available in this build\n", stderr);
  return 2;
}
