#include "base/cd_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "base/check_failed.h"
#include "base/codepage.h"
#include "base/shell_launcher.h"
#include "base/termination.h"

namespace fs = std::filesystem;

std::string GetStartDir() {
  std::error_code ec;
  std::string dir = fs::current_path(ec).string();
  if (ec) return {};
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string GetTempDir() {
  const char* env = std::getenv("TMPDIR");
  std::string base = (env && *env) ? env : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const uid_t uid = geteuid();
  const std::string dir = base + "/verbaluce-" + std::to_string(uid);
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != uid) return {};
  if ((st.st_mode & 07777) != 0700 && chmod(dir.c_str(), 0700) != 0) return {};
  return dir + "/";
}

std::string WithSlash(std::string_view path) {
  if (path.empty()) return {};
  if (path.back() == '\\' || path.back() == '/') return std::string(path);
  const char separator = path.find('/') != std::string_view::npos ? '/' : '\\';
  return std::string(path) + separator;
}

namespace {

bool SameNameIgnoringCase(const std::string& a_utf8, const std::string& b_utf8) {
  const std::u16string a = Utf8ToWide(a_utf8), b = Utf8ToWide(b_utf8);
  UErrorCode status = U_ZERO_ERROR;
  int r = u_strCaseCompare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                           reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()),
                           U_FOLD_CASE_DEFAULT, &status);
  return U_SUCCESS(status) && r == 0;
}

// The entry of dir whose name equals name without regard to case, or name itself.
std::string MatchComponent(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(dir / name, ec))) return name;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (SameNameIgnoringCase(candidate, name)) return candidate;
  }
  return name;
}

}  // namespace

std::optional<fs::path> ResolveDiscPath(std::string_view native_root, std::string_view disc_relative) {
  if (!disc_relative.empty() &&
      (disc_relative.front() == '\\' || disc_relative.front() == '/'))
    return std::nullopt;
  if (disc_relative.size() >= 2 && disc_relative[1] == ':') return std::nullopt;
  // The file system would end the name at a NUL and so reach another file.
  if (disc_relative.find('\0') != std::string_view::npos) return std::nullopt;

  std::vector<std::string> components;
  std::string current;
  const std::string utf8 = NarrowToUtf8(disc_relative);
  for (char c : utf8) {
    if (c == '\\' || c == '/') {
      components.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  components.push_back(std::move(current));

  fs::path result = native_root.empty() ? fs::path(".") : fs::path(std::string(native_root));
  bool exists_so_far = true;
  for (const std::string& component : components) {
    if (component == "..") return std::nullopt;
    if (component.empty() || component == ".") continue;
    if (exists_so_far) {
      const std::string matched = MatchComponent(result, component);
      result /= matched;
      std::error_code ec;
      exists_so_far = fs::exists(fs::symlink_status(result, ec));
    } else {
      result /= component;
    }
  }
  return result;
}

std::optional<fs::path> DiscPath(std::string_view disc_relative) {
  return ResolveDiscPath(GetStartDir(), disc_relative);
}

bool FileExists(std::string_view disc_relative) {
  auto path = DiscPath(disc_relative);
  std::error_code ec;
  return path && fs::exists(*path, ec) && !fs::is_directory(*path, ec);
}

bool DirectoryExists(std::string_view disc_relative) {
  auto path = DiscPath(disc_relative);
  std::error_code ec;
  return path && fs::is_directory(*path, ec);
}

std::string ProclamationPagePath(std::u16string_view number) {
  const std::string narrow = WideToNarrow(number);
  return "07_HTML\\" + narrow.substr(0, 1) + "\\" + narrow + ".html";
}

void OpenDocumentUnchecked(std::string_view disc_relative) {
  auto full = DiscPath(disc_relative);
  if (!full) return;
  ShellExecute("open", full->filename(), full->parent_path());
}

void OpenDocument(std::string_view disc_relative) {
  if (CheckFailed) {
    RequestTermination();
    return;
  }
  OpenDocumentUnchecked(disc_relative);
}
