// The trusted Ed25519 key of the tools' tests' own build of the programs: the tests' signing key
// (test_keys.h) in place of the build's setting.
#include "fixtures/hex.h"
#include "test_keys.h"
#include "verify/ed25519_signature.h"

const std::optional<Ed25519PublicKey>& TrustedEd25519Key() {
  static const std::optional<Ed25519PublicKey> key =
      test_fixtures::HexArray<32>(test_keys::kEd25519Signing.public_key);
  return key;
}
