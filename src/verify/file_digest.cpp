/*
 * Turns a disc entry, a native path or a disc-relative name into the masked MD5 text that registry
 * entries are compared with. The path and name functions only build a DiscEntry; FileDigester
 * decides by its type, reads the content block by block into Md5 and hands the result to the free
 * DigestText. The mask and the read buffer stay with the digester between files, while the MD5
 * state starts afresh for each.
 */
#include "verify/file_digest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <system_error>

#include "base/codepage.h"
#include "base/drive_share.h"
#include "base/errors.h"
#include "base/file_io.h"
#include "base/native_file.h"
#include "build_settings.h"

namespace fs = std::filesystem;

std::string DigestText(const Md5Digest& digest, std::uint8_t mask) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(32);
  for (std::uint8_t byte : digest) {
    const std::uint8_t masked = byte ^ mask;
    // With mask 0x50, byte 0x5A becomes 0x0A and is written "A", while 0xF0 becomes 0xA0 and gives
    // "A0". Byte boundaries are lost, so digests are compared as whole texts and not parsed back.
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

[[noreturn]] void RaiseOpen(const fs::path& path, int reason) {
  throw Error("Cannot open file " + PathToUtf8(path) + ": " +
              ReasonText(std::error_code(reason, std::generic_category())));
}

}  // namespace

FileDigester::FileDigester() : FileDigester(build_settings::DigestMask) {}

FileDigester::FileDigester(std::uint8_t mask) : mask_(mask) {}

std::string FileDigester::DigestText(const DiscEntry& entry) { return DigestText(entry, nullptr); }

std::string FileDigester::DigestText(const DiscEntry& entry, const ReadObserver& read) {
  switch (entry.type) {
    case fs::file_type::directory:
      return "0";
    case fs::file_type::regular:
      break;
    case fs::file_type::not_found:
      RaiseOpen(entry.path, ENOENT);
    default:
      RaiseOpen(entry.path, EINVAL);
  }
  std::error_code error;
  NativeFile file = NativeFile::Open(entry.path, NativeFile::Mode::ReadCheckedRegular, error);
  if (error == std::errc::is_a_directory) return "0";
  if (error) RaiseOpen(entry.path, error.value());
  file.AdviseSequential();
  std::uint64_t size = 0, done = 0;
  if (read) {
    // Measured once before reading; if the file grows meanwhile, done can exceed size.
    size = file.Size(error);
    if (error) throw Error("Cannot read file " + PathToUtf8(entry.path) + ": " + ReasonText(error));
    read(0, size);
  }
  // Uninitialised: only the bytes read are touched.
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBlock);
  Md5 md5;
  for (;;) {
    if (background_) GiveWayToForegroundReads(entry.path);
    const std::size_t got = file.Read(std::span(buffer_.get(), kReadBlock), error);
    if (error) throw Error("Cannot read file " + PathToUtf8(entry.path) + ": " + ReasonText(error));
    // kReadBlock is a multiple of kDigestPiece, so a full block splits evenly; a last read of 2500
    // bytes gives 1024, 1024 and 452. A file of exactly 256 KiB needs a second read, which returns
    // 0 and feeds nothing.
    for (std::size_t offset = 0; offset < got; offset += kDigestPiece)
      md5.Update(buffer_.get() + offset, std::min(kDigestPiece, got - offset));
    done += got;
    if (read) read(done, size);
    // A read that does not fill the buffer has met the end of the file.
    if (got < kReadBlock) break;
  }
  // The :: is needed because the member functions of the same name hide the free one.
  return ::DigestText(md5.Final(), mask_);
}

std::string FileDigestTextAt(const fs::path& path) { return FileDigestTextAt(path, build_settings::DigestMask); }

std::string FileDigestTextAt(const fs::path& path, std::uint8_t mask) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // A reason other than absence is told as the open would tell it.
  if (ec && ec != std::errc::no_such_file_or_directory) OpenRegularFile(path);
  // An undetermined status also becomes not_found, which the digester raises as ENOENT.
  DiscEntry entry{path, fs::exists(status) ? status.type() : fs::file_type::not_found};
  return FileDigester(mask).DigestText(entry);
}

std::string FileDigestText(std::string_view name) {
  const auto entry = DiscResolver(GetStartDir()).Resolve(name);
  if (!entry) throw Error("Cannot open file " + NarrowToUtf8(name) + ": " + std::strerror(ENOENT));
  return FileDigester().DigestText(*entry);
}
