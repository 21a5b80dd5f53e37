#include "verify/file_digest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/cd_paths.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "base/file_io.h"
#include "base/native_file.h"
#include "build_settings.h"

std::string DigestText(const Md5Digest& digest, std::uint8_t mask) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(32);
  for (std::uint8_t byte : digest) {
    const std::uint8_t masked = byte ^ mask;
    if (masked >= 16) text += kHex[masked >> 4];
    text += kHex[masked & 15];
  }
  return text;
}

namespace {

// The file system is read in large blocks; the digest is fed in the 1024-byte pieces of the
// registry's format from that buffer.
constexpr std::size_t kReadBlock = 256 * 1024;
constexpr std::size_t kDigestPiece = 1024;

}  // namespace

std::string FileDigestTextAt(const std::filesystem::path& path) {
  return FileDigestTextAt(path, build_settings::DigestMask);
}

std::string FileDigestTextAt(const std::filesystem::path& path, std::uint8_t mask) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return "0";
  NativeFile file = OpenRegularFile(path);
  file.AdviseSequential();
  BufferedReader reader(file, path, kReadBlock);
  Md5 md5;
  for (auto bytes = reader.Next(); !bytes.empty(); bytes = reader.Next()) {
    for (std::size_t offset = 0; offset < bytes.size(); offset += kDigestPiece)
      md5.Update(bytes.data() + offset, std::min(kDigestPiece, bytes.size() - offset));
  }
  return DigestText(md5.Final(), mask);
}

std::string FileDigestText(std::string_view name) {
  const auto path = DiscPath(name);
  if (!path) throw Error("Cannot open file " + NarrowToUtf8(name) + ": " + std::strerror(ENOENT));
  return FileDigestTextAt(*path);
}
