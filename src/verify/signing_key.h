// The signing key pair of a disc: PEM files on the signing side, the trusted public key of the
// build, and the comparison of a disc's key with it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Numbers least significant byte first, without zero bytes at the top.
struct RsaPublicKey {
  std::vector<std::uint8_t> modulus;
  std::vector<std::uint8_t> exponent;
};

struct RsaPrivateKey {
  RsaPublicKey public_key;
  std::vector<std::uint8_t> private_exponent;
  int bits = 0;
};

// The numbers without zero bytes at the top.
std::vector<std::uint8_t> TrimNumber(std::vector<std::uint8_t> little_endian);

// Parses a PEM public key ("BEGIN PUBLIC KEY") or an unencrypted RSA private key. Raise Error for
// anything else.
RsaPublicKey ParsePublicKeyPem(std::string_view pem);
RsaPrivateKey ParsePrivateKeyPem(std::string_view pem);
// Reads a private key file. Raises Error naming the file when it cannot be read or parsed.
RsaPrivateKey ReadPrivateKeyFile(const std::filesystem::path& path);

// The public key that every disc's key must equal (the build's VERBALUCE_TRUSTED_KEY); empty,
// trusting nothing, when the setting cannot be parsed.
const RsaPublicKey& TrustedSigningKey();

// Same modulus and exponent, as numbers; an empty modulus equals nothing.
bool SameKey(const RsaPublicKey& a, const RsaPublicKey& b);

struct GeneratedKey {
  std::string private_pem;
  std::string public_pem;
  RsaPrivateKey key;
};

// A new RSA key pair of the given size (the disc's format uses 512 bits), exponent 65537.
GeneratedKey GenerateSigningKey(int bits = 512);
