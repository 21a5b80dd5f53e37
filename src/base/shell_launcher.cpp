#include "base/shell_launcher.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs argv in the working directory. With wait the call returns when the program has ended;
// otherwise an intermediate child starts the program and ends at once, so no zombie is left.
void Spawn(const std::vector<std::string>& args, const fs::path& working_directory, bool wait) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string dir = working_directory.string();

  const pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    if (!wait) {
      const pid_t grandchild = fork();
      if (grandchild != 0) _exit(0);
      setsid();
    }
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void ShellExecute(std::string_view verb, const fs::path& file, const fs::path& working_directory) {
  // A bare name is passed as "./NAME" so that a name beginning with "-" is never an option.
  const std::string target =
      file.has_parent_path() || file.is_absolute() ? file.string() : ("./" + file.string());
  if (const char* shell = std::getenv("VERBALUCE_SHELL"); shell && *shell) {
    Spawn({shell, std::string(verb), file.string()}, working_directory, true);
    return;
  }
  if (verb == "print") {
    Spawn({"lp", fs::absolute(working_directory / file).string()}, working_directory, false);
  } else {
    Spawn({"xdg-open", target}, working_directory, false);
  }
}
