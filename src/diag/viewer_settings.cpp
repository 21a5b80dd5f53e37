/*
 * Finds the user's viewer command in a per-user settings file and starts that program detached
 * from this process. Reading resolves the path, creates the file if it is missing, then scans it
 * line by line; a file that cannot be opened counts as no command. Starting forks twice and learns
 * the outcome over a pipe. The two halves share no state, so the caller carries the command from
 * one to the other.
 */
#include "diag/viewer_settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A relative HOME is ignored in favour of the effective user's password entry; an empty path means
// neither gave an absolute folder.
fs::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir && *pw->pw_dir == '/') return pw->pw_dir;
  return {};
}

}  // namespace

fs::path ViewerSettingsPath() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
    return fs::path(config) / "verbaluce" / "debug-viewer";
  const fs::path home = HomeFolder();
  if (home.empty()) return {};
  return home / ".config" / "verbaluce" / "debug-viewer";
}

std::optional<std::string> ReadViewerCommand() {
  const fs::path path = ViewerSettingsPath();
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  // O_EXCL creates a missing file only and leaves an existing one untouched.
  if (const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0)
    ::close(fd);

  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // The first match wins and nothing is trimmed: "viewer=/bin/v a=b" gives "/bin/v a=b", while
    // "Viewer =x" is skipped.
    if (EqualsIgnoringAsciiCase(std::string_view(line).substr(0, equals), "Viewer"))
      return line.substr(equals + 1);
  }
  return std::nullopt;
}

bool StartViewerProgram(const std::string& command) {
  if (command.empty()) return false;
  std::string program = command;
  std::string option = "--taskbar";
  char* argv[] = {program.data(), option.data(), nullptr};

  // An intermediate child starts the viewer and ends at once, so no zombie is left; the pipe
  // (closed by a successful exec) tells whether the program could be started.
  int status_pipe[2];
  if (pipe2(status_pipe, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    ::close(status_pipe[0]);
    ::close(status_pipe[1]);
    return false;
  }
  if (child == 0) {
    ::close(status_pipe[0]);
    const pid_t grandchild = fork();
    // Also taken when the second fork fails with -1; the parent then gets its errno through the
    // pipe.
    if (grandchild != 0) {
      if (grandchild < 0) {
        const int error = errno;
        [[maybe_unused]] ssize_t w = ::write(status_pipe[1], &error, sizeof error);
      }
      _exit(0);
    }
    setsid();
    execvp(argv[0], argv);
    const int error = errno;
    [[maybe_unused]] ssize_t w = ::write(status_pipe[1], &error, sizeof error);
    _exit(127);
  }
  ::close(status_pipe[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  // The parent has closed its own write end by now; with it open, this read would never see the
  // end of the pipe.
  ssize_t got;
  while ((got = ::read(status_pipe[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(status_pipe[0]);
  // Zero bytes means exec closed the last write end; a received errno means that the second fork
  // or exec failed.
  return got == 0;
}
