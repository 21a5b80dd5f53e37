// The key file "keyspace.pub": an RSA key (modulus and exponent) in a variant of ASN.1 with
// little-endian integer content, enciphered under the registry password with the key-file cipher.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The deciphered key is at most this long; the working buffer has this size.
inline constexpr std::size_t kMaxKeyBytes = 4097;

// An RSA key as the key file holds it.
struct TRSAKey {
  int key_size = 512;  // bits: 128, 256, 512, 768 or 1024
  std::string passphrase;
  std::vector<std::uint8_t> modulus;   // least significant byte first
  std::vector<std::uint8_t> exponent;  // least significant byte first
};

// The key-file cipher on 8-byte blocks (two 32-bit words, least significant byte first). The
// table is derived from the MD5 of the passphrase; the transform is its own inverse.
class KeyFileCipher {
 public:
  explicit KeyFileCipher(std::string_view passphrase);
  void Transform(std::span<std::uint8_t, 8> block) const;

 private:
  void TransformWords(std::uint32_t& w0, std::uint32_t& w1) const;
  std::array<std::uint32_t, 18> p_{};
};

// The whole-file layer. Deciphering raises Error "Invalid file format" for fewer than 8 bytes or a
// count byte above 7, and "Invalid Asymmetric Key" for a key longer than kMaxKeyBytes.
// Enciphering writes the key in full blocks and a last block whose byte 7 counts its data bytes.
std::vector<std::uint8_t> DecipherKeyFile(std::span<const std::uint8_t> file, std::string_view passphrase);
std::vector<std::uint8_t> EncipherKeyFile(std::span<const std::uint8_t> key, std::string_view passphrase);

// The key layer: a sequence (tag number 16) of two integers (tag number 2), modulus then exponent.
// Raises Error "Invalid RSA Key" for another sequence tag, "Invalid Asymmetric Key" for another
// integer tag, a length beyond the data or data that ends inside an element.
void ParseKeyLayer(std::span<const std::uint8_t> bytes, TRSAKey& key);
// The inverse of ParseKeyLayer. Raises Error for a number that the skip rule would misread
// (content starting with a zero byte and a byte above 128).
std::vector<std::uint8_t> EncodeKeyLayer(const TRSAKey& key);

// Reads, deciphers and parses a key file with key.passphrase; stores modulus and exponent in key.
// Reads at most the last block and kMaxKeyBytes before it, whatever the file's size. Raises the
// errors above, or Error naming the file and the system's reason when it cannot be read.
void LoadKeyFile(const std::filesystem::path& path, TRSAKey& key);

// Writes key (modulus, exponent) enciphered with its passphrase, atomically (a temporary name in
// the same folder, then a rename).
void WriteKeyFile(const std::filesystem::path& path, const TRSAKey& key);
