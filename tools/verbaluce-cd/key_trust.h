// What this build's programs make of a disc's signing keys: the warnings the signing commands
// print for keys that the build would refuse.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/crypto.h"
#include "verify/signing_key.h"

// One warning per key that this build's start program would take the disc for a wrong one with:
// key (named key_name) not the trusted key, and, for a build that requires an Ed25519 signature,
// none given or ed25519 (named ed25519_name) not the trusted one. Empty when the build trusts both.
std::vector<std::string> KeyTrustWarnings(const RsaPublicKey& key, const std::string& key_name,
                                          const std::optional<Ed25519PublicKey>& ed25519,
                                          const std::string& ed25519_name);
