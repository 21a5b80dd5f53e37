// verbaluce-dbgview and client processes in a private runtime folder: a viewer that runs before
// the client, one that starts while the client runs, and one that the client starts itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>

#include "diag/DebugLog.h"
#include "diag/diag_helpers.h"
#include "diag/local_socket_posix.h"
#include "fixtures/file_io.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kViewerProgram = fs::path(VERBALUCE_TEST_BINARY_DIR) / "tools" / "verbaluce-dbgview";

int WaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A viewer process of this test; ended at the latest with the test.
struct Process {
  Process() = default;
  Process(pid_t p, int out, int in = -1) : pid(p), output(out), input(in) {}
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  Process(Process&& other) noexcept
      : pid(std::exchange(other.pid, -1)),
        output(std::exchange(other.output, -1)),
        input(std::exchange(other.input, -1)) {}
  ~Process() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      WaitExit(pid);
    }
    if (output >= 0) close(output);
    if (input >= 0) close(input);
  }
  // Writes a command line to its standard input.
  bool Command(const std::string& line) {
    const std::string text = line + "\n";
    return write(input, text.data(), text.size()) == ssize_t(text.size());
  }
  // Asks the viewer to end; its exit status.
  int Stop() {
    kill(pid, SIGTERM);
    return WaitExit(std::exchange(pid, -1));
  }

  pid_t pid = -1;
  int output = -1;  // its standard output, when piped
  int input = -1;   // its standard input, when piped
};

// Starts the viewer with XDG_RUNTIME_DIR set to runtime; standard error goes to errors. With
// commands, its standard input is a pipe (Process::Command), else /dev/null.
Process StartViewer(const fs::path& runtime, const fs::path& errors, std::vector<std::string> args = {},
                    bool commands = false) {
  int out[2];
  int in[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0) return Process();
  if (commands && pipe2(in, O_CLOEXEC) != 0) return Process();
  std::vector<char*> argv = {const_cast<char*>(kViewerProgram.c_str())};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    dup2(out[1], STDOUT_FILENO);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, STDERR_FILENO);
    dup2(commands ? in[0] : open("/dev/null", O_RDONLY), STDIN_FILENO);
    execv(kViewerProgram.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  if (commands) close(in[0]);
  return Process(pid, out[0], in[1]);
}

// Runs body in a forked client process with fresh log objects in the runtime folder; its exit
// status is the body's result.
pid_t StartClient(const fs::path& runtime, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The parent's log objects stay untouched: their socket belongs to the parent.
    DebugChannel = nullptr;
    DefaultDebugger = nullptr;
    CreateDebugLog();
    const int status = body();
    DestroyDebugLog();
    _exit(status);
  }
  return pid;
}

bool WaitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

bool ViewerListens(const fs::path& runtime) {
  return !debug_socket::SocketsIn(runtime / "verbaluce-dbg", "v-").empty();
}

// Reads lines from fd until there are count of them or 10 s passed.
std::vector<std::string> ReadLines(int fd, std::size_t count) {
  std::vector<std::string> lines;
  std::string partial;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (lines.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, debug_socket::RemainingMilliseconds(deadline)) <= 0) break;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    partial.append(buffer, std::size_t(got));
    for (std::size_t at; (at = partial.find('\n')) != std::string::npos; partial.erase(0, at + 1))
      lines.push_back(partial.substr(0, at));
  }
  return lines;
}

// The lines without their time, which must have the form "YYYY-MM-DD HH:MM:SS.mmm ".
std::vector<std::string> WithoutTime(const std::vector<std::string>& lines) {
  static const std::regex time(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
  std::vector<std::string> rest;
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::regex_search(line, time)) << line;
    rest.push_back(line.size() > 24 ? line.substr(24) : line);
  }
  return rest;
}

// "" while the file is not there yet.
std::string ReadFile(const fs::path& path) { return test_fixtures::ReadFileOrEmpty(path); }

std::string ThisProgram() { return fs::read_symlink("/proc/self/exe").string(); }

TEST(Dbgview, ShowsAClientThatStartsWhileItRuns) {
  TempFolder temp;
  Process viewer = StartViewer(temp.path(), temp.path() / "viewer.err");
  ASSERT_TRUE(WaitUntil([&] { return ViewerListens(temp.path()); })) << ReadFile(temp.path() / "viewer.err");

  const pid_t client = StartClient(temp.path(), [] {
    DefaultDebugger->EnterMethod("Verification");
    DefaultDebugger->LogMessage("Caff\xE8 e t\xE8");
    DefaultDebugger->LogMessageData("Digest", "0123abc");
    DefaultDebugger->LogError("Line one\nline two");
    DefaultDebugger->LeaveMethod("Verification");
    return 0;
  });
  EXPECT_EQ(WaitExit(client), 0);

  const auto lines = WithoutTime(ReadLines(viewer.output, 7));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "#1 program - " + ThisProgram(),
                       "#1 debuggers - General=All nonspecific messages",
                       "#1 enter General Verification",
                       "#1 message General Caff\u00E8 e t\u00E8",
                       "#1 message General Digest | 0123abc",
                       "#1 error General Line one\\nline two",
                       "#1 leave General Verification",
                   }));
  EXPECT_EQ(viewer.Stop(), 0);
  // The client's end left the viewer properly.
  EXPECT_NE(ReadFile(temp.path() / "viewer.err").find("#1 client left"), std::string::npos);
}

