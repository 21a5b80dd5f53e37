// The publisher's signing keys: RSA and Ed25519 key pairs made and read as PEM files. The reader
// side knows only the public keys (verify/signing_key.h, verify/ed25519_signature.h).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/crypto.h"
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

// The key's fingerprint: "SHA256:" and the lower-case hex SHA-256 of its DER public key, as
// `openssl pkey -pubin -outform DER | sha256sum` gives it for its PEM public key.
std::string KeyFingerprint(const RsaPublicKey& key);

struct GeneratedKey {
  std::string private_pem;
  std::string public_pem;
  RsaPrivateKey key;
};

// A new RSA key pair of the given size (the disc's format uses 512 bits), exponent 65537.
GeneratedKey GenerateSigningKey(int bits = 512);

struct Ed25519KeyPair {
  Ed25519PrivateKey private_key{};
  Ed25519PublicKey public_key{};
};

// Parses a PEM Ed25519 public key ("BEGIN PUBLIC KEY") or an unencrypted private key ("BEGIN
// PRIVATE KEY"), as `openssl genpkey -algorithm ed25519` and `openssl pkey -pubout` write them.
// Raise Error for anything else.
Ed25519PublicKey ParseEd25519PublicKeyPem(std::string_view pem);
Ed25519KeyPair ParseEd25519PrivateKeyPem(std::string_view pem);
// Reads an Ed25519 private key file. Raises Error naming the file when it cannot be read or parsed.
Ed25519KeyPair ReadEd25519PrivateKeyFile(const std::filesystem::path& path);

struct GeneratedEd25519Key {
  std::string private_pem;
  std::string public_pem;
};

// A new Ed25519 key pair in those two forms.
GeneratedEd25519Key GenerateEd25519Key();
