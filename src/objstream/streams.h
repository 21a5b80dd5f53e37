// The byte streams under the object stream: the abstract stream, a read-only file stream and an
// in-memory stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/native_file.h"

// An abstract byte stream. Read and Write return the number of bytes transferred, which is less
// than asked only at the end of the data (or when the stream cannot take more).
class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  // Returns the new position.
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
  virtual void SetSize(std::int64_t size) = 0;
};

// A regular file opened for reading only; other readers (and writers) of the file are not
// hindered. A pipe or device is refused (it could hold the reader for ever). Writing transfers
// nothing; setting the size throws Error.
class TFileStream : public TStream {
 public:
  // Throws Error naming the file's full path and the system's reason when the file cannot be
  // opened.
  explicit TFileStream(const std::filesystem::path& path);
  ~TFileStream() override;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  void SetSize(std::int64_t size) override;

 private:
  std::filesystem::path path_;
  NativeFile file_;
};

// A growable stream in memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  // A stream that holds a copy of the bytes, positioned at the start.
  explicit TMemoryStream(std::string_view bytes) : bytes_(bytes) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  void SetSize(std::int64_t size) override;

  const std::string& Bytes() const noexcept { return bytes_; }
  std::size_t Position() const noexcept { return position_; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};
