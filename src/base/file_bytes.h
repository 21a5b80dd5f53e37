// The bytes of a whole file in memory, for data that is read once and kept while the program
// runs (the search indexes).
//
// The file is read, never mapped: a disc can be taken out or a file cut short while the program
// runs, and a mapped page that the medium no longer delivers ends the process (SIGBUS, or an
// in-page error on Windows) where a read reports an error that the program can show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <system_error>

#include "base/read_buffer.h"

class FileBytes {
 public:
  FileBytes() = default;
  // Bytes already in memory.
  FileBytes(std::unique_ptr<std::uint8_t[]> bytes, std::size_t size) noexcept;
  FileBytes(ReadBuffer bytes, std::size_t size) noexcept;

  // The bytes of a regular file, read whole (links followed; other readers allowed). A pipe or a
  // device, which could hold the read for ever, is refused (EINVAL), as is a folder (EISDIR).
  // The error of the open or read is reported through error.
  static FileBytes Read(const std::filesystem::path& path, std::error_code& error);
  // The same when the system holds every byte of the file in memory already, so that the read
  // does not wait for the medium; else the error operation_would_block (always on Windows).
  static FileBytes ReadIfInMemory(const std::filesystem::path& path, std::error_code& error);

  std::span<const std::uint8_t> Bytes() const noexcept { return {bytes_.get(), size_}; }

 private:
  ReadBuffer bytes_;
  std::size_t size_ = 0;
};
