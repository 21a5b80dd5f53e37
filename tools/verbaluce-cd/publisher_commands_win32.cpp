// The publisher's commands of the Windows edition: discs are made and signed on Linux.
#include <cstdio>

#include "commands.h"

namespace {

int OnLinuxOnly(const char* command) {
  std::fprintf(stderr, "verbaluce-cd %s: the publisher's commands are part of the Linux edition\n", command);
  return 2;
}

}  // namespace

int CmdKeygen(const Arguments&) { return OnLinuxOnly("keygen"); }
int CmdIndex(const Arguments&) { return OnLinuxOnly("index"); }
int CmdSign(const Arguments&) { return OnLinuxOnly("sign"); }
int CmdDemo(const Arguments&) { return OnLinuxOnly("demo"); }
int CmdIso(const Arguments&) { return OnLinuxOnly("iso"); }
int CmdCheck(const Arguments&) { return OnLinuxOnly("check"); }
int VerifyIsoImage(const std::string&) { return OnLinuxOnly("verify"); }
