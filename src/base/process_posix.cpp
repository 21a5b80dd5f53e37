// Processes, threads and the environment through the POSIX calls.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "base/process.h"

// Starts programs by fork and exec, and reads facts about processes from /proc and the
// environment. StartProgram prepares its argument array before the fork, since allocating memory
// in the child of a threaded process can deadlock. The child reports a failed step through a pipe;
// the parent reads it and then reaps its direct child. Path lookups answer a failure with an empty
// path.
bool StartProgram(const std::vector<std::string>& args, const std::filesystem::path& working_directory, bool wait) {
  if (args.empty() || args[0].empty()) return false;
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string dir = working_directory.string();

  // The pipe, closed by a successful exec, tells whether the program could be started. Without
  // wait an intermediate child starts the program and ends at once, so no zombie is left.
  int status_pipe[2];
  if (::pipe2(status_pipe, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(status_pipe[0]);
    ::close(status_pipe[1]);
    return false;
  }
  if (child == 0) {
    ::close(status_pipe[0]);
    // Sends errno to the parent. _exit then skips exit handlers and the flushing of stdio buffers
    // copied from the parent.
    const auto fail = [&] {
      const int error = errno;
      [[maybe_unused]] ssize_t w = ::write(status_pipe[1], &error, sizeof error);
      ::_exit(127);
    };
    if (!wait) {
      const pid_t grandchild = ::fork();
      if (grandchild < 0) fail();
      if (grandchild != 0) ::_exit(0);
      ::setsid();
    }
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) fail();
    ::execvp(argv[0], argv.data());
    fail();
  }
  ::close(status_pipe[1]);
  int error = 0;
  ssize_t got;
  // The parent's own write end had to be closed first, or this read would never see the end of the
  // pipe. Without wait the grandchild still holds a write end, so the read lasts until its exec or
  // failure.
  while ((got = ::read(status_pipe[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(status_pipe[0]);
  int status = 0;
  // With wait this lasts until the program ends; otherwise child is the intermediate process.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return got == 0;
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
