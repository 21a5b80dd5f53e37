// The shell's document verbs on Windows.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "base/shell_launcher.h"

void DesktopVerb(std::string_view verb, const std::filesystem::path& file, const std::filesystem::path& working_directory) {
  const std::wstring wide_verb(verb.begin(), verb.end());
  const std::wstring directory = working_directory.native();
  ::ShellExecuteW(nullptr, wide_verb.c_str(), file.c_str(), nullptr, directory.empty() ? nullptr : directory.c_str(),
                  SW_SHOWNORMAL);
}

// Windows starts every program of the disc, its installers among them.
bool StartsOnThisSystem(std::string_view) { return true; }
