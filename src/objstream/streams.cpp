#include "objstream/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/errors.h"

namespace {

std::string FullPath(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return (ec ? path : full).string();
}

std::string Reason(int error) { return std::generic_category().message(error); }

}  // namespace

TFileStream::TFileStream(const std::filesystem::path& path) : path_(path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    throw Error("Cannot open file \"" + FullPath(path) + "\": " + Reason(error) + ".");
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw Error("Cannot open file \"" + FullPath(path) + "\": " + Reason(EISDIR) + ".");
  }
  fd_ = fd;
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t total = 0;
  while (total < count) {
    const ssize_t got = ::read(fd_, out + total, count - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      throw Error("Cannot read file \"" + FullPath(path_) + "\": " + Reason(error) + ".");
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

std::size_t TFileStream::Write(const void*, std::size_t) { return 0; }

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (position < 0) {
    const int error = errno;
    throw Error("Cannot seek in file \"" + FullPath(path_) + "\": " + Reason(error) + ".");
  }
  return position;
}

void TFileStream::SetSize(std::int64_t) {
  throw Error("Cannot set the size of file \"" + FullPath(path_) + "\": it is open for reading only.");
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  if (position_ >= bytes_.size()) return 0;
  const std::size_t n = std::min(count, bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  if (position_ > bytes_.size()) bytes_.resize(position_, '\0');
  const std::size_t overlap = std::min(count, bytes_.size() - position_);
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
  position_ = static_cast<std::size_t>(target);
  return target;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) throw Error("Cannot set a negative size of a memory stream.");
  bytes_.resize(static_cast<std::size_t>(size), '\0');
  if (position_ > bytes_.size()) position_ = bytes_.size();
}
