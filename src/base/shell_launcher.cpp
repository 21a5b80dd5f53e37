/*
 * Routes a launch to a substitute program or the platform's launcher, and decides which disc
 * programs are offered.
 */
#include "base/shell_launcher.h"

#include <string>

#include "base/cd_paths.h"
#include "base/native_file.h"

ProgramWaiter ShellExecute(std::string_view verb, const std::filesystem::path& file,
                           const std::filesystem::path& working_directory) {
  // Read at each launch; an empty value counts as unset.
  if (const auto shell = EnvironmentVariable("VERBALUCE_SHELL"); shell && !shell->empty())
    return StartWatchedProgram({*shell, std::string(verb), PathToUtf8(file)}, working_directory);
  return DesktopVerb(verb, file, working_directory);
}

bool OfferedOnThisSystem(std::string_view disc_relative) {
  // A name refused by the first test costs no file lookup.
  return StartsOnThisSystem(disc_relative) && FileExists(disc_relative);
}
