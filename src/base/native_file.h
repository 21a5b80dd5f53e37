// Files by native path: opened, read, written, synced, renamed and created with unique names.
// Every file is opened in binary mode; errors are reported as std::error_code values of the
// generic (errno) category on every edition, so that messages name the same reasons.
//
// Native paths are std::filesystem::path values made from UTF-8 with PathFromUtf8 and turned back
// with PathToUtf8; never from a narrow std::string (Windows would read it in the ANSI code page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string PathToUtf8(const std::filesystem::path& path);

// The system's wording of an errno value ("No such file or directory").
std::string ReasonText(const std::error_code& error);

enum class SeekOrigin { Begin, Current, End };

// An open file. Move-only; the destructor closes it and never throws. Every operation reports its
// failure through the error code and leaves it clear on success.
class NativeFile {
 public:
  enum class Mode {
    // For reading; anything but a directory. Other readers and writers are not hindered.
    Read,
    // For reading; a regular file only (links followed). Opening never blocks on a pipe or device,
    // which are refused (EINVAL), as is a directory (EISDIR).
    ReadRegular,
    // For reading a file that the caller has just found to be a regular file (by its status, links
    // followed): ReadRegular without the test by name before the open. The open never blocks, and
    // anything but a regular file is refused on the open file (EISDIR, EINVAL).
    ReadCheckedRegular,
    // For writing: created or truncated, never through a link, readable by the owner only.
    CreateOwnerOnly,
  };

  NativeFile() = default;
  ~NativeFile();
  NativeFile(NativeFile&& other) noexcept;
  NativeFile& operator=(NativeFile&& other) noexcept;
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;

  static NativeFile Open(const std::filesystem::path& path, Mode mode, std::error_code& error);

  bool IsOpen() const noexcept;

  // Fills as much of buffer as the file holds from the current position; fewer bytes only at the
  // end of the file.
  std::size_t Read(std::span<std::uint8_t> buffer, std::error_code& error);
  // The same at an offset, without moving the position.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer, std::error_code& error);
  // Fills buffer from offset when the system holds those bytes in memory, without waiting for the
  // medium; false when it does not, or cannot tell (the buffer's content is then undefined).
  bool ReadAtIfCached(std::uint64_t offset, std::span<std::uint8_t> buffer);
  // Whether the system holds the first size bytes of the file in memory, asked without reading
  // (a read that misses would start the medium); false when it cannot tell.
  bool InMemory(std::uint64_t size);
  // Writes every byte.
  void Write(std::span<const std::uint8_t> bytes, std::error_code& error);
  // The new position.
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin, std::error_code& error);
  std::uint64_t Size(std::error_code& error) const;
  // Flushes the file's data to the device.
  void Sync(std::error_code& error);
  // Closes now, reporting the close's error (the destructor ignores it).
  void Close(std::error_code& error);
  // Tells the system that the file will be read from start to end (read-ahead); a hint only.
  void AdviseSequential() noexcept;

 private:
  friend NativeFile CreateUniqueFile(const std::filesystem::path&, std::string_view, unsigned,
                                     std::filesystem::path&, std::error_code&);
  // The system's file descriptor or handle; kNone when closed.
  static constexpr std::intptr_t kNone = -1;
  explicit NativeFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = kNone;
};

// Creates a new file named prefix (UTF-8) and a unique suffix in folder for writing, with the given
// mode on systems that have modes (others: the user's own file); its path goes to created.
NativeFile CreateUniqueFile(const std::filesystem::path& folder, std::string_view prefix, unsigned posix_mode,
                            std::filesystem::path& created, std::error_code& error);

// Renames a file. With replace an existing target is replaced; without, the rename fails (EEXIST)
// when the target exists, and nothing is changed.
void RenameFile(const std::filesystem::path& from, const std::filesystem::path& to, bool replace,
                std::error_code& error);

// The name of the existing entry at path as the file system stores it: on a file system that
// ignores case the stored spelling may differ from the one asked for. The name as given when the
// system cannot tell.
std::filesystem::path StoredName(const std::filesystem::path& path);

// The status of the entry at path itself: a link is file_type::symlink, not what it leads to. On
// Windows every reparse point (a symbolic link, a junction, a mount point) counts as a link, since
// the system follows it. A missing entry is file_type::not_found.
std::filesystem::file_status LinkStatus(const std::filesystem::path& path, std::error_code& error);

// An entry of a folder as the folder's listing shows it: its name as stored and its kind as
// LinkStatus would give it (a link is file_type::symlink).
struct FolderEntry {
  std::filesystem::path name;
  std::filesystem::file_type type = std::filesystem::file_type::none;
};
// The entries of a folder ("." and ".." left out) in the order the system lists them, read in
// one pass over the folder; empty with the error set when it cannot be read.
std::vector<FolderEntry> ReadFolder(const std::filesystem::path& folder, std::error_code& error);

// The absolute path that path reaches with every link on the way followed. On POSIX systems what
// cannot be followed is kept as written; on Windows the entry must exist (else the error).
std::filesystem::path FollowedPath(const std::filesystem::path& path, std::error_code& error);

// False for a component of a relative path that the system would not take for the plain name it
// looks like: on Windows a name with ":" (a stream of another file), one that ends in "." or " "
// (the system drops them and reaches another file) or a device name (CON, NUL, COM1, ...).
bool IsPlainName(std::string_view utf8_component);

// Removes a file; true when it is gone (or was never there).
bool RemoveFile(const std::filesystem::path& path) noexcept;
