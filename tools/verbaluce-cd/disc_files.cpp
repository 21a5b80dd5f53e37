/*
 * Reads and writes whole files for the mastering tool and maps disc names to native paths; errors
 * from the system come out as exceptions with its message.
 */
#include "disc_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "base/cd_paths.h"
#include "base/codepage.h"

namespace fs = std::filesystem;

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": " + std::strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error(path.string() + ": read failed");
  return bytes;
}

void WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) throw std::runtime_error(path.parent_path().string() + ": " + ec.message());
  }
  // The temporary file lies in the same folder, hence on the same file system, where rename
  // replaces the target in one step.
  const fs::path temporary = fs::path(path).concat(".part");
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error(temporary.string() + ": " + std::strerror(errno));
  size_t written = 0;
  int error = 0;
  while (written < bytes.size()) {
    // write may take only part of the bytes, and a signal may interrupt it; both cases go round
    // the loop again.
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    written += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts too, unless an
  // earlier error is already held.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    throw std::runtime_error(path.string() + ": " + std::strerror(error));
  }
}

fs::path DiscFile(const fs::path& root, std::string_view disc_relative) {
  std::string native_root = root.string();
  if (native_root.empty() || native_root.back() != '/') native_root += '/';
  auto path = ResolveDiscPath(native_root, disc_relative);
  if (!path) throw std::invalid_argument("not a path on the disc: " + NarrowToUtf8(disc_relative));
  return *path;
}
