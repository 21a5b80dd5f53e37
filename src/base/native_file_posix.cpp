// Files through the POSIX calls.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <vector>

#include "base/native_file.h"

namespace {

// To be called straight after the failing call, before another one can change errno.
std::error_code LastError() { return std::error_code(errno, std::generic_category()); }
std::error_code ErrorOf(int value) { return std::error_code(value, std::generic_category()); }

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

// Works in two stages: the mode picks the flags of the open, then fstat judges the descriptor
// itself, so the checks apply to the file really opened, whatever its name leads to by then.
NativeFile NativeFile::Open(const std::filesystem::path& path, Mode mode, std::error_code& error) {
  error.clear();
  int fd = -1;
  switch (mode) {
    case Mode::Read:
      // A signal can interrupt an open before it finishes (EINTR); it is then simply tried again,
      // as in the other modes.
      do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
      while (fd < 0 && errno == EINTR);
      break;
    case Mode::ReadRegular: {
      struct stat st {};
      // Tested by name first because merely opening some devices has effects. stat follows links,
      // so a link to a regular file passes.
      if (::stat(path.c_str(), &st) != 0) {
        error = LastError();
        return {};
      }
      if (!S_ISREG(st.st_mode)) {
        error = ErrorOf(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return {};
      }
      [[fallthrough]];
    }
    case Mode::ReadCheckedRegular:
      // Non-blocking, so that a name swapped for a pipe after the test cannot hang the open; the
      // type is checked again on the open file. Reads of a regular file are not affected.
      do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      while (fd < 0 && errno == EINTR);
      break;
    case Mode::CreateOwnerOnly:
      // O_NOFOLLOW concerns the last component of the path: a link there makes the open fail with
      // ELOOP.
      do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
      while (fd < 0 && errno == EINTR);
      break;
  }
  if (fd < 0) {
    error = LastError();
    return {};
  }
  // From here on file owns the descriptor, and each early return below closes it. The error is
  // taken from errno before that close can change it.
  NativeFile file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = LastError();
    return {};
  }
  // POSIX lets a directory be opened for reading, so it has to be refused after the open.
  if (S_ISDIR(st.st_mode)) {
    error = ErrorOf(EISDIR);
    return {};
  }
  // Mode::Read skips this test and so accepts pipes and devices.
  if ((mode == Mode::ReadRegular || mode == Mode::ReadCheckedRegular) && !S_ISREG(st.st_mode)) {
    error = ErrorOf(EINVAL);
    return {};
  }
  return file;
}

namespace {

// Reads until the buffer is full, the file ends or a call fails; `call(buffer, done)` reads at
// the place after `done` bytes.
template <class Call>
std::size_t ReadFully(std::span<std::uint8_t> buffer, std::error_code& error, Call call) {
  error.clear();
  std::size_t total = 0;
  while (total < buffer.size()) {
    // A read may deliver fewer bytes than asked before the end of the file, so only 0 counts as
    // the end. If 4 of 10 bytes arrive, the next call asks for 6, to be stored from the fifth
    // place on.
    const ssize_t got = call(buffer.data() + total, buffer.size() - total, total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = LastError();
      break;
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  // After a failure this still counts the bytes that arrived before it, so callers must look at
  // error and not at the count alone.
  return total;
}

}  // namespace

std::size_t NativeFile::Read(std::span<std::uint8_t> buffer, std::error_code& error) {
  // read moves the file position itself, so the count of bytes done is not needed.
  return ReadFully(buffer, error, [&](std::uint8_t* to, std::size_t n, std::size_t) { return ::read(Fd(handle_), to, n); });
}

std::size_t NativeFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer, std::error_code& error) {
  return ReadFully(buffer, error, [&](std::uint8_t* to, std::size_t n, std::size_t done) {
    // pread leaves the position alone, so the place is worked out for each call: from offset 100,
    // after 30 bytes, reading goes on at 130.
    return ::pread(Fd(handle_), to, n, static_cast<off_t>(offset + done));
  });
}

bool NativeFile::ReadAtIfCached(std::uint64_t offset, std::span<std::uint8_t> buffer) {
#ifdef RWF_NOWAIT
  std::size_t done = 0;
  // A range that is only partly in memory may fill the start of the buffer before a later call
  // fails. An empty buffer returns true without a call.
  while (done < buffer.size()) {
    iovec part{buffer.data() + done, buffer.size() - done};
    const ssize_t got = ::preadv2(Fd(handle_), &part, 1, static_cast<off_t>(offset + done), RWF_NOWAIT);
    if (got < 0 && errno == EINTR) continue;
    // Not in memory (EAGAIN), not supported by the file system, an error, or the end of the file.
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
#else
  (void)offset;
  (void)buffer;
  return false;
#endif
}

bool NativeFile::InMemory(std::uint64_t size) {
  // mmap refuses a length of 0, and an empty file has no bytes to wait for.
  if (size == 0) return true;
  // Keeps the casts to size_t below from losing bits and the rounding up to pages from
  // overflowing.
  if (size > std::numeric_limits<std::size_t>::max() / 2) return false;
  // A mapping that is never touched only asks the page cache.
  void* const mapped = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, Fd(handle_), 0);
  if (mapped == MAP_FAILED) return false;
  const long page = ::sysconf(_SC_PAGESIZE);
  // mincore writes one byte for each page, a partly used last page included, so the division
  // rounds up: with pages of 4096 bytes, 10000 bytes give (10000 + 4095) / 4096 = 3.
  const std::size_t pages = (static_cast<std::size_t>(size) + page - 1) / page;
  std::vector<unsigned char> resident(pages);
  // The vector is looked at only if mincore has filled it. Just the lowest bit of each entry tells
  // whether the page is in memory; the others carry no defined meaning.
  const bool all = ::mincore(mapped, static_cast<std::size_t>(size), resident.data()) == 0 &&
                   std::all_of(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; });
  ::munmap(mapped, static_cast<std::size_t>(size));
  return all;
}

void NativeFile::Write(std::span<const std::uint8_t> bytes, std::error_code& error) {
  error.clear();
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than it is given, so the loop goes on from done. When a call
    // fails, what earlier calls wrote stays in the file.
    const ssize_t written = ::write(Fd(handle_), bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      error = LastError();
      return;
    }
    done += static_cast<std::size_t>(written);
  }
}

