#include "verify/file_digest.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <openssl/evp.h>

#include "base/cd_paths.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "base/file_io.h"
#include "build_settings.h"

struct Md5::Context {
  EVP_MD_CTX* ctx = nullptr;
  bool finished = false;
};

Md5::Md5() : context_(std::make_unique<Context>()) {
  context_->ctx = EVP_MD_CTX_new();
  if (!context_->ctx || EVP_DigestInit_ex(context_->ctx, EVP_md5(), nullptr) != 1) {
    EVP_MD_CTX_free(context_->ctx);
    throw Error("MD5 is not available");
  }
}

Md5::~Md5() { EVP_MD_CTX_free(context_->ctx); }

void Md5::Update(const void* data, std::size_t size) {
  if (context_->finished) throw AssertionError();
  if (size > 0 && EVP_DigestUpdate(context_->ctx, data, size) != 1) throw Error("MD5 computation failed");
}

Md5Digest Md5::Final() {
  if (context_->finished) throw AssertionError();
  context_->finished = true;
  Md5Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_->ctx, digest.data(), &length) != 1 || length != digest.size())
    throw Error("MD5 computation failed");
  return digest;
}

Md5Digest Md5::Of(std::string_view bytes) {
  Md5 md5;
  md5.Update(bytes.data(), bytes.size());
  return md5.Final();
}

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
  const FileHandle file = OpenRegularFile(path);
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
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
