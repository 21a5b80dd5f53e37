// verbaluce-cd sign DISC --key PRIVATE.pem [--ed25519-key ED25519.pem]: the registry,
// "registry.sig" and "keyspace.pub", and with an Ed25519 key "registry.sig.ed25519".
#include <cstdio>
#include <optional>
#include <string>

#include "commands.h"
#include "key_trust.h"
#include "output_text.h"
#include "publisher/disc_names.h"
#include "publisher/disc_signing.h"

namespace {

int Usage() {
  std::fputs("usage: verbaluce-cd sign DISC --key PRIVATE.pem [--ed25519-key ED25519-PRIVATE.pem]\n", stderr);
  return 2;
}

}  // namespace

int CmdSign(const Arguments& args) {
  std::string disc, key, ed25519_key;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // An option without a value, or given again once it has one, fails this test and falls through
    // to the "--" branch, which ends in the usage line.
    if (args[i] == "--key" && i + 1 < args.size() && key.empty()) {
      key = args[++i];
    } else if (args[i] == "--ed25519-key" && i + 1 < args.size() && ed25519_key.empty()) {
      ed25519_key = args[++i];
    } else if (args[i].starts_with("--") || !disc.empty()) {
      return Usage();
    } else {
      disc = args[i];
    }
  }
  if (disc.empty() || key.empty()) return Usage();
  // Both keys are read before anything is written.
  const RsaPrivateKey rsa = ReadPrivateKeyFile(key);
  std::optional<Ed25519KeyPair> ed25519;
  // Without the option the value stays empty, and SignDisc gets no Ed25519 key.
  if (!ed25519_key.empty()) ed25519 = ReadEd25519PrivateKeyFile(ed25519_key);
  SignSummary summary;
  try {
    summary = SignDisc(disc, rsa, ed25519);
  } catch (const RefusedNamesError& refused) {
    // Refused names are a verdict on the disc and give status 1; other errors are not caught here
    // and pass to the caller.
    PrintRefusedNames("sign", refused.Problems(), "nothing written");
    return 1;
  }
  // The warnings come after a successful signing and leave the exit status at 0.
  for (const std::string& warning :
       KeyTrustWarnings(rsa.public_key, key, ed25519 ? std::optional(ed25519->public_key) : std::nullopt, ed25519_key))
    PrintError("sign", "warning: " + warning);
  std::printf("signed %s: %zu files, %ju bytes, key %s\n", PrintableLine(disc).c_str(), summary.files,
              summary.bytes, KeyFingerprint(rsa.public_key).c_str());
  return 0;
}