std::int64_t NativeFile::Seek(std::int64_t offset, SeekOrigin origin, std::error_code& error) {
  error.clear();
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const off_t position = ::lseek(Fd(handle_), static_cast<off_t>(offset), whence);
  // On failure the result is -1 with error set, for example on a pipe, which has no position.
  if (position < 0) error = LastError();
  return position;
}

std::uint64_t NativeFile::Size(std::error_code& error) const {
  error.clear();
  struct stat st {};
  if (::fstat(Fd(handle_), &st) != 0) {
    error = LastError();
    return 0;
  }
  return static_cast<std::uint64_t>(st.st_size);
}

void NativeFile::Sync(std::error_code& error) {
  error.clear();
  if (::fsync(Fd(handle_)) != 0) error = LastError();
}

void NativeFile::Close(std::error_code& error) {
  error.clear();
  if (handle_ == kNone) return;
  const int fd = Fd(handle_);
  // Marked closed before the call, so that the destructor cannot close the number again. Linux
  // frees the descriptor even when close reports an error, and another file may soon get the same
  // number.
  handle_ = kNone;
  if (::close(fd) != 0) error = LastError();
}

NativeFile CreateUniqueFile(const std::filesystem::path& folder, std::string_view prefix, unsigned posix_mode,
                            std::filesystem::path& created, std::error_code& error) {
  error.clear();
  // mkostemp overwrites the six X in place with characters that make the name unused, so pattern
  // must be writable and holds the real name afterwards.
  std::string pattern = (folder / PathFromUtf8(prefix)).string() + "XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    error = LastError();
    return {};
  }
  NativeFile file(fd);
  created = pattern;
  // mkostemp creates the file with mode 0600. fchmod then sets the wanted mode exactly, as the
  // umask does not apply to it.
  if (::fchmod(fd, static_cast<mode_t>(posix_mode)) != 0) {
    error = LastError();
    file = NativeFile();
    ::unlink(pattern.c_str());
    created.clear();
    return {};
  }
  return file;
}

