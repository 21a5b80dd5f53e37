// "registry.sig": an archive encrypted with RSA block by block, least significant byte first.
// A block carries at most 11 bytes less data than its length: with the 512-bit key, 64-byte
// blocks of at most 53 data bytes.
//
// The blocks are read as strictly as the encrypting side writes them, so that the public key
// alone makes no block that passes: every block but the last carries exactly the full 53 bytes,
// the last at least one, and the padding is what its block type writes (at least 8 bytes; all
// 255 for type 1, non-zero for type 2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "verify/ed25519_signature.h"
#include "verify/key_file.h"
#include "verify/signing_key.h"

// The decrypting side: holds the key of the key file and the key size.
class TRSACipher {
 public:
  explicit TRSACipher(int key_size = 512);
  ~TRSACipher();
  TRSACipher(const TRSACipher&) = delete;
  TRSACipher& operator=(const TRSACipher&) = delete;

  void SetKey(const TRSAKey& key);
  int KeySize() const { return key_size_; }
  std::size_t BlockSize() const { return std::size_t(key_size_) / 8; }
  std::size_t DataSize() const { return BlockSize() - 11; }

  // Decrypts one block and returns its data (0 to DataSize bytes). Raises Error with "RSA
  // decoding error: Block too small", "... Block too large", "... Invalid block type", "...
  // Invalid block format", "OutBlock size too small", then "RSA decoding error: Invalid padding"
  // (type 1 padded with another byte than 255) or "... Padding too short" (fewer than 8 bytes).
  std::vector<std::uint8_t> DecryptBlock(std::span<const std::uint8_t> block) const;

 private:
  struct Numbers;
  int key_size_;
  std::unique_ptr<Numbers> numbers_;
};

// Decrypts the signature file into output (replaced if it exists), block by block. The key is
// read from key_file with the registry password and must equal trusted, else Error "Untrusted
// signing key". With an Ed25519 requirement, the input's Ed25519 signature is checked next, before
// any block is decrypted or output created (SignedFileReader). Raises the messages of LoadKeyFile,
// CheckEd25519Signature and DecryptBlock, "RSA decoding error: Invalid
// file size" for a length that is not a whole number of blocks, "... Short block" for a block
// before the last with fewer than DataSize bytes, "... Empty block" for a last block without
// data, "... Block too small" for an empty file, or the file's open error. before_block is called
// before each block is read (and before each piece of a file read whole for its Ed25519 check);
// what it throws ends the decryption (a stop request).
void DecryptRegistry(const std::filesystem::path& input, const std::filesystem::path& output,
                     const std::filesystem::path& key_file, const RsaPublicKey& trusted,
                     const std::optional<Ed25519Requirement>& ed25519 = std::nullopt,
                     const std::function<void()>& before_block = {});
