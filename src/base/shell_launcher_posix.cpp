// The desktop's document launcher on Linux.
#include <string>

#include "base/shell_launcher.h"

namespace fs = std::filesystem;

ProgramWaiter DesktopVerb(std::string_view verb, const fs::path& file, const fs::path& working_directory) {
  if (verb == "print") return StartWatchedProgram({"lp", fs::absolute(working_directory / file).string()}, working_directory);
  // A bare name is passed as "./NAME" so that a name beginning with "-" is never an option.
  const std::string target = file.has_parent_path() || file.is_absolute() ? file.string() : ("./" + file.string());
  return StartWatchedProgram({"xdg-open", target}, working_directory);
}