void RenameFile(const std::filesystem::path& from, const std::filesystem::path& to, bool replace,
                std::error_code& error) {
  error.clear();
  if (replace) {
    // rename swaps the target in one step: whoever opens that name gets either the old file or the
    // new one.
    if (::rename(from.c_str(), to.c_str()) != 0) error = LastError();
    return;
  }
  // The kernel tests for the target and renames in one step, so a target that appears at the last
  // moment is not overwritten.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  // These two values say that the flag or the call is not supported, and lead to the fallback
  // below. Any other error is final, EEXIST for an existing target among them.
  if (errno != EINVAL && errno != ENOSYS) {
    error = LastError();
    return;
  }
  // A file system without the no-replace rename: a hard link fails when the name exists.
  if (::link(from.c_str(), to.c_str()) != 0) {
    error = LastError();
    return;
  }
  ::unlink(from.c_str());
}

void NativeFile::AdviseSequential() noexcept {
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(Fd(handle_), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

std::filesystem::path StoredName(const std::filesystem::path& path) { return path.filename(); }

std::filesystem::file_status LinkStatus(const std::filesystem::path& path, std::error_code& error) {
  return std::filesystem::symlink_status(path, error);
}

std::vector<FolderEntry> ReadFolder(const std::filesystem::path& folder, std::error_code& error) {
  using std::filesystem::file_type;
  error.clear();
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) {
    error = std::error_code(errno, std::generic_category());
    return {};
  }
  std::vector<FolderEntry> entries;
  // readdir returns null both at the end and on failure, and only errno tells the two apart. It is
  // therefore cleared before each call, also after a continue, which runs the loop's last clause
  // too.
  for (errno = 0; const dirent* entry = ::readdir(listing); errno = 0) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    file_type type = file_type::unknown;
    switch (entry->d_type) {
      case DT_REG: type = file_type::regular; break;
      case DT_DIR: type = file_type::directory; break;
      case DT_LNK: type = file_type::symlink; break;
      case DT_FIFO: type = file_type::fifo; break;
      case DT_SOCK: type = file_type::socket; break;
      case DT_CHR: type = file_type::character; break;
      case DT_BLK: type = file_type::block; break;
      default: {  // a file system that does not tell: asked per entry
        std::error_code ignored;
        // Does not follow a link, to agree with DT_LNK above. A failure here shows only in the
        // type and does not end the listing.
        type = std::filesystem::symlink_status(folder / entry->d_name, ignored).type();
      }
    }
    // The name is copied into the entry, since the next readdir may overwrite d_name.
    entries.push_back({entry->d_name, type});
  }
  // Checked before closedir, which could change errno. A listing that broke off is dropped, so
  // that callers do not take a part for the whole.
  if (errno != 0) {
    error = std::error_code(errno, std::generic_category());
    entries.clear();
  }
  ::closedir(listing);
  return entries;
}

std::filesystem::path FollowedPath(const std::filesystem::path& path, std::error_code& error) {
  // Made absolute first, because weakly_canonical can leave a relative path relative when its
  // first component does not exist.
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return {};
  return std::filesystem::weakly_canonical(absolute, error);
}

// On POSIX systems a colon, a final dot or a final space is an ordinary character of a name.
bool IsPlainName(std::string_view) { return true; }

bool RemoveFile(const std::filesystem::path& path) noexcept {
  // unlink removes a link itself and not the file it leads to.
  if (::unlink(path.c_str()) == 0) return true;
  return errno == ENOENT;
}
