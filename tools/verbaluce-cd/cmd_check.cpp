// verbaluce-cd check DISC: what a disc folder lacks or holds wrongly before it is signed, a line
// each: the fixed documents and folders of the layout, the frame pictures, the booklets of the
// catalogue, the search files against the pages, the names that Windows readers would not find,
// and, on a signed disc, whether this build trusts its keys. Exit status 1 when anything is wrong;
// what only a test disc lacks (the start programs, the autorun files) is a warning.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/theme_booklets.h"
#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "base/file_bytes.h"
#include "base/native_file.h"
#include "build_settings.h"
#include "commands.h"
#include "demo_disc.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "output_text.h"
#include "publisher/disc_names.h"
#include "search/autorun_data.h"
#include "search/side_index.h"
#include "search_index.h"
#include "verify/autorun_check.h"
#include "verify/ed25519_signature.h"
#include "verify/key_file.h"

namespace fs = std::filesystem;

namespace {

// A disc-relative name as the publisher sees it in the folder: UTF-8 with "/".
std::string Shown(std::string_view disc_relative) {
  // Converts first and then replaces the separators, so "07_HTML\default.css" is shown as
  // "07_HTML/default.css".
  std::string utf8 = NarrowToUtf8(disc_relative);
  std::replace(utf8.begin(), utf8.end(), '\\', '/');
  return utf8;
}

// Carries what the separate checks share: name lookup on the disc, the two counts that decide the
// final line and the exit status, and the folders already reported. A check reports its findings
// here and goes on, so that one run lists as much as possible.
class DiscCheck {
 public:
  explicit DiscCheck(const fs::path& root) : disc_(root) {}

  void Problem(const std::string& line) {
    ++problems_;
    PrintLines(line);
  }
  void Warning(const std::string& line) {
    ++warnings_;
    PrintLines("warning: " + line);
  }
  int Problems() const { return problems_; }
  int Warnings() const { return warnings_; }

  // Folds two kinds of absence into one empty result: a name that does not resolve, and an entry
  // whose type is not_found. Callers still have to tell files from folders.
  std::optional<DiscEntry> Find(std::string_view disc_relative) {
    std::optional<DiscEntry> entry = disc_.Resolve(disc_relative);
    if (!entry || entry->type == fs::file_type::not_found) return std::nullopt;
    return entry;
  }

  // True when the folder is there; a missing folder is one line, and neither its files nor its
  // folders are named.
  bool Folder(std::string_view name) {
    // Parents are checked first, by recursion. If 09_data is missing, asking for "09_data\Images"
    // reports 09_data alone and stops there.
    if (const size_t slash = name.rfind('\\'); slash != std::string_view::npos && !Folder(name.substr(0, slash)))
      return false;
    // A file that bears the folder's name does not pass and is reported below as a missing folder.
    if (const auto entry = Find(name); entry && entry->type == fs::file_type::directory) return true;
    // insert tells whether the name is new; a folder reported earlier still counts as missing but
    // gets no second line.
    if (!missing_folders_.insert(std::string(name)).second) return false;
    Problem("missing folder: " + Shown(name));
    return false;
  }
  // The file's entry, or a line (a problem, or a warning when optional) naming what it is for.
  std::optional<DiscEntry> File(std::string_view name, const std::string& what, bool optional = false) {
    const size_t slash = name.rfind('\\');
    // A required file in a missing folder returns empty without a line of its own, because Folder
    // has reported the cause. Optional files skip this step: Folder would count a problem where
    // only a warning is due.
    if (!optional && slash != std::string_view::npos && !Folder(name.substr(0, slash))) return std::nullopt;
    const std::optional<DiscEntry> entry = Find(name);
    if (entry && entry->type != fs::file_type::directory) return entry;
    // An entry that gets this far is a folder, since everything else was returned above.
    const std::string line = (entry ? "a folder, not a file: " : "missing: ") + Shown(name) + " (" + what + ")";
    optional ? Warning(line) : Problem(line);
    return std::nullopt;
  }

