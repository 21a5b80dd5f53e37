/*
 * Reads a whole regular file into one heap buffer and keeps it with the count of bytes read. Both
 * public readers go through ReadWhole, which opens the file, asks its size, checks on request that
 * it is in memory, and then reads. Every failure returns an empty object with error set.
 */
#include "base/file_bytes.h"

#include <limits>
#include <utility>

#include "base/native_file.h"

FileBytes::FileBytes(std::unique_ptr<std::uint8_t[]> bytes, std::size_t size) noexcept
    : bytes_(bytes.release()), size_(size) {}

FileBytes::FileBytes(ReadBuffer bytes, std::size_t size) noexcept : bytes_(std::move(bytes)), size_(size) {}

namespace {

// Whether a whole-file read may wait for the medium, or is made only when the system holds the
// file's bytes in memory.
enum class Source { Medium, MemoryOnly };

FileBytes ReadWhole(const std::filesystem::path& path, std::error_code& error, Source source) {
  NativeFile native = NativeFile::Open(path, NativeFile::Mode::ReadRegular, error);
  if (error) return {};
  const std::uint64_t length = native.Size(error);
  if (error) return {};
  // Matters where size_t has 32 bits: the casts below would cut a length of 5 GiB down to 1 GiB.
  if (length > std::numeric_limits<std::size_t>::max()) {
    error = std::make_error_code(std::errc::file_too_large);
    return {};
  }
  // Asked before the read, since a read that misses would already start the medium.
  if (source == Source::MemoryOnly && !native.InMemory(length)) {
    error = std::make_error_code(std::errc::operation_would_block);
    return {};
  }
  ReadBuffer bytes = AllocateReadBuffer(static_cast<std::size_t>(length));
  const std::size_t got = native.Read(std::span(bytes.get(), static_cast<std::size_t>(length)), error);
  if (error) return {};
  // The size kept is got, not length: a file that shrank after Size was asked gives fewer bytes
  // and no error.
  return FileBytes(std::move(bytes), got);
}

}  // namespace

FileBytes FileBytes::Read(const std::filesystem::path& path, std::error_code& error) {
  return ReadWhole(path, error, Source::Medium);
}

FileBytes FileBytes::ReadIfInMemory(const std::filesystem::path& path, std::error_code& error) {
  return ReadWhole(path, error, Source::MemoryOnly);
}
