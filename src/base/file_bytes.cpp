/*
 * Holds a file's bytes either as a mapping or as a heap block, behind one pointer and size. Read
 * tries Map first and falls back to NativeFile; mapped_ records which way it went, and Release
 * undoes it accordingly.
 */
#include "base/file_bytes.h"

#include <limits>
#include <utility>

#include "base/native_file.h"

FileBytes::FileBytes(std::unique_ptr<std::uint8_t[]> bytes, std::size_t size) noexcept
    : data_(bytes.get()), size_(size), read_(std::move(bytes)) {}

FileBytes::~FileBytes() { Release(); }

// Leaves the source empty and unmapped, so that its destructor cannot unmap the same pages again.
FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      read_(std::move(other.read_)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
    read_ = std::move(other.read_);
  }
  return *this;
}

void FileBytes::Release() noexcept {
  // Unmapping needs the old pointer and size, so it comes before they are cleared.
  if (mapped_) Unmap(data_, size_);
  read_.reset();
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
}

FileBytes FileBytes::Read(const std::filesystem::path& path, std::error_code& error) {
  error.clear();
  FileBytes file;
  std::size_t size = 0;
  // A file that is not mapped is no error yet; the open below finds and reports the real reason.
  if (const std::uint8_t* mapped = Map(path, size)) {
    file.data_ = mapped;
    file.size_ = size;
    file.mapped_ = true;
    return file;
  }
  NativeFile native = NativeFile::Open(path, NativeFile::Mode::Read, error);
  if (error) return {};
  const std::uint64_t length = native.Size(error);
  if (error) return {};
  // Matters where size_t is narrower than 64 bits: the cast below would cut the length short.
  if (length > std::numeric_limits<std::size_t>::max()) {
    error = std::make_error_code(std::errc::file_too_large);
    return {};
  }
  auto bytes = std::unique_ptr<std::uint8_t[]>(new std::uint8_t[static_cast<std::size_t>(length)]);
  const std::size_t got = native.Read(std::span(bytes.get(), static_cast<std::size_t>(length)), error);
  if (error) return {};
  // Keeps the count actually read, which is smaller if the file shrank after Size.
  return FileBytes(std::move(bytes), got);
}
