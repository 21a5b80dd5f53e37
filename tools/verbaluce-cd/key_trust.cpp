/*
 * Compares a disc's signing keys with those this build trusts and words each mismatch as a
 * warning; it only reports, and leaves the consequence to the caller.
 */
#include "key_trust.h"

#include "verify/ed25519_signature.h"

std::vector<std::string> KeyTrustWarnings(const RsaPublicKey& key, const std::string& key_name,
                                          const std::optional<Ed25519PublicKey>& ed25519,
                                          const std::string& ed25519_name) {
  constexpr const char* kRefused = "; its start program will take the disc for a wrong one";
  std::vector<std::string> warnings;
  if (!SameKey(key, TrustedSigningKey()))
    warnings.push_back(key_name + " is not the key that this build trusts" + kRefused);
  const std::optional<Ed25519PublicKey>& trusted = TrustedEd25519Key();
  // The missing key is tested first, so the next branch can dereference ed25519. Without a trusted
  // Ed25519 key, neither branch applies.
  if (trusted && !ed25519)
    warnings.push_back(std::string("this build requires an Ed25519 signature (--ed25519-key)") + kRefused);
  else if (trusted && *ed25519 != *trusted)
    warnings.push_back(ed25519_name + " is not the Ed25519 key that this build trusts" + kRefused);
  return warnings;
}
