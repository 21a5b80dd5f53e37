// Whole files mapped through the POSIX calls.
//
// A page of a mapped file that the medium fails to deliver ends the process (SIGBUS) where a
// read would have reported an error. Files on optical discs, where unreadable sectors are to be
// expected and reported, are therefore read rather than mapped.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <limits>

#include "base/file_bytes.h"

namespace {

bool OnOpticalDisc(int fd) {
#ifdef __linux__
  constexpr long kIso9660 = 0x9660, kUdf = 0x15013346;
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return true;  // unknown: read
  return fs.f_type == kIso9660 || fs.f_type == kUdf;
#else
  (void)fd;
  return false;
#endif
}

}  // namespace

const std::uint8_t* FileBytes::Map(const std::filesystem::path& path, std::size_t& size) noexcept {
  int fd = -1;
  // Non-blocking, so that a pipe in the file's place cannot hang the open; it is no regular file
  // and is read (and refused or waited for) as any file is.
  do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  struct stat st {};
  void* data = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<std::uint64_t>(st.st_size) <= std::numeric_limits<std::size_t>::max() && !OnOpticalDisc(fd)) {
    size = static_cast<std::size_t>(st.st_size);
    data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  ::close(fd);
  return data == MAP_FAILED ? nullptr : static_cast<const std::uint8_t*>(data);
}

void FileBytes::Unmap(const std::uint8_t* data, std::size_t size) noexcept {
  ::munmap(const_cast<std::uint8_t*>(data), size);
}
