// File digests of the registry: MD5 of a file's content, masked and written as a digest text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/cd_paths.h"
#include "base/crypto.h"

// Each digest byte combined with the mask by exclusive-or, then written as upper-case
// hexadecimal without leading zeros (a zero byte gives "0"); 16 to 32 characters.
std::string DigestText(const Md5Digest& digest, std::uint8_t mask);

// Digest texts of many files through one read buffer (one digester serves one thread).
class FileDigester {
 public:
  FileDigester();  // with the build's DigestMask
  explicit FileDigester(std::uint8_t mask);

  // The digest text of what the path boundary found: "0" for a directory, otherwise the text of
  // the file's MD5, read through the descriptor opened for it and fed to the digest in pieces of
  // 1024 bytes. Only regular files are read (a link to a pipe or a device would read forever or
  // do harm); one that became a directory since it was found gives "0". Raises Error naming the
  // full path and the system's reason when the file cannot be opened or read.
  std::string DigestText(const DiscEntry& entry);

  // The same, telling how far the read of a regular file has come: read(0, size) before the first
  // block, then read(bytes so far, size) after each. An error that read throws ends the read and
  // leaves the digester.
  using ReadObserver = std::function<void(std::uint64_t done, std::uint64_t size)>;
  std::string DigestText(const DiscEntry& entry, const ReadObserver& read);

  // A background digester (the verification's) waits before each block it reads while a
  // foreground read is under way (base/drive_share.h). Off at first.
  void SetBackground(bool background) { background_ = background; }

 private:
  std::uint8_t mask_;
  bool background_ = false;
  std::unique_ptr<std::uint8_t[]> buffer_;
};

// The digest text of a file or directory by its native path, with the build's DigestMask or the
// given one, as FileDigester gives it.
std::string FileDigestTextAt(const std::filesystem::path& path);
std::string FileDigestTextAt(const std::filesystem::path& path, std::uint8_t mask);

// The digest text of a disc-relative name (narrow, "\" separators) under the current directory.
// A name that the path boundary refuses (outside the disc) counts as a missing file.
std::string FileDigestText(std::string_view name);
