// Processes, threads and the environment through the POSIX calls.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "base/process.h"

namespace {

void WaitFor(pid_t child, int& status) {
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// Starts the program in a child process, in a session of its own with own_session; with detach an
// intermediate child starts it and ends at once, so that no zombie is left. The child's number,
// or -1 when the program could not be started (the child has then been waited for).
pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& working_directory, bool own_session,
            bool detach) {
  if (args.empty() || args[0].empty()) return -1;
  // Everything the child needs is made before the fork: after it only system calls are made.
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string dir = working_directory.string();

  // The pipe, closed by a successful exec, tells whether the program could be started.
  int status_pipe[2];
  if (::pipe2(status_pipe, O_CLOEXEC) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(status_pipe[0]);
    ::close(status_pipe[1]);
    return -1;
  }
  if (child == 0) {
    ::close(status_pipe[0]);
    const auto fail = [&] {
      const int error = errno;
      [[maybe_unused]] ssize_t w = ::write(status_pipe[1], &error, sizeof error);
      ::_exit(127);
    };
    if (detach) {
      const pid_t grandchild = ::fork();
      if (grandchild < 0) fail();
      if (grandchild != 0) ::_exit(0);
    }
    if (own_session) ::setsid();
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) fail();
    ::execvp(argv[0], argv.data());
    fail();
  }
  ::close(status_pipe[1]);
  int error = 0;
  ssize_t got;
  while ((got = ::read(status_pipe[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(status_pipe[0]);
  if (got == 0) return child;
  int status = 0;
  WaitFor(child, status);
  return -1;
}

}  // namespace

bool StartProgram(const std::vector<std::string>& args, const std::filesystem::path& working_directory, bool wait) {
  const pid_t child = Spawn(args, working_directory, !wait, !wait);
  if (child < 0) return false;
  int status = 0;
  WaitFor(child, status);  // the program itself, or the intermediate child
  return true;
}

ProgramWaiter StartWatchedProgram(const std::vector<std::string>& args, const std::filesystem::path& working_directory) {
  const pid_t child = Spawn(args, working_directory, true, false);
  if (child < 0) return nullptr;
  return [child] {
    int status = 0;
    WaitFor(child, status);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
}

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

std::filesystem::path ProcessExecutable(unsigned long process_id) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/" + std::to_string(process_id) + "/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

void LowerCurrentThreadPriority() {
  // Linux keeps a nice value per thread, addressed by the thread's id.
  errno = 0;
  const pid_t thread = static_cast<pid_t>(::gettid());
  // -1 is also a valid nice value, so only errno, set to 0 before, tells a failure.
  const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  if (errno == 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), current + 1);
}

std::optional<std::string> EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void UseBinaryUtf8Streams() {}
