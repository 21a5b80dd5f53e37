/*
 * Turns disc-relative names into native paths below a root and opens the documents they name.
 * Components splits and screens a name, DiscResolver::Resolve walks its parts down from the root
 * through Lookup, and LinkStaysInside judges the links that Lookup reports. The free functions
 * make a new resolver for each call, so the remembered folders and listings help only callers that
 * keep a resolver. OpenDocument tests CheckFailed and goes on to OpenVerifiedDocument, which
 * resolves the path only at the hand-over.
 */
#include "base/cd_paths.h"

#include <system_error>
#include <vector>

#include "base/check_failed.h"
#include "base/codepage.h"
#include "base/message_box.h"
#include "base/native_file.h"
#include "base/private_folder.h"
#include "base/shell_launcher.h"
#include "base/termination.h"
#include "base/use_check.h"

namespace fs = std::filesystem;

fs::path GetStartDir() {
  std::error_code ec;
  fs::path dir = fs::current_path(ec);
  // An empty result still works as a root: DiscResolver replaces it with ".".
  if (ec) return {};
  return dir / "";
}

fs::path GetTempDir() {
  const fs::path dir = PrivateTempFolder();
  if (dir.empty()) return {};
  return dir / "";
}

std::string WithSlash(std::string_view path) {
  if (path.empty()) return {};
  if (path.back() == '\\' || path.back() == '/') return std::string(path);
  // "a/b" becomes "a/b/", while "a\b" and a plain "a" get a backslash.
  const char separator = path.find('/') != std::string_view::npos ? '/' : '\\';
  return std::string(path) + separator;
}

namespace {

// The components of a disc-relative path in UTF-8; nullopt when the path is refused.
std::optional<std::vector<std::string>> Components(std::string_view disc_relative) {
  if (!disc_relative.empty() && (disc_relative.front() == '\\' || disc_relative.front() == '/'))
    return std::nullopt;
  // Catches "C:\x" and also "C:x", which would be relative to another drive's current folder.
  if (disc_relative.size() >= 2 && disc_relative[1] == ':') return std::nullopt;
  // The file system would end the name at a NUL and so reach another file.
  if (disc_relative.find('\0') != std::string_view::npos) return std::nullopt;

  std::vector<std::string> components;
  std::string current;
  // Splitting after the conversion is sound because UTF-8 never uses the bytes of "\" or "/"
  // inside a longer character. "a\.\b//c" gives a, b, c; an empty path gives no components and so
  // names the root.
  for (char c : NarrowToUtf8(disc_relative)) {
    if (c == '\\' || c == '/') {
      if (!current.empty() && current != ".") components.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty() && current != ".") components.push_back(std::move(current));
  // A ".." is refused even where the path would end inside the root, as in "a\..\b".
  for (const std::string& component : components)
    if (component == ".." || !IsPlainName(component)) return std::nullopt;
  return components;
}

// The path without empty elements (a trailing separator).
fs::path WithoutTrailingSeparator(const fs::path& path) {
  // "/cd/" iterates as "/", "cd" and an empty element. Left in the root, that last element would
  // match no component of a target, and links inside the disc would be refused.
  fs::path result;
  for (const fs::path& element : path)
    if (!element.empty()) result /= element;
  return result;
}

}  // namespace

DiscResolver::DiscResolver(fs::path native_root, FolderLookup lookup)
    : root_(native_root.empty() ? fs::path(".") : std::move(native_root)), lookup_(lookup) {}

bool DiscResolver::LinkStaysInside(const fs::path& path) {
  std::error_code ec;
  // Stored only on success, so after a failure the next link tries again.
  if (!real_root_) {
    const fs::path real = FollowedPath(root_, ec);
    if (ec) return false;
    real_root_ = WithoutTrailingSeparator(real);
  }
  // Every link on the way is followed.
  const fs::path target = WithoutTrailingSeparator(FollowedPath(path, ec));
  if (ec) return false;
  // Compares whole elements, not characters: with root /mnt/cd, a target in /mnt/cd2 is outside.
  // The root itself counts as inside.
  auto root_it = real_root_->begin();
  for (auto it = target.begin(); root_it != real_root_->end(); ++it, ++root_it)
    if (it == target.end() || *it != *root_it) return false;
  return true;
}

std::optional<DiscEntry> DiscResolver::Resolve(std::string_view disc_relative) {
  const auto components = Components(disc_relative);
  if (!components) return std::nullopt;

  // Starts as an existing directory, which is the answer for a path without components.
  DiscEntry entry{root_, fs::file_type::directory};
  std::size_t next = 0;
  // The folder of the name, when it was found before: only the last component is looked up.
  std::string folder_key;
  // Written as i + 1 < size because size - 1 would wrap around for an empty path.
  for (std::size_t i = 0; i + 1 < components->size(); ++i) {
    if (i > 0) folder_key += '/';
    folder_key += (*components)[i];
  }
  if (!folder_key.empty()) {
    if (const auto folder = folders_.find(folder_key); folder != folders_.end()) {
      entry.path = folder->second;
      // For "05_Vellaro\Theme Booklets\x.pdf" with its folder known, next is 2 and only x.pdf is
      // looked up.
      next = components->size() - 1;
    }
  }

  std::string reached;  // the components so far, as the folders are remembered
  for (std::size_t i = 0; i < components->size(); ++i) {
    const std::string& component = (*components)[i];
    if (!reached.empty()) reached += '/';
    reached += component;
    if (i < next) continue;
    // Below a missing component nothing is looked up; the rest is appended as asked, so the caller
    // still gets a path, with type not_found.
    if (entry.type == fs::file_type::not_found) {
      entry.path /= PathFromUtf8(component);
      continue;
    }
    // A copy is needed: Lookup writes its result to entry.path while still reading the folder.
    const fs::path parent = entry.path;
    fs::file_status status = Lookup(parent, component, entry.path);
    std::error_code ec;
    if (fs::is_symlink(status)) {
      // A link that leaves the disc is as good as no file: nothing outside the disc is read.
      if (!LinkStaysInside(entry.path)) return std::nullopt;
      status = fs::status(entry.path, ec);
    }
    // A link without a target, or a status that could not be read, ends up as not_found.
    entry.type = fs::exists(status) ? status.type() : fs::file_type::not_found;
    // Only directories that passed the link check are remembered, so a later hit may skip it.
    if (i + 1 < components->size() && entry.type == fs::file_type::directory) folders_.emplace(reached, entry.path);
  }
  return entry;
}

fs::file_status DiscResolver::Lookup(const fs::path& folder, const std::string& component, fs::path& found) {
  // Set before the search, so that found holds the name as asked when nothing matches.
  found = folder / PathFromUtf8(component);
  std::error_code ec;
  if (lookup_ == FolderLookup::Live) {
    fs::file_status status = LinkStatus(found, ec);
    if (fs::exists(status)) {
      // A file system that ignores case finds the name in any case: the name it stores is the one
      // that tells two names of one file apart.
      found = folder / StoredName(found);
      return status;
    }
    // A disc made on Windows does not care about case: the entry that matches without it.
    const std::u16string wanted = Utf8ToWide(component);
    // An error while reading the folder ends the loop and counts as no match.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!EqualIgnoringCase(Utf8ToWide(PathToUtf8(it->path().filename())), wanted)) continue;
      found = it->path();
      return LinkStatus(found, ec);
    }
    return fs::file_status(fs::file_type::not_found);
  }

