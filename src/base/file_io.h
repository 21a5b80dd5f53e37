// File access of the verification and the signing side, with the system's errors as Error
// messages that name the file: regular files opened without blocking on pipes or devices, read
// through a buffer; output files of the owner only; files that appear whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/native_file.h"

// Opens a regular file (links followed) for reading. Anything else (a directory, a pipe, a device)
// is refused, so that a forged disc cannot make a reader block or touch a device. Raises Error
// "Cannot open file PATH: REASON".
NativeFile OpenRegularFile(const std::filesystem::path& path);

// The file's size; raises Error "Cannot read file PATH: REASON".
std::uint64_t FileSize(NativeFile& file, const std::filesystem::path& path);

// Reads exactly buffer.size() bytes at offset; raises Error "Cannot read file PATH: REASON" (an
// end of file before the last byte reads as an input/output error).
void ReadExactlyAt(NativeFile& file, const std::filesystem::path& path, std::uint64_t offset,
                   std::span<std::uint8_t> buffer);

// Reads a file through a buffer of the given size. The file is borrowed and must outlive the
// reader.
class BufferedReader {
 public:
  BufferedReader(NativeFile& file, std::filesystem::path path, std::size_t buffer_size = 64 * 1024);
  // Copies up to size bytes; fewer only at the end of the file. Raises Error on a read error.
  std::size_t Read(std::uint8_t* out, std::size_t size);
  // The next contiguous bytes of the buffer (refilled when empty); empty at the end of the file.
  std::span<const std::uint8_t> Next();

 private:
  bool Refill();
  NativeFile& file_;
  std::filesystem::path path_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0, end_ = 0;
};

// Creates (or replaces) a file for writing, readable by the owner only, never through a link.
// Raises Error "Cannot create file PATH: REASON".
NativeFile CreateOutputFile(const std::filesystem::path& path);
// Writes all bytes or raises Error "Cannot write file PATH: REASON".
void WriteAll(NativeFile& file, const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Files that appear whole or not at all: written under a temporary name in the target's folder
// and renamed over the target when complete.
class AtomicFileWriter {
 public:
  // Creates the temporary file with the given mode. Raises Error naming the path on failure.
  explicit AtomicFileWriter(std::filesystem::path target, unsigned posix_mode = 0644);
  // Removes the temporary file unless Commit has run.
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(std::span<const std::uint8_t> bytes);
  // Flushes, closes and renames the file to the target, replacing it.
  void Commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  NativeFile file_;
};

void WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         unsigned posix_mode = 0644);
