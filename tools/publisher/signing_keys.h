// The publisher's signing keys: RSA key pairs made and read as PEM files. The reader side knows
// only the public numbers (verify/signing_key.h).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "verify/signing_key.h"

struct RsaPrivateKey {
  RsaPublicKey public_key;
  std::vector<std::uint8_t> private_exponent;
  int bits = 0;
};

// Parses a PEM public key ("BEGIN PUBLIC KEY") or an unencrypted RSA private key. Raise Error for
// anything else.
RsaPublicKey ParsePublicKeyPem(std::string_view pem);
RsaPrivateKey ParsePrivateKeyPem(std::string_view pem);
// Reads a private key file. Raises Error naming the file when it cannot be read or parsed.
RsaPrivateKey ReadPrivateKeyFile(const std::filesystem::path& path);

struct GeneratedKey {
  std::string private_pem;
  std::string public_pem;
  RsaPrivateKey key;
};

// A new RSA key pair of the given size (the disc's format uses 512 bits), exponent 65537.
GeneratedKey GenerateSigningKey(int bits = 512);
