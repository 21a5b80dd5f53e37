// STUB: replaced by the subcommand's developer.
#include <cstdio>

#include "commands.h"

int CmdIndex(const Arguments&) {
  std::fputs("verbaluce-cd index: not available in this build\n", stderr);
  return 2;
}
