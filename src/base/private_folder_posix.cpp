// Private folders through the POSIX calls: mode 0700, owned by the effective user, no link.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>

#include "base/private_folder.h"

namespace fs = std::filesystem;

std::filesystem::path UserTempRoot() {
  const char* env = std::getenv("TMPDIR");
  std::string base = (env && *env) ? env : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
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

namespace {

// An absolute path that names a folder (not a link) of this user that no one else may enter.
bool IsPrivateFolder(const char* path) {
  if (!path || path[0] != '/') return false;
  struct stat st {};
  if (::lstat(path, &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The folders made for this process when the shared one was refused, one per temporary root
// (TMPDIR may change while the process runs); removed with their content at process end.
class ProcessFolders {
 public:
  ~ProcessFolders() {
    for (const auto& [root, folder] : folders_) {
      // Only what is still this user's own folder: another's in its place is left alone.
      struct stat st {};
      if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  }

  fs::path For(const fs::path& root) {
    std::lock_guard lock(mutex_);
    // One that went away (a cleaner of old files) is made again unless someone else took its name.
    if (auto it = folders_.find(root); it != folders_.end() && MakePrivateFolder(it->second)) return it->second;
    std::string pattern = (root / ("verbaluce" + UserTag() + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return {};
    return folders_[root] = fs::path(pattern);
  }

 private:
  std::mutex mutex_;
  std::map<fs::path, fs::path> folders_;
};

ProcessFolders& FreshFolders() {
  static ProcessFolders folders;
  return folders;
}

}  // namespace

std::filesystem::path PrivateTempFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsPrivateFolder(runtime)) {
    const fs::path folder = fs::path(runtime) / "verbaluce";
    if (MakePrivateFolder(folder)) return folder;
  }
  const fs::path root = UserTempRoot();
  const fs::path shared = root / ("verbaluce" + UserTag());
  if (MakePrivateFolder(shared)) return shared;
  return FreshFolders().For(root);
}