 private:
  DiscResolver disc_;
  std::set<std::string> missing_folders_;
  int problems_ = 0;
  int warnings_ = 0;
};

// The results of File are dropped on purpose: it has already reported what is wrong, and no later
// step here needs the entries.
void CheckLayout(DiscCheck& check) {
  for (std::string_view name : {sContentPdf, sIntroductionPdf, sOrderFormPdf})
    check.File(name, "a fixed document");
  check.File(std::string(sCollectionFolder) + "\\" + std::string(sAllProclamationsPdf), "a fixed document");
  check.File(std::string(sCollectionFolder) + "\\data.zip", "the proclamations' PDF files");
  check.File(sThemesOverviewHtml, "the themes' overview");
  check.File("07_HTML\\default.css", "the pages' style sheet");
  check.File("07_HTML\\themen.tab", "the topic table");
  // Only the names under the images folder are taken from this list; its other entries are passed
  // over here.
  for (const std::string& name : ImportantFiles())
    if (name.starts_with("07_HTML\\IMAGES\\")) check.File(name, "a frame picture");
  check.File("09_data\\index.html", "the search's explanation");
  for (const char* name : {"09_data\\Images\\qz_top01.gif", "09_data\\Images\\qz_top02.gif"})
    check.File(name, "a picture of the search's explanation");
  check.File(sAcrobatInstaller, "the PDF reader's installer", true);
  check.File("autorun.inf", "what Windows starts from the disc", true);
  check.File("autorun", "what a Linux desktop starts from the disc", true);
  check.File(std::string(kDemoProgramName) + ".exe", "the Windows start program", true);
  check.File(std::string(kDemoLinuxFolder) + "\\" + kDemoProgramName, "the Linux start program", true);
}

void CheckBooklets(DiscCheck& check) {
  BuildThemeBooklets();
  if (!ThemeBooklets) throw Error("the booklet catalogue is not available");
  // Without the folder, its single line stands for all the booklets and the catalogue is not
  // walked.
  if (!check.Folder(sBookletFolder)) return;
  for (const singleBook& booklet : *ThemeBooklets) check.File(booklet.FileName, "booklet " + booklet.Number);
}

// Loads a stored object and copies its pairs into a sorted standard map. An object of another type
// raises an Error, which CheckSearchFiles turns into a problem line.
std::map<std::u16string, std::u16string> ReadWideMap(const fs::path& path) {
  const std::unique_ptr<TObject> object = ReadObjectFile(path);
  // map points into object, which keeps ownership and must stay alive during the loop.
  const auto* map = ObjectAs<DMap>(object.get());
  if (!map) throw Error("not a map");
  std::map<std::u16string, std::u16string> pairs;
  for (DIterator it = map->First(); !it.IsEnd(); it.Next()) {
    // The iterator yields either the key or the value of its position, depending on the mode set
    // last, so the mode is switched twice for each pair.
    it.UseKey();
    std::u16string key = it.Current().AsWideString();
    it.UseValue();
    pairs.emplace(std::move(key), it.Current().AsWideString());
  }
  return pairs;
}

std::vector<std::u16string> ReadWideSet(const fs::path& path) {
  const std::unique_ptr<TObject> object = ReadObjectFile(path);
  const auto* set = ObjectAs<DSet>(object.get());
  if (!set) throw Error("not a set");
  std::vector<std::u16string> elements;
  for (DIterator it = set->First(); !it.IsEnd(); it.Next()) elements.push_back(it.Current().AsWideString());
  return elements;
}

// "N KEYS differ, the first: KEY" for two maps that differ, else empty.
std::string Difference(const std::map<std::u16string, std::u16string>& disc,
                       const std::map<std::u16string, std::u16string>& pages, const std::string& key_name) {
  // A set collects the keys, so the first one named is the smallest and the message is the same on
  // each run. For disc {a:1, b:2} and pages {b:3, c:4} it holds a, b and c, giving "3 words
  // differ, the first: a".
  std::set<std::u16string> differing;
  for (const auto& [key, value] : disc)
    if (const auto at = pages.find(key); at == pages.end() || at->second != value) differing.insert(key);
  // Keys present on both sides were compared above; only those that the disc lacks are left to
  // add.
  for (const auto& [key, value] : pages)
    if (!disc.contains(key)) differing.insert(key);
  if (differing.empty()) return {};
  const bool one = differing.size() == 1;
  return std::to_string(differing.size()) + " " + key_name + (one ? " differs" : "s differ") +
         ", the first: " + WideToUtf8(*differing.begin());
}

// Compares the disc's search files with an index built afresh from its pages, in stages: the files
// must exist, then be readable, and the pages must be indexable. A failure at one stage ends the
// check, because the later comparisons would have nothing to work on.
void CheckSearchFiles(DiscCheck& check, const fs::path& root) {
  // All three files are looked up before the test below, so that each missing one gets its own
  // line.
  const auto words_file = check.File("09_data\\qz.od", "the search's index of words");
  const auto titles_file = check.File("09_data\\qzt.od", "the search's titles");
  const auto stop_file = check.File("09_data\\qzs.od", "the search's stop words");
  if (!words_file || !titles_file || !stop_file || !check.Folder("07_HTML")) return;
  std::map<std::u16string, std::u16string> words, titles;
  IndexOptions options;
  try {
    words = ReadWideMap(words_file->path);
    titles = ReadWideMap(titles_file->path);
    // The stop words come from the disc itself, so the new index leaves out the same words as the
    // stored one.
    options.stop_words = ReadWideSet(stop_file->path);
  } catch (const std::exception& e) {
    check.Problem("search: the search files cannot be read (" + std::string(e.what()) + "); run verbaluce-cd index");
    return;
  }
  // The pages indexed again with the disc's stop words and none added: what `index` wrote, when
  // the pages have not changed since.
  options.stop_share = 1.0;
  SearchFiles pages;
  try {
    pages = IndexDisc(root, options);
  } catch (const std::exception& e) {
    check.Problem(std::string("search: ") + e.what());
    return;
  }
  // Words and titles are compared separately; a difference in one does not hide a difference in
  // the other.
  if (const std::string d = Difference(words, pages.words, "word"); !d.empty())
    check.Problem("search: 09_data/qz.od does not match the pages: " + d + "; run verbaluce-cd index");
  if (const std::string d = Difference(titles, pages.titles, "title"); !d.empty())
    check.Problem("search: 09_data/qzt.od does not match the pages' titles: " + d + "; run verbaluce-cd index");
  // The side indexes are optional; one that a disc carries must be the one `index` makes of its
  // index file.
  const struct {
    std::string_view side, indexed;
    // A reference to the path inside words_file or titles_file, both of which outlive this table.
    const fs::path& indexed_path;
  } sides[] = {{kFulltextSideIndexFile, kFulltextIndexFile, words_file->path},
               {kTitleSideIndexFile, kTitleIndexFile, titles_file->path}};
  for (const auto& s : sides) {
    const auto side_file = check.Find(s.side);
    // An absent side index is no fault, and a folder of that name is passed over as well.
    if (!side_file || side_file->type == fs::file_type::directory) continue;
    std::error_code ec, side_ec;
    const FileBytes indexed = FileBytes::Read(s.indexed_path, ec);
    const FileBytes side = FileBytes::Read(side_file->path, side_ec);
    // The first cause wins: an unreadable index file, then an unreadable side file, and only when
    // both were read the comparison of their bytes. An empty reason means that they match.
    const std::string reason = ec ? ec.message() : side_ec ? side_ec.message() : SideIndexMismatch(indexed.Bytes(), side.Bytes());
    if (!reason.empty())
      check.Problem("search: " + Shown(s.side) + " does not match " + Shown(s.indexed) + ": " + reason +
                    "; run verbaluce-cd index");
  }
}

// A signed disc: this build's programs accept its keys.
void CheckKeys(DiscCheck& check) {
  // The signature file decides whether the disc counts as signed; without it, missing or foreign
  // keys are not reported.
  const auto signature = check.Find("registry.sig");
  if (!signature) return;  // not signed yet
  const auto key_file = check.Find("keyspace.pub");
  if (!key_file) {
    check.Problem("key: missing keyspace.pub (the disc's key; sign the disc again)");
    return;
  }
  TRSAKey key;
  // The passphrase has to be in the key object before LoadKeyFile runs.
  key.passphrase = std::string(build_settings::RegistryPassword);
  try {
    LoadKeyFile(key_file->path, key);
  } catch (const std::exception& e) {
    check.Problem("key: keyspace.pub cannot be read with this build's registry password (" + std::string(e.what()) + ")");
    return;
  }
  // This problem does not end the check, so a wrong RSA key and a bad Ed25519 signature can be
  // reported in the same run.
  if (!SameKey({key.modulus, key.exponent}, TrustedSigningKey()))
    check.Problem("key: keyspace.pub is not the key that this build trusts; its start program will take the disc "
                  "for a wrong one");
  const std::optional<Ed25519PublicKey>& trusted = TrustedEd25519Key();
  // A build that trusts no Ed25519 key requires no such signature, so one that the disc carries is
  // not examined.
  if (!trusted) return;
  const auto ed25519 = check.Find(kEd25519SignatureName);
  if (!ed25519) {
    check.Problem("key: missing registry.sig.ed25519 (this build requires an Ed25519 signature)");
    return;
  }
  std::error_code ec;
  // The Ed25519 signature is checked over the bytes of registry.sig, not over the registry itself.
  const FileBytes signed_bytes = FileBytes::Read(signature->path, ec);
  try {
    // A read error is thrown inside the block so that it is reported through the same line as a
    // failed verification.
    if (ec) throw Error(ec.message());
    CheckEd25519Signature(signed_bytes.Bytes(), Ed25519Requirement{*trusted, ed25519->path});
  } catch (const std::exception& e) {
    check.Problem("key: registry.sig.ed25519: " + std::string(e.what()) +
                  "; sign with the Ed25519 key that this build trusts");
  }
}

}  // namespace

