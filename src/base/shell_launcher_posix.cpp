// The desktop's document launcher on Linux.
#include <algorithm>
#include <string>

#include "base/shell_launcher.h"

namespace fs = std::filesystem;

ProgramWaiter DesktopVerb(std::string_view verb, const fs::path& file, const fs::path& working_directory) {
  if (verb == "print") return StartWatchedProgram({"lp", fs::absolute(working_directory / file).string()}, working_directory);
  // A bare name is passed as "./NAME" so that a name beginning with "-" is never an option.
  const std::string target = file.has_parent_path() || file.is_absolute() ? file.string() : ("./" + file.string());
  return StartWatchedProgram({"xdg-open", target}, working_directory);
}

bool StartsOnThisSystem(std::string_view disc_relative) {
  constexpr std::string_view kWindowsProgram = ".exe";
  if (disc_relative.size() < kWindowsProgram.size()) return true;
  const std::string_view ending = disc_relative.substr(disc_relative.size() - kWindowsProgram.size());
  return !std::equal(ending.begin(), ending.end(), kWindowsProgram.begin(),
                     [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}
