#include "objstream/streams.h"

#include <cstring>
#include <system_error>

#include "base/errors.h"

namespace {

std::string FullPath(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  // If the absolute path cannot be formed, the path as given still goes into the message.
  return PathToUtf8(ec ? path : full);
}

[[noreturn]] void Raise(const char* what, const std::filesystem::path& path, const std::error_code& error) {
  throw Error(std::string(what) + " \"" + FullPath(path) + "\": " + ReasonText(error) + ".");
}

}  // namespace

TFileStream::TFileStream(const std::filesystem::path& path) : path_(path) {
  std::error_code error;
  file_ = NativeFile::Open(path, NativeFile::Mode::ReadRegular, error);
  if (error) Raise("Cannot open file", path, error);
}

TFileStream::~TFileStream() = default;

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  std::error_code error;
  const std::size_t got = file_.Read(std::span(static_cast<std::uint8_t*>(buffer), count), error);
  if (error) Raise("Cannot read file", path_, error);
  return got;
}

std::size_t TFileStream::Write(const void*, std::size_t) { return 0; }

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::error_code error;
  const std::int64_t position = file_.Seek(offset, origin, error);
  if (error) Raise("Cannot seek in file", path_, error);
  return position;
}

void TFileStream::SetSize(std::int64_t) {
  throw Error("Cannot set the size of file \"" + FullPath(path_) + "\": it is open for reading only.");
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  // Seek may have left the position past the end, where the subtraction below would wrap.
  if (position_ >= bytes_.size()) return 0;
  const std::size_t n = std::min(count, bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  // Writing nothing must not fill a gap, so this comes before the resize.
  if (count == 0) return 0;
  if (position_ > bytes_.size()) bytes_.resize(position_, '\0');
  const std::size_t overlap = std::min(count, bytes_.size() - position_);
  // Replaces the bytes that exist and appends the rest in one call. With 10 bytes, position 8 and
  // count 5, overlap is 2, so 2 bytes give way to 5 and the size becomes 13.
  bytes_.replace(position_, overlap, static_cast<const char*>(buffer), count);
  position_ += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  const std::int64_t base = origin == SeekOrigin::Begin     ? 0
                            : origin == SeekOrigin::Current ? static_cast<std::int64_t>(position_)
                                                            : static_cast<std::int64_t>(bytes_.size());
  const std::int64_t target = base + offset;
  if (target < 0) throw Error("Cannot seek before the start of a memory stream.");
  // A target past the end is accepted without growing the data; the next non-empty Write fills the
  // gap with zeros.
  position_ = static_cast<std::size_t>(target);
  return target;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) throw Error("Cannot set a negative size of a memory stream.");
  bytes_.resize(static_cast<std::size_t>(size), '\0');
  // Shrinking pulls the position back to the new end: position 9 becomes 4 when the size is set to
  // 4.
  if (position_ > bytes_.size()) position_ = bytes_.size();
}
