#include "base/cd_paths.h"

#include <system_error>
#include <vector>

#include "base/check_failed.h"
#include "base/codepage.h"
#include "base/native_file.h"
#include "base/private_folder.h"
#include "base/shell_launcher.h"
#include "base/termination.h"

namespace fs = std::filesystem;

fs::path GetStartDir() {
  std::error_code ec;
  fs::path dir = fs::current_path(ec);
  if (ec) return {};
  return dir / "";
}

fs::path GetTempDir() {
  const fs::path dir = UserTempRoot() / ("verbaluce" + UserTag());
  if (!MakePrivateFolder(dir)) return {};
  return dir / "";
}

std::string WithSlash(std::string_view path) {
  if (path.empty()) return {};
  if (path.back() == '\\' || path.back() == '/') return std::string(path);
  const char separator = path.find('/') != std::string_view::npos ? '/' : '\\';
  return std::string(path) + separator;
}

namespace {

// The entry of dir whose name equals name without regard to case, or name itself.
fs::path MatchComponent(const fs::path& dir, const std::string& name_utf8) {
  const fs::path name = PathFromUtf8(name_utf8);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(dir / name, ec))) return name;
  const std::u16string wanted = Utf8ToWide(name_utf8);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    fs::path candidate = it->path().filename();
    if (EqualIgnoringCase(Utf8ToWide(PathToUtf8(candidate)), wanted)) return candidate;
  }
  return name;
}

}  // namespace

std::optional<fs::path> ResolveDiscPath(const fs::path& native_root, std::string_view disc_relative) {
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

  fs::path result = native_root.empty() ? fs::path(".") : native_root;
  bool exists_so_far = true;
  for (const std::string& component : components) {
    if (component == "..") return std::nullopt;
    if (component.empty() || component == ".") continue;
    if (exists_so_far) {
      result /= MatchComponent(result, component);
      std::error_code ec;
      exists_so_far = fs::exists(fs::symlink_status(result, ec));
    } else {
      result /= PathFromUtf8(component);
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