TEST(Dbgview, WithNoEnableShowsOnlyWhatItIsToldToEnableByIndex) {
  TempFolder temp;
  const fs::path errors = temp.path() / "viewer.err";
  Process viewer = StartViewer(temp.path(), errors, {"--no-enable"}, true);
  ASSERT_TRUE(WaitUntil([&] { return ViewerListens(temp.path()); })) << ReadFile(errors);

  const pid_t client = StartClient(temp.path(), [] {
    // The client's event loop, until the debugger's flag is as wanted.
    auto wait_until_enabled = [](bool enabled) {
      for (int i = 0; i < 200 && DefaultDebugger->Enabled() != enabled; ++i)
        DebugChannel->Transport()->ProcessNotices(50ms);
      return DefaultDebugger->Enabled() == enabled;
    };
    DefaultDebugger->LogMessage("connects, not enabled");
    if (DefaultDebugger->Enabled()) return 1;
    if (!wait_until_enabled(true)) return 2;
    DefaultDebugger->LogMessage("enabled by index");
    if (!wait_until_enabled(false)) return 3;
    DefaultDebugger->LogMessage("disabled again");
    return 0;
  });

  EXPECT_EQ(WithoutTime(ReadLines(viewer.output, 2)),
            (std::vector<std::string>{"#1 program - " + ThisProgram(),
                                      "#1 debuggers - General=All nonspecific messages"}));
  ASSERT_TRUE(viewer.Command("enable 1 0"));
  EXPECT_EQ(WithoutTime(ReadLines(viewer.output, 1)),
            std::vector<std::string>{"#1 message General enabled by index"});
  ASSERT_TRUE(viewer.Command("disable 0"));
  EXPECT_EQ(WaitExit(client), 0);
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(errors).find("#1 client left") != std::string::npos; }));
  EXPECT_EQ(viewer.Stop(), 0);
  EXPECT_EQ(ReadLines(viewer.output, 1), std::vector<std::string>{});  // nothing after the disable
}

TEST(Dbgview, AttachesToAClientThatWasAlreadyRunning) {
  TempFolder temp;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t client = StartClient(temp.path(), [&] {
    close(ready[0]);
    DefaultDebugger->LogMessage("before any viewer");  // the one attempt: nobody answers
    if (write(ready[1], "r", 1) != 1) return 2;
    // The client's event loop.
    for (int i = 0; i < 200 && !DefaultDebugger->Enabled(); ++i)
      DebugChannel->Transport()->ProcessNotices(50ms);
    DefaultDebugger->LogMessage("after the viewer came");
    return DefaultDebugger->Enabled() ? 0 : 1;
  });
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);

  Process viewer = StartViewer(temp.path(), temp.path() / "viewer.err");
  EXPECT_EQ(WaitExit(client), 0);
  // A client found running announced no debugger names: the index stands in for the name.
  EXPECT_EQ(WithoutTime(ReadLines(viewer.output, 1)),
            std::vector<std::string>{"#1 message #0 after the viewer came"});
  EXPECT_EQ(viewer.Stop(), 0);
  EXPECT_NE(ReadFile(temp.path() / "viewer.err").find("#1 attached to a running client"), std::string::npos);
}

TEST(Dbgview, IsStartedByAClientThatIsSetActive) {
  TempFolder temp;
  const fs::path config = temp.path() / "config";
  fs::create_directories(config / "verbaluce");
  const fs::path script = temp.path() / "start-viewer.sh";
  std::ofstream(script) << "#!/bin/sh\n"
                        << "printf '%s\\n' \"$@\" > '" << (temp.path() / "viewer.args").string() << "'\n"
                        << "echo $$ > '" << (temp.path() / "viewer.pid").string() << "'\n"
                        << "exec '" << kViewerProgram.string() << "' \"$@\" > '"
                        << (temp.path() / "viewer.out").string() << "' 2> '"
                        << (temp.path() / "viewer.err").string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  std::ofstream(config / "verbaluce" / "debug-viewer") << "Viewer=" << script.string() << "\n";

  // The started viewer leaves the client's process tree; this process reaps it.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  struct EndReaping {
    ~EndReaping() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  } end_reaping;
  const pid_t client = StartClient(temp.path(), [&] {
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    DebugChannel->SetActive(true);
    if (!DebugChannel->IsConnected()) return 1;
    DefaultDebugger->LogMessage("started by the client");
    return 0;
  });
  EXPECT_EQ(WaitExit(client), 0);

  const fs::path out = temp.path() / "viewer.out";
  std::string pid_text;
  ASSERT_TRUE(WaitUntil([&] {
    pid_text = ReadFile(temp.path() / "viewer.pid");
    return !pid_text.empty() && pid_text.back() == '\n';
  }));
  Process viewer(std::stoi(pid_text), -1);
  EXPECT_TRUE(WaitUntil([&] {
    const std::string text = ReadFile(out);
    return std::count(text.begin(), text.end(), '\n') >= 3;
  }));
  EXPECT_EQ(viewer.Stop(), 0);

  std::vector<std::string> lines;
  std::istringstream text(ReadFile(out));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // The viewer first attaches to the client it finds running (#1); the client's broadcast once
  // the viewer is up replaces that connection (#2).
  EXPECT_EQ(WithoutTime(lines), (std::vector<std::string>{
                                    "#2 program - " + ThisProgram(),
                                    "#2 debuggers - General=All nonspecific messages",
                                    "#2 message General started by the client",
                                }));
  EXPECT_EQ(ReadFile(temp.path() / "viewer.args"), "--taskbar\n");
}

}  // namespace
