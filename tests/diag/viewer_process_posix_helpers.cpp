/*
 * Starts viewer and client processes with fork, controls them with signals and pipes, and measures
 * them through /proc. A ViewerProcess owns its child and its pipe ends, and its destructor kills
 * and reaps a child that Stop hasn't ended. The reading helpers poll up to a deadline, so a silent
 * process makes a test fail and not hang. RawPeer sends bytes built by FrameHeader and FrameBytes,
 * or parts of them, without blocking on a full socket.
 */
#include "diag/viewer_process_posix_helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>

#include "diag/DebugLog.h"
#include "diag/local_socket_posix.h"
#include "fixtures/file_io.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace viewer_process {

namespace {

const fs::path kViewerProgram = fs::path(VERBALUCE_TEST_BINARY_DIR) / "tools" / "verbaluce-dbgview";

// The fields of /proc/PID/stat after the command name.
std::vector<std::string> StatFields(pid_t pid) {
  const std::string stat = test_fixtures::ReadFileOrEmpty("/proc/" + std::to_string(pid) + "/stat");
  std::vector<std::string> fields;
  // The command name may itself contain spaces and parentheses, so the search is for the last one.
  // "7 (a) b) S 1" gives the fields "S" and "1", as end + 2 skips the parenthesis and the space.
  const std::size_t end = stat.rfind(')');
  if (end == std::string::npos) return fields;
  std::istringstream rest(stat.substr(end + 2));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

}  // namespace

fs::path ViewerProgram() { return kViewerProgram; }

int WaitExit(pid_t pid) {
  int status = 0;
  // A signal handled in the test interrupts waitpid without the child having ended, so the wait is
  // repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool WaitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

ViewerProcess::ViewerProcess(const fs::path& runtime, const fs::path& errors, const ViewerOptions& options) {
  int out[2] = {-1, -1};
  int in[2] = {-1, -1};
  // O_CLOEXEC keeps the pipe ends out of other programs the test executes. The copies that dup2
  // makes below don't carry the flag, so the viewer keeps its standard streams.
  if (options.output_file.empty() && pipe2(out, O_CLOEXEC) != 0) return;
  if (options.commands && pipe2(in, O_CLOEXEC) != 0) return;
  std::vector<std::string> args = options.args;
  // The pointers refer to the strings in args and kViewerProgram, so args must not change from
  // here to execv. The array is built before the fork, and the child only uses it.
  std::vector<char*> argv = {const_cast<char*>(kViewerProgram.c_str())};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const int output = options.output_file.empty()
                           ? out[1]
                           : open(options.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(output, STDOUT_FILENO);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, STDERR_FILENO);
    dup2(options.commands ? in[0] : open("/dev/null", O_RDONLY), STDIN_FILENO);
    // The test's own descriptors stay behind.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    if (options.descriptor_limit) {
      // Set after the opens and dup2 calls above, so that they aren't held to a small limit; it
      // stays in force across execv.
      const rlimit limit{rlim_t(*options.descriptor_limit), rlim_t(*options.descriptor_limit)};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    execv(kViewerProgram.c_str(), argv.data());
    // Reached only when execv fails. _exit leaves out the exit handlers and stream buffers copied
    // from the test process.
    _exit(127);
  }
  pid_ = pid;
  // The parent gives up its write end, as otherwise reading output_ would never come to an end of
  // file after the viewer exits.
  if (out[1] >= 0) close(out[1]);
  output_ = out[0];
  if (options.commands) {
    close(in[0]);
    input_ = in[1];
  }
}

// The source is left with -1 everywhere, so its destructor neither kills the process nor closes
// the descriptors.
ViewerProcess::ViewerProcess(ViewerProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      output_(std::exchange(other.output_, -1)),
      input_(std::exchange(other.input_, -1)) {}

ViewerProcess::~ViewerProcess() {
  // An empty, moved-from or stopped object holds -1, and kill would take that as every process it
  // may signal. SIGKILL also ends a suspended viewer, and the wait leaves no zombie.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    WaitExit(pid_);
  }
  if (output_ >= 0) close(output_);
  if (input_ >= 0) close(input_);
}

bool ViewerProcess::Command(const std::string& line) {
  const std::string text = line + "\n";
  return write(input_, text.data(), text.size()) == ssize_t(text.size());
}

int ViewerProcess::Stop() {
  // A suspended process would keep SIGTERM pending, so it is continued first.
  kill(pid_, SIGCONT);
  kill(pid_, SIGTERM);
  // pid_ becomes -1 because the process is reaped here, and the destructor must not signal a
  // number the system may reuse.
  return WaitExit(std::exchange(pid_, -1));
}

void ViewerProcess::Suspend() {
  // kill returns before the stop has necessarily taken effect, so the state is polled.
  kill(pid_, SIGSTOP);
  // Stopped once /proc says so: the state is the first field after the name.
  WaitUntil([&] {
    const auto fields = StatFields(pid_);
    return !fields.empty() && fields[0] == "T";
  });
}

void ViewerProcess::Resume() { kill(pid_, SIGCONT); }

std::chrono::milliseconds ViewerProcess::CpuTime() const {
  // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
  const auto fields = StatFields(pid_);
  if (fields.size() < 13) return std::chrono::milliseconds(-1);
  // With 100 ticks per second, 150 user and 50 system ticks give 200 * 1000 / 100 = 2000 ms. A
  // process without a readable stat line gives -1 above.
  const long ticks = std::stol(fields[11]) + std::stol(fields[12]);
  return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

std::size_t ViewerProcess::PeakResident() const {
  std::istringstream status(test_fixtures::ReadFileOrEmpty("/proc/" + std::to_string(pid_) + "/status"));
  // The line gives kilobytes: for "VmHWM: 2048 kB", stoul skips the blanks, stops after 2048, and
  // the result is 2097152. Without such a line it is 0.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

bool ViewerListens(const fs::path& runtime) {
  return !debug_socket::SocketsIn(runtime / "verbaluce-dbg", "v-").empty();
}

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
    // _exit keeps the child from running the test program's exit handlers and static destructors,
    // which is why the log is destroyed explicitly before. The parent sees only the low 8 bits of
    // the status.
    _exit(status);
  }
  return pid;
}

std::vector<std::string> ReadLines(int fd, std::size_t count) {
  std::vector<std::string> lines;
  std::string partial;
  // One deadline covers the whole call; each poll gets only the time that is left.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (lines.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, debug_socket::RemainingMilliseconds(deadline)) <= 0) break;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    partial.append(buffer, std::size_t(got));
    // A read may end within a line, so the rest stays in partial for the next one: "a\nb\nc" adds
    // "a" and "b" and keeps "c". All complete lines of a read are added, so the result can exceed
    // count, while an unfinished line is dropped at the end.
    for (std::size_t at; (at = partial.find('\n')) != std::string::npos; partial.erase(0, at + 1))
      lines.push_back(partial.substr(0, at));
  }
  return lines;
}

