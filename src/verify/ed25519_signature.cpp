/*
 * Checks a file against an Ed25519 signature from the disc before any of its bytes are handed out.
 * Ed25519RequirementFor turns an optional key into a requirement, and SignedFileReader reads the
 * whole file and has CheckEd25519Signature test it. Read then serves the bytes from the copy in
 * memory that was checked. Without a requirement, it reads straight from the file.
 */
#include "verify/ed25519_signature.h"

#include <algorithm>

#include "base/errors.h"

std::optional<Ed25519Requirement> Ed25519RequirementFor(DiscResolver& disc, const std::optional<Ed25519PublicKey>& key) {
  if (!key) return std::nullopt;
  Ed25519Requirement requirement{*key, std::nullopt};
  const std::optional<DiscEntry> entry = disc.Resolve(kEd25519SignatureName);
  // A missing entry or a directory leaves signature_file empty but still returns a requirement, so
  // the check fails later and is not skipped.
  if (entry && entry->type != std::filesystem::file_type::not_found &&
      entry->type != std::filesystem::file_type::directory)
    requirement.signature_file = entry->path;
  return requirement;
}

void CheckEd25519Signature(std::span<const std::uint8_t> signed_bytes, const Ed25519Requirement& requirement) {
  if (!requirement.signature_file) throw Error("Ed25519 signature missing");
  const std::filesystem::path& path = *requirement.signature_file;
  NativeFile file = OpenRegularFile(path);
  Ed25519Signature signature{};
  // The size must match exactly: an Ed25519 signature has 64 bytes, so a file of 65 is refused.
  if (FileSize(file, path) != signature.size()) throw Error("Ed25519 signature does not match");
  ReadExactlyAt(file, path, 0, signature);
  if (!Ed25519Verify(requirement.trusted_key, signed_bytes, signature)) throw Error("Ed25519 signature does not match");
}

SignedFileReader::SignedFileReader(NativeFile& file, const std::filesystem::path& path,
                                   const std::optional<Ed25519Requirement>& ed25519,
                                   const std::function<void()>& before_piece)
    : file_reader_(file, path) {
  if (!ed25519) return;
  // The library verifies a pure Ed25519 signature over the whole message at once.
  std::vector<std::uint8_t> bytes;
  for (;;) {
    // Also called before the last read, the one that finds the end of the file.
    if (before_piece) before_piece();
    const std::span<const std::uint8_t> piece = file_reader_.Next();
    if (piece.empty()) break;
    bytes.insert(bytes.end(), piece.begin(), piece.end());
  }
  CheckEd25519Signature(bytes, *ed25519);
  // Reached only when the check has not thrown, so checked_ never holds refused bytes.
  checked_ = std::move(bytes);
}

std::size_t SignedFileReader::Read(std::uint8_t* out, std::size_t size) {
  if (!checked_) return file_reader_.Read(out, size);
  // With 10 bytes checked and 8 already read, a request for 4 gives 2, and the next gives 0.
  const std::size_t count = std::min(size, checked_->size() - offset_);
  std::copy_n(checked_->data() + offset_, count, out);
  offset_ += count;
  return count;
}
