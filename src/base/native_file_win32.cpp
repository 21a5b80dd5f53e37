// Files through the Win32 calls: wide paths, always binary, other readers and writers not
// hindered. Errors are reported with the errno values of the POSIX edition, so that messages
// name the same reasons on both.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>

#include "base/native_file.h"

namespace {

// Maps Win32 file calls onto NativeFile and a set of path functions, with failures handed back as
// generic error codes. Open and CreateUniqueFile make a handle that NativeFile keeps as an
// integer, and its methods cast it back for each system call. A failed call's last-error value
// goes through ErrnoOf at once, before another call can replace it. Functions that take an error
// parameter clear it first, so it speaks only for the latest call. Read, Write and Seek share the
// handle's file pointer, while ReadAt borrows it and puts it back.
int ErrnoOf(DWORD error) {
  switch (error) {
    // LinkStatus takes ENOENT to mean that nothing is there, so a code added to this group changes
    // its answer too.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    default:
      // Codes without a case of their own all become EIO, so a caller can tell a new reason apart
      // only after it gets a case here.
      return EIO;
  }
}

// Call it directly after the failed call: the last-error value belongs to the thread and a later
// Win32 call may overwrite it.
std::error_code LastError() { return std::error_code(ErrnoOf(::GetLastError()), std::generic_category()); }
std::error_code ErrorOf(int value) { return std::error_code(value, std::generic_category()); }

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t Value(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// Windows refuses an open when another handle already holds an access that the new one does not
// share. With all three shared, a file being written elsewhere can still be opened, and others may
// rename or delete it meanwhile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

NativeFile NativeFile::Open(const std::filesystem::path& path, Mode mode, std::error_code& error) {
  error.clear();
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // For the reading modes a missing file ends the call here. For CreateOwnerOnly it is the normal
  // case and goes on to the creation, where CreateFileW reports any real obstacle such as a
  // missing folder.
  if (mode != Mode::CreateOwnerOnly) {
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      error = LastError();
      return {};
    }
    // Tested beforehand because CreateFileW answers a folder with "access denied", which would
    // come out as EACCES instead of EISDIR.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      error = ErrorOf(EISDIR);
      return {};
    }
  } else if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Never written through a link, nor in place of a folder.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      error = ErrorOf(ELOOP);
      return {};
    }
    // A link to a folder carries both attribute bits. The reparse test comes first, so such a link
    // gives ELOOP and only a real folder gives EISDIR.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      error = ErrorOf(EISDIR);
      return {};
    }
  }
  HANDLE handle = INVALID_HANDLE_VALUE;
  switch (mode) {
    case Mode::Read:
      // This mode also accepts devices and pipes, since the file type test below covers only the
      // two regular modes.
      handle = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
      break;
    case Mode::ReadRegular:
    case Mode::ReadCheckedRegular:
      // The sequential flag lets the system's cache read ahead; it can only be given at opening.
      handle = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
      break;
    case Mode::CreateOwnerOnly:
      // CREATE_ALWAYS empties an existing file. Others may read while the handle is open but not
      // write, and the handle itself has no read access.
      handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastError();
    return {};
  }
  NativeFile file(Value(handle));
  // A device or a pipe under a file's name is refused: it could block a reader or do harm.
  if ((mode == Mode::ReadRegular || mode == Mode::ReadCheckedRegular) && ::GetFileType(handle) != FILE_TYPE_DISK) {
    error = ErrorOf(EINVAL);
    return {};
  }
  return file;
}

// Goes on after short reads until the buffer is full, the file ends or a call fails. Bytes read
// before a failure are still counted, so a short count means the end of the file only when error
// is clear.
std::size_t NativeFile::Read(std::span<std::uint8_t> buffer, std::error_code& error) {
  error.clear();
  std::size_t total = 0;
  while (total < buffer.size()) {
    // ReadFile takes a 32-bit count, so large buffers go in pieces of at most 1 GiB: 2.5 GiB is
    // read as 1, 1 and 0.5 GiB.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - total, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(Handle(handle_), buffer.data() + total, want, &got, nullptr)) {
      error = LastError();
      break;
    }
    // Success with no bytes is how ReadFile tells the end of the file; without this test the loop
    // would not end.
    if (got == 0) break;
    total += got;
  }
  return total;
}

