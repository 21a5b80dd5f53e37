// Checks the #include lines of src/, tools/ and tests/ against the floors of the code, and prints
// one line for each include that climbs or crosses:
//   FILE:LINE: #include "NAME" climbs from PART to PART; PART may include: ...
// Exit status 0 when every include keeps to the floors, 1 when one does not, 2 on bad usage.
//
//   verbaluce-floor-includes ROOT [--floor NAME=ON,...]... [--helper FOLDER=FLOOR]...
//                            [--toolkit-floor NAME] [--generated FILE=FOLDER]...
//                            [--include-dir FOLDER]...
//
// The floors (--floor; src/NAME stands on the floors ON and on what they stand on) and the test
// helpers that stand on a floor (--helper tests/fixtures=base) come from the build. The toolkit
// floor (--toolkit-floor ui) serves the views only. Generated headers (--generated
// build_settings.h=src/base) count as files of a folder. Includes are looked up as the compiler
// does: beside the including file, then in the include folders in their order.
//
// The rules of the parts that are not floors:
// - the views (a file named NAME_qt, or NAME_win32 beside a NAME_qt) may include the toolkit floor
//   and the views of the floors they reach; no other file of src/ includes either, nor a toolkit
//   header (Qt's, the common controls');
// - tests/FLOOR (the tests of a floor) and the helpers reach what their floor reaches, and the
//   helpers and the tests/FLOOR folders whose floor lies within it; they test without a toolkit;
// - tests/ui and tests/windows test the views: every floor, the views and the helpers;
// - tools/TOOL: every floor and the views, the helpers of tools/ and its own folder;
// - tests/tools: every floor, the views, tools/ and the helpers;
// - the tests' harness (the files directly in tests/, and tests/programs): every floor, the views
//   and the helpers.
// Every part may include the files of its own folder.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rules {
  std::map<std::string, std::vector<std::string>> floors;  // floor -> the floors it stands on
  std::map<std::string, std::string> helpers;              // folder -> the floor it stands on
  std::string toolkit_floor;
  std::map<std::string, std::string> generated;            // file name -> the folder it counts in
  std::vector<std::string> include_dirs;
};

// A file's place: the folder relative to the root, split into its first two components.
struct Place {
  std::string top;     // "src", "tests", "tools" (or "" for anything else)
  std::string second;  // "base", "fixtures", "verbaluce-cd", or "" for a file directly in top
  std::string folder;  // the file's folder, relative to the root
};

Place PlaceOf(const std::string& relative) {
  const fs::path path(relative);
  Place place;
  place.folder = path.parent_path().generic_string();
  auto it = path.begin();
  if (it == path.end()) return place;
  place.top = it->string();
  ++it;
  if (it != path.end() && std::next(it) != path.end()) place.second = it->string();
  return place;
}

