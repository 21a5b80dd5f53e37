// verbaluce-cd sign DISC --key PRIVATE.pem: the registry, "registry.sig" and "keyspace.pub".
#include <cstdio>
#include <filesystem>
#include <string>

#include "commands.h"
#include "verify/disc_signing.h"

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
  const std::size_t entries = SignDisc(disc, ReadPrivateKeyFile(key));
  const std::filesystem::path root = disc;
  std::printf("wrote %s and %s (%zu registry entries)\n", (root / "registry.sig").string().c_str(),
              (root / "keyspace.pub").string().c_str(), entries);
  return 0;
}
