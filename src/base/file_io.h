// File access of the verification and the signing side: regular files opened without blocking
// on pipes or devices, read through a buffer; files that appear whole or not at all.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// Owns an open file descriptor.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// Opens a regular file (links followed) for reading. Anything else (a directory, a pipe, a device)
// is refused, so that a forged disc cannot make a reader block or touch a device. Raises Error
// naming the full path and the system's reason.
FileHandle OpenRegularFile(const std::filesystem::path& path);

// Reads a file through a buffer of the given size.
class BufferedReader {
 public:
  BufferedReader(const FileHandle& file, std::filesystem::path path, std::size_t buffer_size = 64 * 1024);
  // Copies up to size bytes; fewer only at the end of the file. Raises Error on a read error.
  std::size_t Read(std::uint8_t* out, std::size_t size);
  // The next contiguous bytes of the buffer (refilled when empty); empty at the end of the file.
  std::span<const std::uint8_t> Next();

 private:
  bool Refill();
  int fd_;
  std::filesystem::path path_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0, end_ = 0;
};

// Creates (or replaces) a file for writing with mode 0600, never through a link. Raises Error.
FileHandle CreateOutputFile(const std::filesystem::path& path);
// Writes all bytes or raises Error naming the path.
void WriteAll(const FileHandle& file, const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Files that appear whole or not at all: written under a temporary name in the target's folder
// and renamed over the target when complete.
class AtomicFileWriter {
 public:
  // Creates the temporary file with the given mode. Raises Error naming the path on failure.
  explicit AtomicFileWriter(std::filesystem::path target, mode_t mode = 0644);
  // Removes the temporary file unless Commit has run.
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(std::span<const std::uint8_t> bytes);
  // Flushes, closes and renames the file to the target.
  void Commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
};

void WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         mode_t mode = 0644);