std::vector<std::string> FileLines(const fs::path& file, std::size_t count) {
  std::vector<std::string> lines;
  WaitUntil([&] {
    // Each round reads the whole file again, so the earlier lines go first. After a timeout the
    // last reading remains as the result. A last line without a newline counts too.
    lines.clear();
    std::istringstream text(test_fixtures::ReadFileOrEmpty(file));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines.size() >= count;
  });
  return lines;
}

std::vector<std::string> WithoutTime(const std::vector<std::string>& lines) {
  static const std::regex time(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
  std::vector<std::string> rest;
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::regex_search(line, time)) << line;
    // The time takes 24 characters with its trailing space: 10 for the date, a space, 12 for the
    // time and a space.
    rest.push_back(line.size() > 24 ? line.substr(24) : line);
  }
  return rest;
}

std::vector<std::uint8_t> FrameHeader(std::uint32_t type, std::uint32_t payload_length) {
  std::vector<std::uint8_t> header(debug_socket::kHeaderSize, 0);
  for (int i = 0; i < 4; ++i) {
    // Numbers go out lowest byte first: a length of 0x0102 becomes 02 01 00 00 in bytes 4 to 7.
    header[i] = std::uint8_t(type >> (8 * i));
    header[4 + i] = std::uint8_t(payload_length >> (8 * i));
  }
  return header;
}

std::vector<std::uint8_t> FrameBytes(std::uint32_t type, std::uint64_t wparam, std::uint64_t lparam,
                                     std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> frame = FrameHeader(type, std::uint32_t(payload.size()));
  for (int i = 0; i < 8; ++i) {
    // wparam fills bytes 8 to 15 and lparam bytes 16 to 23, behind the type and length.
    frame[8 + i] = std::uint8_t(wparam >> (8 * i));
    frame[16 + i] = std::uint8_t(lparam >> (8 * i));
  }
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

RawPeer::RawPeer(const fs::path& socket) : fd_(debug_socket::ConnectTo(socket)) {}

RawPeer::RawPeer(RawPeer&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), dropped_(std::exchange(other.dropped_, false)) {}

RawPeer::~RawPeer() {
  if (fd_ >= 0) close(fd_);
}

std::size_t RawPeer::WriteSome(std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (!dropped_ && fd_ >= 0 && written < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error where SIGPIPE would end the
    // test; MSG_DONTWAIT returns at once when the buffer is full.
    const ssize_t n = send(fd_, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      written += std::size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A full buffer only ends this call, and a later one may write more. Other errors mark the
      // connection as dropped for good.
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) dropped_ = true;
      break;
    }
  }
  return written;
}

std::size_t RawPeer::WriteRepeated(std::span<const std::uint8_t> bytes, std::size_t total) {
  std::size_t written = 0;
  std::size_t at = 0;  // within the current copy of the bytes
  while (written < total) {
    // A partial write resumes within the copy, so the stream stays whole. With 10 bytes and a
    // total of 25, a first write of 4 is followed by the other 6, and the third copy is cut after
    // 5. Empty bytes write nothing and leave the loop before the modulo.
    const std::size_t n = WriteSome(bytes.subspan(at, std::min(bytes.size() - at, total - written)));
    if (n == 0) break;
    written += n;
    at = (at + n) % bytes.size();
  }
  return written;
}

bool RawPeer::dropped() {
  if (!dropped_ && fd_ >= 0) {
    // Without reading: a peer that does not read must not start to.
    pollfd p{fd_, POLLRDHUP, 0};
    // The zero timeout makes this a mere look. POLLHUP and POLLERR are reported without being
    // requested, while POLLRDHUP has to be.
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) dropped_ = true;
  }
  return dropped_;
}

}  // namespace viewer_process
