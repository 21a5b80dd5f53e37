// verbaluce-cd sign DISC --key PRIVATE.pem: the registry, "registry.sig" and "keyspace.pub".
#include <cstdio>
#include <string>

#include "commands.h"
#include "publisher/disc_signing.h"

namespace {

int Usage() {
  std::fputs("usage: verbaluce-cd sign DISC --key PRIVATE.pem\n", stderr);
  return 2;
}

}  // namespace

int CmdSign(const Arguments& args) {
  std::string disc, key;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--key" && i + 1 < args.size() && key.empty()) {
      key = args[++i];
    } else if (args[i].starts_with("--") || !disc.empty()) {
      return Usage();
    } else {
      disc = args[i];
    }
  }
  if (disc.empty() || key.empty()) return Usage();
  // Quiet on success: `demo` signs its disc through this command and reports on its own.
  SignDisc(disc, ReadPrivateKeyFile(key));
  return 0;
}