// Works by moving the handle's only file pointer, so other calls on the same handle must not run
// at the same time. The old position is restored after a failed seek or read as well, and a
// following Read goes on where it was.
std::size_t NativeFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer, std::error_code& error) {
  error.clear();
  LARGE_INTEGER zero{}, saved{};
  // A move by zero from the current position changes nothing and only reports where the pointer
  // is.
  if (!::SetFilePointerEx(Handle(handle_), zero, &saved, FILE_CURRENT)) {
    error = LastError();
    return 0;
  }
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  std::size_t got = 0;
  if (!::SetFilePointerEx(Handle(handle_), at, nullptr, FILE_BEGIN)) error = LastError();
  else got = Read(buffer, error);
  ::SetFilePointerEx(Handle(handle_), saved, nullptr, FILE_BEGIN);
  return got;
}

// The system offers no read that refuses to wait for the medium: the caller reads as for a disc.
bool NativeFile::ReadAtIfCached(std::uint64_t, std::span<std::uint8_t>) { return false; }
bool NativeFile::InMemory(std::uint64_t) { return false; }

// Returns without error only when all bytes are handed over. After a failure the earlier pieces
// stay in the file and the pointer stands behind them; how many there were is not reported.
void NativeFile::Write(std::span<const std::uint8_t> bytes, std::error_code& error) {
  error.clear();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(Handle(handle_), bytes.data() + done, want, &written, nullptr)) {
      error = LastError();
      return;
    }
    done += written;
  }
}

// The result is the new position counted from the start of the file, or -1 on failure. An offset
// of 0 from Current just asks for the position.
std::int64_t NativeFile::Seek(std::int64_t offset, SeekOrigin origin, std::error_code& error) {
  error.clear();
  const DWORD method = origin == SeekOrigin::Begin ? FILE_BEGIN : origin == SeekOrigin::Current ? FILE_CURRENT : FILE_END;
  LARGE_INTEGER distance{}, position{};
  distance.QuadPart = offset;
  if (!::SetFilePointerEx(Handle(handle_), distance, &position, method)) {
    error = LastError();
    return -1;
  }
  return position.QuadPart;
}

// Leaves the file pointer alone. A result of 0 means an empty file only when error is clear.
std::uint64_t NativeFile::Size(std::error_code& error) const {
  error.clear();
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(Handle(handle_), &size)) {
    error = LastError();
    return 0;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

// FlushFileBuffers needs a handle with write access, so on a file opened for reading this reports
// EACCES.
void NativeFile::Sync(std::error_code& error) {
  error.clear();
  if (!::FlushFileBuffers(Handle(handle_))) error = LastError();
}

void NativeFile::Close(std::error_code& error) {
  error.clear();
  if (handle_ == kNone) return;
  const HANDLE handle = Handle(handle_);
  // Forgotten before the close, whatever its outcome: the system may give the same handle value to
  // another file, which a second Close would then hit.
  handle_ = kNone;
  if (!::CloseHandle(handle)) error = LastError();
}

void NativeFile::AdviseSequential() noexcept {}  // asked for when the file was opened

NativeFile CreateUniqueFile(const std::filesystem::path& folder, std::string_view prefix, unsigned,
                            std::filesystem::path& created, std::error_code& error) {
  error.clear();
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::mt19937 random(device());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    // Subtracting 1 leaves out the string's closing zero, so the index runs over 62 letters and
    // digits; six of them give about 57 billion names.
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    const std::filesystem::path path = folder / PathFromUtf8(name);
    // CREATE_NEW tests for the name and creates the file in one step, so two processes that pick
    // the same name cannot both get it.
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      created = path;
      return NativeFile(Value(handle));
    }
    const DWORD last = ::GetLastError();
    // Only a taken name is worth another try; a missing folder or a full disc would fail the same
    // way each time.
    if (last != ERROR_FILE_EXISTS && last != ERROR_ALREADY_EXISTS) {
      error = std::error_code(ErrnoOf(last), std::generic_category());
      return {};
    }
  }
  // Reached after 100 taken names. The created path is set on success only.
  error = ErrorOf(EEXIST);
  return {};
}

