// STUB: replaced by the subcommand's developer.
#include <cstdio>

#include "commands.h"

int CmdSearch(const Arguments&) {
  std::fputs("verbaluce-cd search: not available in this build\n", stderr);
  return 2;
}
