/*
 * Walks a disc folder recursively and gathers a line for each name problem Windows readers would
 * meet. Every entry is judged alone by its spelling, then against its siblings by the upper-cased
 * form, and the recursion appends to one shared list. RefusedDiscNames returns that list, and
 * RefusedNamesError carries it with a message made from its count and first line.
 */
#include "publisher/disc_names.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string_view>
#include <system_error>

#include "base/codepage.h"
#include "base/native_file.h"

namespace fs = std::filesystem;

namespace {

// "aux .pdf" is cut to "aux ", upper-cased and stripped to "AUX", so it matches; a name without a
// dot is taken whole.
bool IsDeviceName(std::u16string_view name) {
  // Windows takes the part before the first dot, blanks at its end dropped, for the device.
  std::u16string stem = UpperCaseWide(name.substr(0, name.find(u'.')));
  while (!stem.empty() && stem.back() == u' ') stem.pop_back();
  for (std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL"})
    if (stem == device) return true;
  // The length test comes first so that stem[3] exists; "COM1" matches, "COM0" and "COM10" do not.
  return stem.size() == 4 && (stem.starts_with(u"COM") || stem.starts_with(u"LPT")) && stem[3] >= u'1' &&
         stem[3] <= u'9';
}

std::string CharacterProblem(char16_t c) {
  if (c == u';') return "holds \";\", which the image's Joliet tree (what Windows reads) turns into \"_\"";
  if (c < 0x20) {
    char code[8];
    std::snprintf(code, sizeof code, "%04X", unsigned(c));
    return std::string("holds the control character U+") + code + ", which Windows does not allow in a name";
  }
  // The cast loses nothing: NameProblem passes only control characters and the ASCII characters of
  // its own list.
  return std::string("holds \"") + char(c) + "\", which Windows does not allow in a name";
}

// Why Windows or the Joliet tree would not give the name back as it stands; empty: it would.
std::string NameProblem(const std::string& utf8) {
  const std::u16string name = Utf8ToWide(utf8);
  // A character the code page lacks does not survive the round trip, so the texts differ.
  if (NarrowToUtf8(Utf8ToNarrow(utf8)) != utf8) return "a character outside the disc's code page (Windows-1252)";
  if (IsDeviceName(name)) return "a Windows device name";
  for (char16_t c : name)
    if (c < 0x20 || std::u16string_view(u"<>:\"|?*\\;").find(c) != std::u16string_view::npos)
      return CharacterProblem(c);
  if (name.back() == u'.') return "ends in a dot, which Windows drops";
  if (name.back() == u' ') return "ends in a blank, which Windows drops";
  if (name.size() > kLongestJolietName)
    return "has " + std::to_string(name.size()) + " characters; the image's Joliet tree (what Windows reads) holds " +
           std::to_string(kLongestJolietName);
  return {};
}

void CheckFolder(const fs::path& folder, const std::string& prefix, std::vector<std::string>& problems) {
  std::vector<std::pair<std::string, fs::directory_entry>> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    entries.emplace_back(PathToUtf8(entry.path().filename()), entry);
  // The iterator's order is unspecified; sorting by UTF-8 bytes makes the report repeatable.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::map<std::u16string, std::string> by_upper_case;
  for (const auto& [utf8, entry] : entries) {
    const std::string relative = prefix + utf8;
    if (const std::string problem = NameProblem(utf8); !problem.empty()) problems.push_back(relative + ": " + problem);
    // The first spelling stays in the map: with "Read.txt" and "read.txt", capitals sort first, so
    // the line is about "read.txt" and names "Read.txt".
    const auto [first, added] = by_upper_case.emplace(UpperCaseWide(Utf8ToWide(utf8)), relative);
    if (!added) problems.push_back(relative + ": differs from " + first->second + " only in case");
    std::error_code ec;
    if (entry.is_directory(ec) && !fs::is_symlink(LinkStatus(entry.path(), ec)))
      CheckFolder(entry.path(), relative + "/", problems);
  }
}

std::string Summary(const std::vector<std::string>& problems) {
  std::string text = std::to_string(problems.size()) + (problems.size() == 1 ? " name" : " names") +
                     " that Windows readers would not find";
  if (!problems.empty()) text += ", the first: " + problems.front();
  return text;
}

}  // namespace

std::vector<std::string> RefusedDiscNames(const fs::path& root) {
  std::vector<std::string> problems;
  CheckFolder(root, "", problems);
  return problems;
}

// The base class is initialised before problems_, so Summary reads the list before it is moved
// away.
RefusedNamesError::RefusedNamesError(std::vector<std::string> problems)
    : Error(Summary(problems)), problems_(std::move(problems)) {}
