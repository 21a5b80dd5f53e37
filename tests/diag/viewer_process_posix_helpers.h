// Helpers of the tests that run real processes in a socket folder: the viewer program as a
// process (with what it costs in CPU time and memory), client processes, and raw peers that
// speak frames as a misbehaving program would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace viewer_process {

// The built viewer program.
std::filesystem::path ViewerProgram();

// Waits for the process and gives its exit status (128 + signal when a signal ended it).
int WaitExit(pid_t pid);

// Polls the condition every 10 ms for up to 10 s.
bool WaitUntil(const std::function<bool()>& condition);

struct ViewerOptions {
  std::vector<std::string> args;
  bool commands = false;                 // standard input is a pipe (Command), else /dev/null
  std::filesystem::path output_file;     // standard output goes there; empty: a pipe (output)
  std::optional<long> descriptor_limit;  // the most descriptors the viewer may hold
};

// verbaluce-dbgview run with XDG_RUNTIME_DIR set to a folder of the test; standard error goes to
// a file. Ended at the latest with the object.
class ViewerProcess {
 public:
  ViewerProcess() = default;
  ViewerProcess(const std::filesystem::path& runtime, const std::filesystem::path& errors,
                const ViewerOptions& options = {});
  // One that is already running (started by a client).
  explicit ViewerProcess(pid_t pid) : pid_(pid) {}
  ViewerProcess(ViewerProcess&& other) noexcept;
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;
  ~ViewerProcess();

  pid_t pid() const { return pid_; }
  // Its standard output when piped, else -1.
  int output() const { return output_; }
  // Writes a command line to its standard input.
  bool Command(const std::string& line);
  // Asks the viewer to end; its exit status.
  int Stop();
  void Suspend();  // SIGSTOP
  void Resume();   // SIGCONT

  // CPU time it has used so far, user and system.
  std::chrono::milliseconds CpuTime() const;
  // The most memory it has held resident so far, in bytes.
  std::size_t PeakResident() const;

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  int input_ = -1;
};

// True once the folder holds a viewer's socket.
bool ViewerListens(const std::filesystem::path& runtime);

// Runs body in a forked client process with fresh log objects in the runtime folder; its exit
// status is the body's result.
pid_t StartClient(const std::filesystem::path& runtime, const std::function<int()>& body);

// Reads lines from fd until there are count of them or 10 s passed.
std::vector<std::string> ReadLines(int fd, std::size_t count);
// The lines of a file once it holds count of them (at most 10 s later), or what it holds then.
std::vector<std::string> FileLines(const std::filesystem::path& file, std::size_t count);
// The viewer's lines without their time, which must have the form "YYYY-MM-DD HH:MM:SS.mmm ".
std::vector<std::string> WithoutTime(const std::vector<std::string>& lines);

// One frame of the socket transport: header and payload.
std::vector<std::uint8_t> FrameBytes(std::uint32_t type, std::uint64_t wparam, std::uint64_t lparam,
                                     std::span<const std::uint8_t> payload = {});
// A frame header that announces a payload of the length (which does not follow).
std::vector<std::uint8_t> FrameHeader(std::uint32_t type, std::uint32_t payload_length);

// A connection to a socket of the folder that writes raw bytes without ever waiting and reads
// only when asked: a peer that does not read, floods or lies about its frames.
class RawPeer {
 public:
  explicit RawPeer(const std::filesystem::path& socket);
  RawPeer(RawPeer&& other) noexcept;
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;
  ~RawPeer();

  bool connected() const { return fd_ >= 0; }
  // Writes what the socket takes of the bytes now; the number written. Once the other end has
  // dropped the connection, nothing is written and dropped() is true.
  std::size_t WriteSome(std::span<const std::uint8_t> bytes);
  // Writes the bytes again and again until `total` bytes went out or the socket takes no more.
  std::size_t WriteRepeated(std::span<const std::uint8_t> bytes, std::size_t total);
  // True once the other end has closed the connection; reads nothing.
  bool dropped();

 private:
  int fd_ = -1;
  bool dropped_ = false;
};

}  // namespace viewer_process
