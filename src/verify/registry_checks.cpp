// The checks of the disc against its file registry, and the listing of a disc for signing.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string_view>
#include <unordered_set>

#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/check_failed.h"
#include "base/codepage.h"
#include "base/drive_share.h"
#include "base/errors.h"
#include "base/native_file.h"
#include "base/start_documents.h"
#include "diag/DebugLog.h"
#include "verify/autorun_check.h"
#include "verify/file_digest.h"

namespace fs = std::filesystem;

namespace {

// Does nothing while no debugger is set, so the checks can call it unconditionally.
void Enter(std::string_view name) {
  if (DefaultDebugger) DefaultDebugger->EnterMethod(name);
}
void Leave(std::string_view name) {
  if (DefaultDebugger) DefaultDebugger->LeaveMethod(name);
}

// Registry keys and the listing mark a folder with a leading ">", as in ">07_HTML".
bool IsDirectoryKey(std::string_view key) { return !key.empty() && key.front() == '>'; }

// The files of the signature itself at the disc's root: the registry cannot list them.
constexpr std::string_view kSignatureFiles[] = {"registry.sig", "keyspace.pub", "registry.sig.ed25519"};

std::string DeletedText(std::string_view name) { return "Datei " + std::string(name) + ": Wurde gel\xF6scht!"; }

}  // namespace

std::string MismatchText(std::string_view name) {
  return "Datei " + std::string(name) + ": \xDC" "berpr\xFC" "fung fehlgeschlagen!";
}

// CheckImportantFiles goes through these in order and stops at the first failure, so the order
// decides which file is reported.
const std::vector<std::string>& ImportantFiles() {
  static const std::vector<std::string> files = {
      std::string(sContentPdf),
      std::string(sIntroductionPdf),
      "07_HTML\\IMAGES\\bottomleft.gif",
      "07_HTML\\IMAGES\\bottommiddle.gif",
      "07_HTML\\IMAGES\\bottomright.gif",
      "07_HTML\\IMAGES\\spacer.gif",
      "07_HTML\\IMAGES\\topleft.gif",
      "07_HTML\\IMAGES\\topmiddle.gif",
      "07_HTML\\IMAGES\\topright.gif",
      std::string(sThemesOverviewHtml),
      "07_HTML\\default.css",
      "09_data\\Images\\qz_top01.gif",
      "09_data\\Images\\qz_top02.gif",
      "09_data\\qz.od",
      "09_data\\qzt.od",
      "09_data\\qzs.od",
      "09_data\\index.html",
  };
  return files;
}

RegistryEntries RegistryPairs(const DMap& registry) {
  RegistryEntries pairs;
  pairs.reserve(registry.Count());
  for (DIterator it = registry.First(); !it.IsEnd(); it.Next()) {
    // The iterator yields either the key or the value, so the key is copied out before switching
    // to the value.
    it.UseKey();
    std::string key = it.CurrentRef().AsString();
    it.UseValue();
    pairs.emplace_back(std::move(key), it.CurrentRef().AsString());
  }
  return pairs;
}

const std::vector<std::string>& StartWindowFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> paths;
    for (const StartDocumentRow& document : kStartDocuments) paths.emplace_back(document.path);
    return paths;
  }();
  return files;
}

const std::vector<TCheckInstallation::RegisteredFile>& TCheckInstallation::RegisteredFiles() {
  if (!registry_) throw AssertionError();
  if (!registered_files_) {
    std::vector<RegisteredFile> files;
    registered_paths_.clear();
    for (auto& [key, value] : RegistryPairs(*registry_)) {
      if (IsDirectoryKey(key)) continue;
      // Finding a file may read its folder from the disc.
      GiveWayToForegroundReads();
      std::optional<DiscEntry> entry = Disc().Resolve(key);
      if (!entry) entry = DiscEntry{};  // outside the disc: as good as missing
      if (entry->type != fs::file_type::not_found) registered_paths_.insert(PathToUtf8(entry->path));
      files.push_back({std::move(key), std::move(value), std::move(*entry)});
    }
    registered_files_ = std::move(files);
  }
  return *registered_files_;
}

// The pointers lead into the list kept by RegisteredFiles, so they must not be used after that
// list is reset. Entries that resolved to a folder are left out because they have no content to
// digest.
std::vector<const TCheckInstallation::RegisteredFile*> TCheckInstallation::DigestableFiles() {
  std::vector<const RegisteredFile*> files;
  for (const RegisteredFile& file : RegisteredFiles())
    if (file.entry.type != fs::file_type::directory) files.push_back(&file);
  return files;
}

