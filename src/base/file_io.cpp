#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/errors.h"

namespace {

[[noreturn]] void Raise(const char* what, const std::filesystem::path& path, int error) {
  throw Error(std::string(what) + " " + path.string() + ": " + std::strerror(error));
}

}  // namespace

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileHandle OpenRegularFile(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) Raise("Cannot open file", path, errno);
  if (!S_ISREG(st.st_mode)) Raise("Cannot open file", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  // Non-blocking, so that a name swapped for a pipe after the test above cannot hang the open;
  // the type is checked again on the open file. Reads of a regular file are not affected.
  FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) Raise("Cannot open file", path, errno);
  if (::fstat(file.get(), &st) != 0) Raise("Cannot read file", path, errno);
  if (!S_ISREG(st.st_mode)) Raise("Cannot open file", path, EINVAL);
  return file;
}

BufferedReader::BufferedReader(const FileHandle& file, std::filesystem::path path, std::size_t buffer_size)
    : fd_(file.get()), path_(std::move(path)), buffer_(buffer_size) {}

bool BufferedReader::Refill() {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Raise("Cannot read file", path_, errno);
    begin_ = 0;
    end_ = std::size_t(got);
    return got > 0;
  }
}

std::span<const std::uint8_t> BufferedReader::Next() {
  if (begin_ == end_ && !Refill()) return {};
  std::span<const std::uint8_t> bytes(buffer_.data() + begin_, end_ - begin_);
  begin_ = end_;
  return bytes;
}

std::size_t BufferedReader::Read(std::uint8_t* out, std::size_t size) {
  std::size_t total = 0;
  while (total < size) {
    if (begin_ == end_ && !Refill()) break;
    const std::size_t n = std::min(size - total, end_ - begin_);
    std::memcpy(out + total, buffer_.data() + begin_, n);
    begin_ += n;
    total += n;
  }
  return total;
}

FileHandle CreateOutputFile(const std::filesystem::path& path) {
  FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.get() < 0) Raise("Cannot create file", path, errno);
  return file;
}

void WriteAll(const FileHandle& file, const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(file.get(), p, left);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) Raise("Cannot write file", path, errno);
    p += written;
    left -= std::size_t(written);
  }
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, mode_t mode) : target_(std::move(target)) {
  const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
  std::string pattern = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) Raise("Cannot create file", target_, errno);
  temporary_ = name.data();
  if (::fchmod(fd_, mode) != 0) {
    const int error = errno;
    ::close(fd_);
    ::unlink(temporary_.c_str());
    Raise("Cannot create file", target_, error);
  }
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
  }
}

void AtomicFileWriter::Write(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, p, left);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) Raise("Cannot write file", target_, errno);
    p += written;
    left -= std::size_t(written);
  }
}

void AtomicFileWriter::Commit() {
  if (::fsync(fd_) != 0) Raise("Cannot write file", target_, errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    Raise("Cannot write file", target_, error);
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    Raise("Cannot write file", target_, error);
  }
}

void WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, mode_t mode) {
  AtomicFileWriter writer(target, mode);
  writer.Write(bytes);
  writer.Commit();
}