// Without replace an existing target gives EEXIST. Copying is not allowed to the system either, so
// moving a file to another volume fails instead of being done in two steps.
void RenameFile(const std::filesystem::path& from, const std::filesystem::path& to, bool replace,
                std::error_code& error) {
  error.clear();
  if (!::MoveFileExW(from.c_str(), to.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) error = LastError();
}

// The search returns the name as the folder holds it, with its own upper and lower case: asked for
// "README.TXT" it may give "ReadMe.txt". When nothing is found the last part of the given path
// comes back.
std::filesystem::path StoredName(const std::filesystem::path& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return path.filename();
  ::FindClose(search);
  return std::filesystem::path(found.cFileName);
}

std::filesystem::file_status LinkStatus(const std::filesystem::path& path, std::error_code& error) {
  using std::filesystem::file_type;
  error.clear();
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = LastError();
    // The error stays set for a missing entry too; the type tells it (not_found) from an entry
    // that could not be examined (none).
    return std::filesystem::file_status(error.value() == ENOENT ? file_type::not_found : file_type::none);
  }
  // Wine shows a host's link to a folder as a reparse point too.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return std::filesystem::file_status(file_type::symlink);
  return std::filesystem::file_status(attributes & FILE_ATTRIBUTE_DIRECTORY ? file_type::directory : file_type::regular);
}

std::vector<FolderEntry> ReadFolder(const std::filesystem::path& folder, std::error_code& error) {
  using std::filesystem::file_type;
  error.clear();
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                           nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    error = LastError();
    return {};
  }
  std::vector<FolderEntry> entries;
  do {
    const std::wstring_view name = found.cFileName;
    // In a do loop, continue jumps to the condition, so FindNextFileW still moves on to the next
    // entry.
    if (name == L"." || name == L"..") continue;
    // As LinkStatus: every reparse point is a link.
    const file_type type = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? file_type::symlink
                           : (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? file_type::directory
                                                                                  : file_type::regular;
    entries.push_back({std::filesystem::path(name), type});
  } while (::FindNextFileW(search, &found));
  // Kept before FindClose, which may change it. FindNextFileW returns false both at the end and on
  // failure, and only this value tells them apart; a listing that broke off is dropped whole.
  const DWORD last = ::GetLastError();
  ::FindClose(search);
  if (last != ERROR_NO_MORE_FILES) {
    error = std::error_code(ErrnoOf(last), std::generic_category());
    entries.clear();
  }
  return entries;
}

std::filesystem::path FollowedPath(const std::filesystem::path& path, std::error_code& error) {
  error.clear();
  // No access asked: the handle only names the entry, a folder as well as a file.
  const HANDLE handle =
      ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastError();
    return {};
  }
  std::wstring name(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(handle, name.data(), DWORD(name.size()), FILE_NAME_NORMALIZED);
  // On success the length leaves out the closing zero; for too small a buffer it is the size
  // needed, zero included. A path of 300 characters returns 301 for the first 260, and 300 once
  // the buffer holds 301.
  if (length >= name.size()) {
    name.resize(length);
    length = ::GetFinalPathNameByHandleW(handle, name.data(), DWORD(name.size()), FILE_NAME_NORMALIZED);
  }
  if (length == 0 || length >= name.size()) error = LastError();
  ::CloseHandle(handle);
  if (error) return {};
  name.resize(length);
  // The long-path forms "\\?\C:\..." and "\\?\UNC\server\..." as the other paths are written.
  if (name.starts_with(L"\\\\?\\UNC\\")) return std::filesystem::path(L"\\\\" + name.substr(8));
  // The UNC form begins with these four characters too, so it has to be tested first:
  // "\\?\UNC\server\share" would otherwise become "UNC\server\share".
  if (name.starts_with(L"\\\\?\\")) return std::filesystem::path(name.substr(4));
  return std::filesystem::path(name);
}

bool IsPlainName(std::string_view name) {
  // A colon would name a drive or a second data stream of a file.
  if (name.empty() || name.find(':') != std::string_view::npos) return false;
  // Win32 drops dots and blanks at the end of a name, so "notes." would reach the file "notes".
  if (name.back() == '.' || name.back() == ' ') return false;
  // A device name, with or without an extension, names the device in every folder.
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  // Only ASCII letters are raised, whatever the locale: "nul.txt" is cut to "nul" and compared as
  // "NUL".
  for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  static constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kDevices)
    if (stem == device) return false;
  // Exactly one digit makes a port name: "com1.log" is refused, "COM10" passes.
  if (stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' && stem[3] <= '9')
    return false;
  return true;
}

// True means that no file is left under the path, so one that was already missing counts as
// removed.
bool RemoveFile(const std::filesystem::path& path) noexcept {
  if (::DeleteFileW(path.c_str())) return true;
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