  // Keeps the listing even when it is empty, so a folder is not read a second time.
  auto [at, added] = listings_.try_emplace(PathToUtf8(folder));
  Listing& listing = at->second;
  if (added) {
    listing.entries = ReadFolder(folder, ec);
    for (std::size_t i = 0; i < listing.entries.size(); ++i)
      listing.by_name.emplace(PathToUtf8(listing.entries[i].name), i);
  }
  std::optional<std::size_t> match;
  if (const auto exact = listing.by_name.find(component); exact != listing.by_name.end()) {
    match = exact->second;
  } else {
    // Same order as entries, so an index found here is valid there.
    if (listing.wide_names.empty())
      for (const FolderEntry& entry : listing.entries) listing.wide_names.push_back(Utf8ToWide(PathToUtf8(entry.name)));
    const std::u16string wanted = Utf8ToWide(component);
    for (std::size_t i = 0; i < listing.wide_names.size() && !match; ++i)
      if (EqualIgnoringCase(listing.wide_names[i], wanted)) match = i;
  }
  if (!match) return fs::file_status(fs::file_type::not_found);
  const FolderEntry& entry = listing.entries[*match];
  found = folder / entry.name;
  // Resolve checks a link only if this type says symlink, so the listing has to give the link's
  // own type, not its target's.
  return fs::file_status(entry.type);
}

std::optional<fs::path> ResolveDiscPath(const fs::path& native_root, std::string_view disc_relative) {
  auto entry = DiscResolver(native_root).Resolve(disc_relative);
  if (!entry) return std::nullopt;
  return std::move(entry->path);
}

std::optional<fs::path> DiscPath(std::string_view disc_relative) {
  return ResolveDiscPath(GetStartDir(), disc_relative);
}

bool FileExists(std::string_view disc_relative) {
  const auto entry = DiscResolver(GetStartDir()).Resolve(disc_relative);
  // Accepts whatever is neither missing nor a directory; a refused path counts as missing.
  return entry && entry->type != fs::file_type::not_found && entry->type != fs::file_type::directory;
}

bool DirectoryExists(std::string_view disc_relative) {
  const auto entry = DiscResolver(GetStartDir()).Resolve(disc_relative);
  return entry && entry->type == fs::file_type::directory;
}

std::string ProclamationPagePath(std::u16string_view number) {
  const std::string narrow = WideToNarrow(number);
  // "123" gives "07_HTML\1\123.html". An empty number does not throw: it gives "07_HTML\\.html"
  // with two separators, which the resolver reads as one.
  return "07_HTML\\" + narrow.substr(0, 1) + "\\" + narrow + ".html";
}

void OpenVerifiedDocument(std::string_view disc_relative, std::function<void()> failed) {
  FileUse use;
  // Both callbacks own a copy of the path, since they may run after the caller's string is gone.
  use.hand_over = [path = std::string(disc_relative)]() -> ProgramWaiter {
    const auto full = DiscPath(path);
    // A refused path starts nothing and yields an empty waiter.
    return full ? ShellExecute("open", full->filename(), full->parent_path()) : nullptr;
  };
  use.done = [path = std::string(disc_relative), failed = std::move(failed)](UseOutcome outcome) {
    if (outcome == UseOutcome::CheckFailed) {
      // Calling an empty std::function would throw, and failed is empty by default.
      if (failed) failed();
    } else if (outcome == UseOutcome::HandOverFailed) {
      const std::size_t slash = path.find_last_of('\\');
      ShowNotice(FormatText(sDocumentNotOpened, NarrowToWide(slash == std::string::npos ? path : path.substr(slash + 1))));
    }
  };
  UseAfterCheck(disc_relative, std::move(use));
}

void OpenDocument(std::string_view disc_relative) {
  if (CheckFailed) {
    RequestTermination();
    return;
  }
  OpenVerifiedDocument(disc_relative);
}
