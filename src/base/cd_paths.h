// Paths of the disc and of the temporary folder, and the document launcher.
//
// Disc-relative paths are narrow strings (Windows-1252) with "\" as separator, as the disc's
// files and program texts write them. The roots they are joined to are native paths
// (std::filesystem::path). DiscResolver (and ResolveDiscPath on it) is the one place where the two
// meet; no other code builds native paths from disc-relative ones.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/native_file.h"

// The current directory with a separator appended.
std::filesystem::path GetStartDir();

// The private per-user temporary folder (PrivateTempFolder: other users cannot reach the files
// written there) with a separator appended. Empty when no such folder can be had.
std::filesystem::path GetTempDir();

// The path with exactly one trailing separator guaranteed; empty stays empty. A path that
// already ends in "\" or "/" is returned unchanged; otherwise the separator of the path's own
// form is appended ("/" for a path that holds "/", else "\").
std::string WithSlash(std::string_view path);

// What a disc-relative name names, as the path boundary found it.
struct DiscEntry {
  std::filesystem::path path;
  // The entry's kind, a link followed (it lies on the disc); not_found when nothing is there.
  std::filesystem::file_type type = std::filesystem::file_type::not_found;
};

// The path boundary: joins a native root and disc-relative paths: code page to UTF-8, "\" to "/",
// and, where a component does not exist under its exact name, the entry that matches it without
// regard to case. Refuses (nullopt) a path with a ".." component or an absolute or drive prefix,
// and one that passes through a link whose target lies outside the root, so that names read
// from the disc or typed by the user cannot reach outside it. Each component is looked up once;
// the root's real path is found once per resolver, when a link first needs it, and each folder
// on the way once (a run over many files of one folder looks the folder up once). One resolver
// serves one thread.
//
// How a component is looked up (FolderLookup): Live asks the file system for the name itself
// (and reads its folder only when the name is missing there), so every lookup sees the disc as
// it is now; ListOnce reads each folder's listing once, the first time a name in it is looked
// up, and finds the names of that folder in the listing, by the same rules (the name as given,
// else the first entry that matches it without regard to case): a run over many files costs one
// pass over each folder instead of calls per file, and does not see what changes after its
// folders were read.
enum class FolderLookup { Live, ListOnce };

class DiscResolver {
 public:
  explicit DiscResolver(std::filesystem::path native_root, FolderLookup lookup = FolderLookup::Live);

  std::optional<DiscEntry> Resolve(std::string_view disc_relative);
  const std::filesystem::path& Root() const { return root_; }

 private:
  // True when the link at path, followed to its end, stays below the root.
  bool LinkStaysInside(const std::filesystem::path& path);
  // The entry of folder that component (UTF-8) names, by the rules of Resolve, and its status:
  // not_found when there is none.
  std::filesystem::file_status Lookup(const std::filesystem::path& folder, const std::string& component,
                                      std::filesystem::path& found);

  struct Listing {
    std::vector<FolderEntry> entries;
    std::unordered_map<std::string, std::size_t> by_name;  // UTF-8 name -> entry
    std::vector<std::u16string> wide_names;                 // made when a name is not found as given
  };

  std::filesystem::path root_;
  FolderLookup lookup_;
  // FolderLookup::ListOnce: the listings read so far, by the folder's UTF-8 path.
  std::unordered_map<std::string, Listing> listings_;
  std::optional<std::filesystem::path> real_root_;
  // Folders found so far, by the components (UTF-8, "/" between them) that reached them.
  std::unordered_map<std::string, std::filesystem::path> folders_;
};

// The path of DiscResolver(native_root).Resolve(disc_relative): nullopt when refused.
std::optional<std::filesystem::path> ResolveDiscPath(const std::filesystem::path& native_root,
                                                     std::string_view disc_relative);

// ResolveDiscPath against the current directory.
std::optional<std::filesystem::path> DiscPath(std::string_view disc_relative);

// True when the disc-relative path names an existing file (not a directory) under the current
// directory.
bool FileExists(std::string_view disc_relative);

// True when the disc-relative path names an existing directory under the current directory.
bool DirectoryExists(std::string_view disc_relative);

// Opens a document of the disc with the verb "open", the working directory being the document's
// folder, once it has passed its check before use (UseAfterCheck, perhaps later): one that fails
// it is not opened, and failed runs instead (when given). When the desktop cannot open it (no
// launcher, or one that ends with an error: no program for such documents), the notice
// sDocumentNotOpened names the document's file name.
void OpenVerifiedDocument(std::string_view disc_relative, std::function<void()> failed = {});

// OpenVerifiedDocument after the verification test: after a verification failure it requests
// termination instead and opens nothing.
void OpenDocument(std::string_view disc_relative);

// The page of a proclamation: "07_HTML\" + first character of the number + "\" + number +
// ".html", in the code page.
std::string ProclamationPagePath(std::u16string_view number);
