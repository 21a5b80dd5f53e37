// verbaluce-cd keygen DIR: a new RSA signing key pair and the disc's key file, and a new Ed25519
// key pair.
#include <cstdio>
#include <filesystem>

#include "commands.h"
#include "publisher/disc_signing.h"

int CmdKeygen(const Arguments& args) {
  if (args.size() != 1 || args[0].starts_with("--")) {
    std::fputs("usage: verbaluce-cd keygen DIR\n", stderr);
    return 2;
  }
  const std::filesystem::path dir = args[0];
  WriteKeyFiles(dir);
  for (const char* name : {"private.pem", "public.pem", "keyspace.pub", "ed25519-private.pem", "ed25519-public.pem"})
    std::printf("wrote %s\n", (dir / name).string().c_str());
  return 0;
}
