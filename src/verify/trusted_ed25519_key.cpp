// The build's trusted Ed25519 key, alone in this file: a test build of the programs links a file
// of its own that defines TrustedEd25519Key in its place.
#include "build_settings.h"
#include "verify/ed25519_signature.h"

const std::optional<Ed25519PublicKey>& TrustedEd25519Key() {
  static const std::optional<Ed25519PublicKey> key =
      build_settings::RequireEd25519Signature ? std::optional(build_settings::TrustedEd25519KeyBytes) : std::nullopt;
  return key;
}
