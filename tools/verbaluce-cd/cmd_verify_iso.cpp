// verbaluce-cd verify IMAGE.iso: the image as its readers see it, without mounting. Each tree is
// written into the private temporary folder and verified there as a disc folder, with every
// file's digest; the names that the Joliet tree cut or renamed are named.
#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "base/cd_paths.h"
#include "base/codepage.h"
#include "base/native_file.h"
#include "base/process.h"
#include "commands.h"
#include "iso_image.h"
#include "output_text.h"
#include "publisher/disc_names.h"
#include "verify_run.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own in the private temporary folder, removed with what it holds.
class ScratchFolder {
 public:
  ScratchFolder() {
    const fs::path dir = GetTempDir();
    if (dir.empty()) throw std::runtime_error("the private temporary folder cannot be used");
    static std::atomic<unsigned> counter{0};
    path_ = dir / ("iso-" + std::to_string(ProcessId()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directory(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

std::pair<std::string, std::string> Split(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// The names of the Joliet tree that differ from the Rock Ridge tree's, in the folders both trees
// hold: "PATH is cut to NAME", "PATH is renamed NAME", "PATH is missing", or "PATH is only there"
// for a name of the Joliet tree alone.
std::vector<std::string> NameDifferences(const std::vector<std::string>& rock_ridge, const std::vector<std::string>& joliet) {
  const std::set<std::string> in_rock_ridge(rock_ridge.begin(), rock_ridge.end()), in_joliet(joliet.begin(), joliet.end());
  const auto shared_folder = [&](const std::string& folder) {
    return folder.empty() || (in_rock_ridge.contains(folder) && in_joliet.contains(folder));
  };
  std::map<std::string, std::vector<std::string>> only_rock_ridge, only_joliet;  // by folder
  for (const std::string& path : rock_ridge)
    if (auto [folder, name] = Split(path); !in_joliet.contains(path) && shared_folder(folder))
      only_rock_ridge[folder].push_back(name);
  for (const std::string& path : joliet)
    if (auto [folder, name] = Split(path); !in_rock_ridge.contains(path) && shared_folder(folder))
      only_joliet[folder].push_back(name);
  std::vector<std::string> lines;
  for (auto& [folder, names] : only_rock_ridge) {
    std::vector<std::string>& others = only_joliet[folder];
    const std::string prefix = folder.empty() ? "" : folder + "/";
    for (const std::string& name : names) {
      // A name longer than the tree holds comes out cut to its longest name (the cut may keep
      // part of the extension); another keeps its length with characters replaced.
      const std::size_t length = Utf8ToWide(name).size();
      auto match = others.end();
      for (auto it = others.begin(); it != others.end() && match == others.end(); ++it) {
        const std::size_t other = Utf8ToWide(*it).size();
        if (length > kLongestJolietName ? other == kLongestJolietName : other == length) match = it;
      }
      if (match == others.end()) {
        lines.push_back(prefix + name + " is missing");
        continue;
      }
      lines.push_back(prefix + name + (length > kLongestJolietName ? " is cut to " : " is renamed ") + *match);
      others.erase(match);
    }
  }
  for (const auto& [folder, names] : only_joliet)
    for (const std::string& name : names) lines.push_back((folder.empty() ? "" : folder + "/") + name + " is only there");
  return lines;
}

}  // namespace

int VerifyIsoImage(const std::string& image) {
  const struct {
    IsoTree tree;
    const char* label;
    const char* folder;
  } trees[] = {
      {IsoTree::Joliet, "Joliet tree (what Windows reads): ", "joliet"},
      {IsoTree::RockRidge, "Rock Ridge tree (what Linux reads): ", "rockridge"},
  };
  ScratchFolder scratch;
  std::vector<std::string> listings[2];
  try {
    for (int i = 0; i < 2; ++i) {
      fs::create_directory(scratch.Path() / trees[i].folder);
      listings[i] = ExtractIsoTree(PathFromUtf8(image), trees[i].tree, scratch.Path() / trees[i].folder);
    }
  } catch (const std::exception& e) {
    PrintError("verify", e.what());
    return 2;
  }
  bool passed = true;
  for (const std::string& line : NameDifferences(listings[1], listings[0])) {
    PrintedProgress(trees[0].label).PrintLine(line);
    passed = false;
  }
  for (const auto& tree : trees) {
    PrintedProgress progress(tree.label, true);
    const VerificationResult result = VerifyDiscFolder(scratch.Path() / tree.folder, true, progress);
    if (result.outcome == VerificationResult::Outcome::Passed) {
      progress.PrintLine("verification passed");
    } else {
      progress.PrintLine("verification failed: " + NarrowToUtf8(result.reason));
      passed = false;
    }
  }
  return passed ? 0 : 1;
}
