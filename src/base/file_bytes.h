// The bytes of a whole file in memory, for data that is read once and kept while the program
// runs (the search indexes). Where the system can, the file is mapped read-only rather than
// copied: loading then costs next to nothing, and the pages are shared with the system's cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <system_error>

class FileBytes {
 public:
  FileBytes() = default;
  // Bytes already in memory.
  FileBytes(std::unique_ptr<std::uint8_t[]> bytes, std::size_t size) noexcept;
  ~FileBytes();
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // The file's bytes: mapped when it is a regular file that the system maps, else read whole
  // through NativeFile (opened for reading, other readers allowed). The error of the open or
  // read is reported through error.
  static FileBytes Read(const std::filesystem::path& path, std::error_code& error);

  std::span<const std::uint8_t> Bytes() const noexcept { return {data_, size_}; }

 private:
  // The platform's part (file_bytes_posix.cpp, file_bytes_win32.cpp): maps the whole of a
  // regular, non-empty file read-only and gives its start, or none when it does not (the bytes
  // are then read).
  static const std::uint8_t* Map(const std::filesystem::path& path, std::size_t& size) noexcept;
  static void Unmap(const std::uint8_t* data, std::size_t size) noexcept;
  void Release() noexcept;

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  std::unique_ptr<std::uint8_t[]> read_;  // the bytes when they were read
};
