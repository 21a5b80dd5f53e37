// Private folders through the POSIX calls: mode 0700, owned by the effective user, no link.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>

#include "base/private_folder.h"
#include "base/private_folder_posix.h"

namespace fs = std::filesystem;

std::filesystem::path UserTempRoot() {
  const char* env = std::getenv("TMPDIR");
  std::string base = env ? env : "";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // A relative TMPDIR would put the folder wherever the program runs (on the disc), and one that
  // names no folder to create in would leave the program without one: either counts as unset.
  struct stat st {};
  if (base.empty() || base.front() != '/' || ::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      ::access(base.c_str(), W_OK | X_OK) != 0)
    return "/tmp";
  return base;
}

std::string UserTag() { return "-" + std::to_string(::geteuid()); }

bool MakePrivateFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  return (st.st_mode & 07777) == 0700 || ::chmod(folder.c_str(), 0700) == 0;
}

bool IsPrivateFolder(const std::filesystem::path& folder) {
  if (!folder.is_absolute()) return false;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

namespace {

// The folders made for this process when a shared one was refused, one per root and stem (TMPDIR
// may change while the process runs); removed with their content at process end.
class ProcessFolders {
 public:
  ~ProcessFolders() {
    for (const auto& [shared, folder] : folders_) {
      // Only what is still this user's own folder: another's in its place is left alone.
      struct stat st {};
      if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  }

  fs::path For(const fs::path& root, std::string_view stem) {
    std::lock_guard lock(mutex_);
    const fs::path shared = root / stem;
    // One that went away (a cleaner of old files) is made again unless someone else took its name.
    if (auto it = folders_.find(shared); it != folders_.end() && MakePrivateFolder(it->second)) return it->second;
    std::string pattern = shared.string() + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    return folders_[shared] = fs::path(pattern);
  }

 private:
  std::mutex mutex_;
  std::map<fs::path, fs::path> folders_;  // by the path of the shared folder they stand in for
};

ProcessFolders& FreshFolders() {
  static ProcessFolders folders;
  return folders;
}

}  // namespace

std::filesystem::path ProcessPrivateFolder(const std::filesystem::path& root, std::string_view stem) {
  return FreshFolders().For(root, stem);
}

std::filesystem::path PrivateTempFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && IsPrivateFolder(runtime)) {
    const fs::path folder = fs::path(runtime) / "verbaluce";
    if (MakePrivateFolder(folder)) return folder;
  }
  const fs::path root = UserTempRoot();
  const std::string stem = "verbaluce" + UserTag();
  if (MakePrivateFolder(root / stem)) return root / stem;
  return ProcessPrivateFolder(root, stem);
}
