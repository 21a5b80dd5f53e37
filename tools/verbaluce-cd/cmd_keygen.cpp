// STUB: replaced by the subcommand's developer.
#include <cstdio>

#include "commands.h"

int CmdKeygen(const Arguments&) {
  std::fputs("verbaluce-cd keygen: not available in this build\n", stderr);
  return 2;
}
