// The viewer setting of the Linux edition: a line of a per-user settings file.
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "base/process.h"
#include "diag/viewer_settings.h"

namespace fs = std::filesystem;

namespace {

// Folds only A to Z, independent of the locale: 'V' (86) becomes 86 - 65 + 97 = 118, 'v'. Other
// bytes, such as those of UTF-8 letters, must match exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

fs::path HomeFolder() {
  // A relative HOME would make the settings depend on the current directory, so only an absolute
  // one is used.
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir && *pw->pw_dir == '/') return pw->pw_dir;
  return {};
}

// The settings file's path; empty when neither XDG_CONFIG_HOME nor a home folder is known.
fs::path ViewerSettingsPath() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
    return fs::path(config) / "verbaluce" / "debug-viewer";
  const fs::path home = HomeFolder();
  if (home.empty()) return {};
  return home / ".config" / "verbaluce" / "debug-viewer";
}

}  // namespace

std::optional<std::string> ReadViewerCommand() {
  const fs::path path = ViewerSettingsPath();
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  // The error code overload keeps a failure from throwing; the file then cannot be opened and the
  // result is nullopt.
  fs::create_directories(path.parent_path(), ec);
  if (const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0)
    ::close(fd);

  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Lets a file with CRLF line ends work, as a trailing '\r' would otherwise become part of the
    // command.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // Only the first '=' splits the line. "Viewer=" yields an empty string rather than nullopt,
    // and StartViewerProgram refuses that.
    if (EqualsIgnoringAsciiCase(std::string_view(line).substr(0, equals), "Viewer"))
      return line.substr(equals + 1);
  }
  return std::nullopt;
}

bool StartViewerProgram(const std::string& command) {
  if (command.empty()) return false;
  // The command is one list element, so a space in it does not separate arguments.
  return StartProgram({command, "--taskbar"}, {}, false);
}
