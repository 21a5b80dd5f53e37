// The public key that signs a disc: the trusted key of the build, and the comparison of a disc's
// key with it.
#pragma once

#include <cstdint>
#include <vector>

// Numbers least significant byte first, without zero bytes at the top.
struct RsaPublicKey {
  std::vector<std::uint8_t> modulus;
  std::vector<std::uint8_t> exponent;
};

// The numbers without zero bytes at the top.
std::vector<std::uint8_t> TrimNumber(std::vector<std::uint8_t> little_endian);

// The public key that every disc's key must equal: the modulus and exponent of the build's
// VERBALUCE_TRUSTED_KEY, compiled in.
const RsaPublicKey& TrustedSigningKey();

// Same modulus and exponent, as numbers; an empty modulus equals nothing.
bool SameKey(const RsaPublicKey& a, const RsaPublicKey& b);