// Returns 2 for wrong usage or a path that is no folder, 1 when at least one problem was found,
// and 0 otherwise. The checks run in a fixed order and share one DiscCheck, so a folder that
// CheckLayout found missing is not reported again by the later ones.
int CmdCheck(const Arguments& args) {
  if (args.size() != 1 || args[0].starts_with("--")) {
    std::fputs("usage: verbaluce-cd check DISC\n", stderr);
    return 2;
  }
  const fs::path root = PathFromUtf8(args[0]);
  std::error_code ec;
  // With the error code overload, a path that cannot be examined gives false instead of an
  // exception and ends in the same message.
  if (!fs::is_directory(root, ec)) {
    PrintError("check", "not a folder: " + args[0]);
    return 2;
  }
  DiscCheck check(root);
  CheckLayout(check);
  CheckBooklets(check);
  CheckSearchFiles(check, root);
  for (const std::string& problem : RefusedDiscNames(root)) check.Problem("refused name: " + problem);
  CheckKeys(check);
  // Built once for both outcomes: empty without warnings, else for example " (1 warning)" or " (3
  // warnings)".
  const std::string warnings =
      check.Warnings() == 0 ? "" : " (" + std::to_string(check.Warnings()) + (check.Warnings() == 1 ? " warning)" : " warnings)");
  // Warnings alone do not make the check fail; they only appear in the final line.
  if (check.Problems() == 0) {
    std::printf("check passed%s\n", warnings.c_str());
    return 0;
  }
  std::printf("check failed: %d %s%s\n", check.Problems(), check.Problems() == 1 ? "problem" : "problems",
              warnings.c_str());
  return 1;
}