std::string Stem(const std::string& relative) { return fs::path(relative).stem().string(); }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class Checker {
 public:
  Checker(fs::path root, Rules rules) : root_(std::move(root)), rules_(std::move(rules)) {}

  // Checks every C++ file below src/, tools/ and tests/; returns the number of faults printed.
  int CheckTree() {
    std::vector<std::string> files;
    for (const char* top : {"src", "tools", "tests"}) {
      const fs::path dir = root_ / top;
      if (!fs::is_directory(dir)) continue;
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".c" || ext == ".hpp")) {
          files.push_back(fs::relative(entry.path(), root_).generic_string());
        }
      }
    }
    std::sort(files.begin(), files.end());
    int faults = 0;
    for (const std::string& file : files) faults += CheckFile(file);
    return faults;
  }

 private:
  // What a part may include, besides the files of its own folder.
  struct Reach {
    std::string name;                // how messages name the part
    std::string floor;               // the floor it stands on; empty on top of every floor
    std::set<std::string> floors;    // src/FLOOR
    bool views = false;              // the toolkit floor, and the views of those floors
    std::set<std::string> folders;   // whole folders: helpers, tools
    bool floor_tests = false;        // tests/FLOOR of those floors (a part of tests/)
    bool toolkit_free_src = false;   // a file of src/ that includes no toolkit header
  };

  // The floor and every floor below it.
  std::set<std::string> FloorReach(const std::string& floor) const {
    std::set<std::string> reach{floor};
    std::vector<std::string> pending{floor};
    while (!pending.empty()) {
      const std::string next = pending.back();
      pending.pop_back();
      const auto it = rules_.floors.find(next);
      if (it == rules_.floors.end()) continue;
      for (const std::string& below : it->second) {
        if (reach.insert(below).second) pending.push_back(below);
      }
    }
    return reach;
  }

  std::set<std::string> AllFloors() const {
    std::set<std::string> all;
    for (const auto& [floor, on] : rules_.floors) all.insert(floor);
    return all;
  }

  // The helpers that stand within the floors.
  std::set<std::string> HelpersWithin(const std::set<std::string>& floors) const {
    std::set<std::string> folders;
    for (const auto& [folder, floor] : rules_.helpers) {
      if (floors.count(floor)) folders.insert(folder);
    }
    return folders;
  }

  std::set<std::string> AllHelpers() const { return HelpersWithin(AllFloors()); }

  bool IsView(const std::string& relative) const {
    const Place place = PlaceOf(relative);
    if (place.top != "src") return false;
    if (place.second == rules_.toolkit_floor) return true;
    const std::string stem = Stem(relative);
    if (EndsWith(stem, "_qt")) return true;
    if (!EndsWith(stem, "_win32")) return false;
    const std::string twin = stem.substr(0, stem.size() - 6) + "_qt";
    const fs::path folder = root_ / place.folder;
    return fs::exists(folder / (twin + ".h")) || fs::exists(folder / (twin + ".cpp"));
  }

  // A test-side part on a floor: the floor, what it reaches, and the helpers within (and, for a
  // part of tests/, the tests of those floors).
  Reach OnFloor(const std::string& name, const std::string& floor, bool in_tests) const {
    Reach reach{name, floor, FloorReach(floor), false, {}, in_tests};
    reach.folders = HelpersWithin(reach.floors);
    return reach;
  }

  // A part on top of every floor.
  Reach OnTop(const std::string& name) const { return Reach{name, "", AllFloors(), true, AllHelpers(), true}; }

  std::optional<Reach> ReachOf(const std::string& relative) const {
    const Place place = PlaceOf(relative);
    for (const auto& [folder, floor] : rules_.helpers) {
      if (InFolder(folder, relative)) return OnFloor(folder, floor, place.top == "tests");
    }
    const bool floor = rules_.floors.count(place.second) > 0;
    if (place.top == "src" && floor) {
      Reach reach{place.second, place.second, FloorReach(place.second), false, {}, false};
      reach.views = IsView(relative);
      reach.toolkit_free_src = !reach.views;
      return reach;
    }
    if (place.top == "tests") {
      if (floor && place.second != rules_.toolkit_floor) return OnFloor("the tests of " + place.second, place.second, true);
      if (place.second == "ui" || place.second == "windows") return OnTop("the tests of the views");
      if (place.second == "tools") {
        Reach reach = OnTop("the tests of the tools");
        reach.folders.insert("tools");
        return reach;
      }
      return OnTop("the tests' harness");
    }
    if (place.top == "tools") {
      Reach reach = OnTop(place.second.empty() ? "tools" : "tools/" + place.second);
      std::erase_if(reach.folders, [](const std::string& folder) { return folder.rfind("tools/", 0) != 0; });
      reach.floor_tests = false;
      return reach;
    }
    return std::nullopt;
  }

  // The file that an include names, relative to the root, as the compiler finds it.
  std::optional<std::string> Resolve(const std::string& including, const std::string& name) const {
    std::vector<fs::path> candidates{root_ / PlaceOf(including).folder / name};
    for (const std::string& dir : rules_.include_dirs) candidates.push_back(root_ / dir / name);
    for (const fs::path& candidate : candidates) {
      if (fs::is_regular_file(candidate)) {
        return fs::relative(fs::weakly_canonical(candidate), fs::weakly_canonical(root_)).generic_string();
      }
    }
    const auto generated = rules_.generated.find(name);
    if (generated != rules_.generated.end()) return generated->second + "/" + name;
    return std::nullopt;
  }

  static bool InFolder(const std::string& folder, const std::string& relative) {
    const std::string file_folder = fs::path(relative).parent_path().generic_string();
    return file_folder == folder || file_folder.rfind(folder + "/", 0) == 0;
  }

  // The floor that a file of the tree stands on (empty: on top of every floor) and how messages
  // name its part.
  std::pair<std::string, std::string> FloorOf(const std::string& relative) const {
    for (const auto& [folder, floor] : rules_.helpers) {
      if (InFolder(folder, relative)) return {floor, folder};
    }
    const Place place = PlaceOf(relative);
    if (place.top == "src" && rules_.floors.count(place.second)) return {place.second, place.second};
    const std::string part = place.second.empty() ? place.top : place.top + "/" + place.second;
    if (place.top == "tests" && rules_.floors.count(place.second)) return {place.second, part};
    return {"", part};
  }

  // Why the part may not include the file, or nothing when it may.
  std::optional<std::string> Refusal(const std::string& including, const Reach& reach,
                                     const std::string& target) const {
    const Place to = PlaceOf(target);
    if (to.folder == PlaceOf(including).folder) return std::nullopt;
    for (const std::string& folder : reach.folders) {
      if (InFolder(folder, target)) return std::nullopt;
    }
    const bool src_floor = to.top == "src" && rules_.floors.count(to.second);
    if (src_floor && to.second == rules_.toolkit_floor) {
      if (reach.views) return std::nullopt;
      return "the toolkit floor " + to.second + " serves the views only";
    }
    if (src_floor && reach.floors.count(to.second)) {
      if (reach.views || !IsView(target)) return std::nullopt;
      return "a view, in a toolkit-free file";
    }
    const auto [floor, part] = FloorOf(target);
    // The tests of a floor may use those of the floors they reach (their fixtures).
    if (reach.floor_tests && to.top == "tests" && reach.floors.count(floor)) return std::nullopt;
    // Beyond src/ the tests and the tools stand above every floor.
    const bool above = (PlaceOf(including).top == "src" && to.top != "src") || floor.empty() ||
                       FloorReach(floor).count(reach.floor);
    return std::string(above ? "climbs" : "crosses") + " from " + reach.name + " to " + part;
  }

  std::string Allowed(const Reach& reach) const {
    std::string list;
    for (const std::string& floor : reach.floors) list += (list.empty() ? "" : ", ") + floor;
    if (reach.views) list += ", the views";
    if (reach.views && !reach.floors.count(rules_.toolkit_floor)) list += ", " + rules_.toolkit_floor;
    if (reach.floor_tests) list += ", the tests of those floors";
    for (const std::string& folder : reach.folders) list += ", " + folder;
    return reach.name + " may include: " + list;
  }

  static bool IsToolkitHeader(const std::string& name) {
    return (name.size() > 1 && name[0] == 'Q' && std::isupper(static_cast<unsigned char>(name[1]))) ||
           name.rfind("Qt", 0) == 0 || name == "commctrl.h" || name == "uxtheme.h";
  }

  int CheckFile(const std::string& relative) {
    const std::optional<Reach> reach = ReachOf(relative);
    if (!reach) return 0;
    std::ifstream in(root_ / relative);
    static const std::regex include_line(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    std::string line;
    int number = 0;
    int faults = 0;
    while (std::getline(in, line)) {
      ++number;
      std::smatch match;
      if (!std::regex_search(line, match, include_line)) continue;
      const std::string name = match[2];
      const std::string shown = match[1] == "<" ? "<" + name + ">" : "\"" + name + "\"";
      std::optional<std::string> refusal;
      if (match[1] == "<") {
        if (reach->toolkit_free_src && IsToolkitHeader(name)) refusal = "a toolkit header, in a toolkit-free file";
      } else if (const std::optional<std::string> target = Resolve(relative, name)) {
        refusal = Refusal(relative, *reach, *target);
      } else {
        refusal = "names no file of the tree";
      }
      if (!refusal) continue;
      std::cout << relative << ":" << number << ": #include " << shown << " " << *refusal << "; "
                << Allowed(*reach) << "\n";
      ++faults;
    }
    return faults;
  }

  fs::path root_;
  Rules rules_;
};

