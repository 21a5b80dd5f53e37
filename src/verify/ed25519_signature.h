// The disc's second signature, which a build may require (VERBALUCE_TRUSTED_ED25519_KEY): the root
// file "registry.sig.ed25519" holds the 64 bytes of an Ed25519 signature (RFC 8032) of the exact
// bytes of "registry.sig". A 512-bit RSA key can be factored; this key cannot, so a disc signed
// with a factored RSA key alone still fails. Discs made without it are read as before by a build
// without the setting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/cd_paths.h"
#include "base/crypto.h"
#include "base/file_io.h"

inline constexpr std::string_view kEd25519SignatureName = "registry.sig.ed25519";

// The build's trusted Ed25519 key, compiled in from VERBALUCE_TRUSTED_ED25519_KEY; none when the
// setting is empty and the signature is not required. Defined in a file of its own
// (trusted_ed25519_key.cpp), so that a test build of the programs can link another key instead.
const std::optional<Ed25519PublicKey>& TrustedEd25519Key();

// What the check of one disc needs: the trusted key and the disc's signature file.
struct Ed25519Requirement {
  Ed25519PublicKey trusted_key{};
  std::optional<std::filesystem::path> signature_file;  // none: the disc has no such file
};

// The requirement for the disc below disc's root when a key is trusted, else none. The signature
// file is found as every disc file is (DiscResolver); anything but a file there counts as none.
std::optional<Ed25519Requirement> Ed25519RequirementFor(DiscResolver& disc, const std::optional<Ed25519PublicKey>& key);

// Raises Error "Ed25519 signature missing" when the requirement names no file, "Ed25519 signature
// does not match" when the file does not hold exactly 64 bytes or they are not the trusted key's
// signature of signed_bytes, or the file's own read error.
void CheckEd25519Signature(std::span<const std::uint8_t> signed_bytes, const Ed25519Requirement& requirement);

// "registry.sig" as its decryption reads it. With a requirement, the file is read whole at
// construction and its signature checked (CheckEd25519Signature) before any block is decrypted,
// and Read hands out those same bytes: what is decrypted is what was checked, even when the file
// changes meanwhile. Without one, the file is read through a buffer as it goes. The file is
// borrowed and must outlive the reader. before_piece, when given, is called before each piece of
// the whole-file read; what it throws ends the read (a stop request).
class SignedFileReader {
 public:
  SignedFileReader(NativeFile& file, const std::filesystem::path& path, const std::optional<Ed25519Requirement>& ed25519,
                   const std::function<void()>& before_piece = {});
  // Copies up to size bytes; fewer only at the end. Raises Error on a read error.
  std::size_t Read(std::uint8_t* out, std::size_t size);

 private:
  BufferedReader file_reader_;
  std::optional<std::vector<std::uint8_t>> checked_;  // the whole file, when its signature was checked
  std::size_t offset_ = 0;
};