bool TCheckInstallation::IsRegistered(std::string_view name, const std::function<std::optional<DiscEntry>()>& entry) {
  if (!registry_->Find(Atom::String(std::string(name))).IsEnd()) return true;
  if (!registry_->Find(Atom::String(">" + std::string(name))).IsEnd()) return true;
  // A key written with other case names the same file: the path boundary ignores case.
  const std::optional<DiscEntry> found = entry();
  if (!found) return false;
  RegisteredFiles();
  return registered_paths_.contains(PathToUtf8(found->path));
}

std::shared_ptr<const RegisteredDigests> TCheckInstallation::DigestsByPath() {
  auto digests = std::make_shared<RegisteredDigests>();
  for (const RegisteredFile& file : RegisteredFiles()) {
    if (file.entry.type == fs::file_type::not_found) continue;
    const auto [at, added] = digests->emplace(PathToUtf8(file.entry.path), file.digest);
    if (!added && at->second != file.digest) at->second.clear();
  }
  return digests;
}

void TCheckInstallation::ReportUnlisted(std::string_view name) {
  Fail("Unlisted File", name);
  progress_sink_.Unlisted(name);
}

bool TCheckInstallation::CheckCompleteFiles() {
  Enter("CheckCompleteFiles");
  if (!registry_) throw AssertionError();
  // Drops what an earlier run resolved, so this check sees the disc as it is now; the later checks
  // reuse the new list.
  registered_files_.reset();
  for (const RegisteredFile& file : RegisteredFiles()) {
    ThrowIfStopRequested();
    if (file.entry.type == fs::file_type::not_found) {
      Fail("Missing File", file.name);
      return false;
    }
    // Directories are registered with the digest text "0"; a folder in a file's place is a change.
    if (file.entry.type == fs::file_type::directory && file.digest != "0") {
      Fail(MismatchText(file.name));
      return false;
    }
  }
  Leave("CheckCompleteFiles");
  return true;
}

bool TCheckInstallation::CheckUnlistedFiles() {
  Enter("CheckUnlistedFiles");
  if (!registry_) throw AssertionError();
  bool passed = true;
  std::unordered_set<std::string> signature_files;
  for (std::string_view name : kSignatureFiles)
    if (const std::optional<DiscEntry> found = Disc().Resolve(name); found && found->type != fs::file_type::not_found)
      signature_files.insert(PathToUtf8(found->path));
  const auto check = [&](const std::string& name) {
    ThrowIfStopRequested();
    // Resolved only when the name is not a key as it stands, and then once.
    std::optional<std::optional<DiscEntry>> entry;
    const auto resolve = [&]() -> std::optional<DiscEntry> {
      if (!entry) entry = Disc().Resolve(name);
      return *entry;
    };
    if (IsRegistered(name, resolve)) return;
    // Not on the disc, or a link that leaves it (and so reaches nothing for the program).
    const std::optional<DiscEntry> found = resolve();
    if (!found || found->type == fs::file_type::not_found) return;
    if (signature_files.contains(PathToUtf8(found->path))) return;
    ReportUnlisted(name);
    passed = false;
  };
  if (options_.check_all_files) {
    // Every name: what the signing side leaves out is not part of the disc's content either.
    for (const std::string& name : ListCDEntries(Disc().Root(), ListedNames::All))
      if (!IsDirectoryKey(name)) check(name);
  } else {
    for (const std::string& name : StartWindowFiles()) check(name);
  }
  if (passed) Leave("CheckUnlistedFiles");
  return passed;
}

bool TCheckInstallation::CheckImportantFiles() {
  Enter("CheckImportantFiles");
  if (!registry_) throw AssertionError();
  for (const std::string& name : ImportantFiles()) {
    ThrowIfStopRequested();
    const DIterator registered = registry_->Find(Atom::String(name));
    const std::optional<DiscEntry> entry = Disc().Resolve(name);
    if (!entry || entry->type == fs::file_type::not_found || entry->type == fs::file_type::directory) {
      Fail(DeletedText(name));
      return false;
    }
    const std::string digest = digester_.DigestText(*entry);
    // Kept under the resolved path, so CheckAllFiles can take the digest from here and need not
    // read the file a second time.
    important_digests_[PathToUtf8(entry->path)] = digest;
    // The name has to be a key of the registry itself; an important file without one fails just
    // like a changed file.
    if (registered.IsEnd() || registered.CurrentRef().AsString() != digest) {
      Fail(MismatchText(name));
      return false;
    }
  }
  Leave("CheckImportantFiles");
  return true;
}