// "NAME=A,B" -> {NAME, {A, B}}
std::pair<std::string, std::vector<std::string>> KeyAndList(const std::string& text) {
  const std::size_t equals = text.find('=');
  std::pair<std::string, std::vector<std::string>> result{text.substr(0, equals), {}};
  if (equals == std::string::npos) return result;
  std::string rest = text.substr(equals + 1);
  std::size_t start = 0;
  while (start < rest.size()) {
    const std::size_t comma = std::min(rest.find(',', start), rest.size());
    if (comma > start) result.second.push_back(rest.substr(start, comma - start));
    start = comma + 1;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::cerr << "usage: verbaluce-floor-includes ROOT [--floor NAME=ON,...]... [--helper FOLDER=FLOOR]... "
                 "[--toolkit-floor NAME] [--generated FILE=FOLDER]... [--include-dir FOLDER]...\n";
    return 2;
  }
  Rules rules;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const auto [key, list] = KeyAndList(argv[i + 1]);
    if (option == "--floor") {
      rules.floors[key] = list;
    } else if (option == "--helper" && list.size() == 1) {
      rules.helpers[key] = list[0];
    } else if (option == "--generated" && list.size() == 1) {
      rules.generated[key] = list[0];
    } else if (option == "--toolkit-floor") {
      rules.toolkit_floor = argv[i + 1];
    } else if (option == "--include-dir") {
      rules.include_dirs.push_back(argv[i + 1]);
    } else {
      std::cerr << "verbaluce-floor-includes: unknown option or value: " << option << " " << argv[i + 1] << "\n";
      return 2;
    }
  }
  const fs::path root(argv[1]);
  if (!fs::is_directory(root / "src")) {
    std::cerr << "verbaluce-floor-includes: " << root.string() << " has no src folder\n";
    return 2;
  }
  try {
    return Checker(root, rules).CheckTree() == 0 ? 0 : 1;
  } catch (const fs::filesystem_error& error) {
    std::cerr << "verbaluce-floor-includes: " << error.what() << "\n";
    return 2;
  }
}
