// The algorithms of the disc's verification that come from a library: MD5 (RFC 1321), the
// modular exponentiation of the RSA public operation and Ed25519 (RFC 8032); and wiping secrets
// from memory. Each edition links one implementation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

using Md5Digest = std::array<std::uint8_t, 16>;

// A running MD5 computation. Not copyable; may be fed in pieces of any size. Update and Final
// raise AssertionError after Final, Error when the library fails.
class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void Update(const void* data, std::size_t size);
  // The digest of everything fed so far; the computation cannot be fed afterwards.
  Md5Digest Final();

  static Md5Digest Of(std::string_view bytes);

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// base ^ exponent mod modulus; every number least significant byte first. The result has no zero
// bytes at the top (empty for 0). Raises Error "Invalid Asymmetric Key" for a zero modulus.
std::vector<std::uint8_t> ModExpLittleEndian(std::span<const std::uint8_t> base, std::span<const std::uint8_t> exponent,
                                             std::span<const std::uint8_t> modulus);

// ModExpLittleEndian for many bases under one exponent and modulus: the numbers are read, and the
// library's precomputation for the modulus is made, once. Results and errors as there.
class ModularPower {
 public:
  ModularPower(std::span<const std::uint8_t> exponent, std::span<const std::uint8_t> modulus);
  ~ModularPower();
  ModularPower(const ModularPower&) = delete;
  ModularPower& operator=(const ModularPower&) = delete;

  std::vector<std::uint8_t> Of(std::span<const std::uint8_t> base) const;

 private:
  struct Numbers;
  std::unique_ptr<Numbers> numbers_;
};

// Ed25519 as RFC 8032 defines it, pure: the message itself is signed, not a digest of it. Keys and
// signatures are the RFC's byte strings.
using Ed25519PublicKey = std::array<std::uint8_t, 32>;
using Ed25519PrivateKey = std::array<std::uint8_t, 32>;  // the secret key (seed)
using Ed25519Signature = std::array<std::uint8_t, 64>;

// True when signature is key's signature of message; false for every other signature, a key that
// is no curve point included, and when the library fails.
bool Ed25519Verify(const Ed25519PublicKey& key, std::span<const std::uint8_t> message, const Ed25519Signature& signature);
// key's signature of message, for the signing side and the tests. Raises Error when the library
// fails.
Ed25519Signature Ed25519Sign(const Ed25519PrivateKey& key, std::span<const std::uint8_t> message);

// Overwrites the bytes with zeros in a way the compiler does not remove.
void SecureZero(std::span<std::uint8_t> bytes) noexcept;