// Draws count files with replacement, so the same file can come up, and be read, more than once. A
// count of zero or less, or a registry without candidates, passes.
bool TCheckInstallation::CheckRandomFiles(std::int32_t count) {
  Enter("CheckRandomFiles");
  if (!registry_) throw AssertionError();
  // Drawing among the files that may be drawn gives each of them the probability that drawing
  // over all keys and drawing again on a directory gives, and cannot loop when there is none.
  const std::vector<const RegisteredFile*> candidates = count > 0 ? DigestableFiles() : std::vector<const RegisteredFile*>{};
  if (!candidates.empty()) {
    std::random_device device;
    std::seed_seq seed{device(), device(),
                       static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    std::mt19937 generator(seed);
    // Both bounds are included, hence the minus one; the check for candidates above keeps it from
    // wrapping.
    std::uniform_int_distribution<std::size_t> draw(0, candidates.size() - 1);
    for (std::int32_t i = 0; i < count; ++i) {
      ThrowIfStopRequested();
      const RegisteredFile& file = *candidates[draw(generator)];
      if (digester_.DigestText(file.entry) != file.digest) {
        Fail(MismatchText(file.name));
        Leave("CheckRandomFiles");
        return false;
      }
      // One step for each file that passed, so a full run moves the meter on by count.
      // CheckAllFiles takes its start from there.
      ++progress_;
      ReportProgress();
    }
  }
  Leave("CheckRandomFiles");
  return true;
}

// Goes on after a mismatch, so every changed file is reported and the result is known only at the
// end.
bool TCheckInstallation::CheckAllFiles() {
  Enter("CheckAllFiles");
  if (!registry_) throw AssertionError();
  const std::vector<const RegisteredFile*> files = DigestableFiles();
  // From the start to 100: the meter is full when the last file is read.
  const std::int32_t start = progress_;
  // Zero when the meter already stands at 100 or above, so it never runs backwards.
  const std::int32_t span = std::max<std::int32_t>(0, 100 - start);
  bool passed = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    ThrowIfStopRequested();
    const RegisteredFile& file = *files[i];
    const auto important = important_digests_.find(PathToUtf8(file.entry.path));
    const std::string digest =
        important != important_digests_.end() ? important->second : digester_.DigestText(file.entry);
    if (digest != file.digest) {
      Fail(MismatchText(file.name));
      passed = false;
    }
    // Multiplies before dividing to keep the fractions: from 20 with four files the steps are 40,
    // 60, 80 and 100. Without files the loop does not run, so there is no division by zero.
    const auto reached = static_cast<std::int32_t>(start + span * (i + 1) / files.size());
    // With many files several share one value; only a change is reported.
    if (reached != progress_) {
      progress_ = reached;
      ReportProgress();
    }
  }
  Leave("CheckAllFiles");
  return passed;
}

namespace {

bool Skipped(const std::string& name) {
  return name.starts_with('.') || name.starts_with("keyspace") || name == "registry.raw" || name == "registry.sig" ||
         name == kEd25519SignatureName;
}

void ListFolder(const fs::path& folder, const std::string& prefix, ListedNames names, std::vector<std::string>& out) {
  // By name (UTF-8), each name taken once; the kinds as the folder's listing gives them, in one
  // pass over the folder.
  std::error_code error;
  std::vector<std::pair<std::string, FolderEntry>> entries;
  for (FolderEntry& entry : ReadFolder(folder, error)) entries.emplace_back(PathToUtf8(entry.name), std::move(entry));
  if (error) throw fs::filesystem_error("directory iterator cannot open directory", folder, error);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [utf8, entry] : entries) {
    if (names == ListedNames::Signed && Skipped(utf8)) continue;
    const std::string narrow = Utf8ToNarrow(utf8);
    if (NarrowToUtf8(narrow) != utf8)
      throw Error("File name outside the disc's code page: " + PathToUtf8(folder / PathFromUtf8(utf8)));
    const std::string relative = prefix + narrow;
    const fs::path path = folder / entry.name;
    std::error_code ec;
    if (entry.type == fs::file_type::directory ||
        (entry.type == fs::file_type::symlink && fs::is_directory(fs::status(path, ec)))) {
      out.push_back(">" + relative);
      // A linked folder is listed but not entered, so that a link cannot make the walk endless.
      if (entry.type == fs::file_type::directory) ListFolder(path, relative + "\\", names, out);
    } else {
      out.push_back(relative);
    }
  }
}

}  // namespace

std::vector<std::string> ListCDEntries(const fs::path& root, ListedNames names) {
  std::vector<std::string> listing;
  ListFolder(root, "", names, listing);
  return listing;
}

std::vector<std::string> ListCDFiles(const fs::path& root) { return ListCDEntries(root, ListedNames::Signed); }
