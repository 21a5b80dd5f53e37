// The pieces both ends of the local debug transport share: the per-user folder, the frames on a
// connection and the sockets in the folder.
//
// A viewer listens on "v-PID-N" in the folder and a client on "c-PID-N". Every connection is a
// stream of frames, each a 24-byte header (little-endian) and a payload:
//
//   offset  size  content
//        0     4  frame type (below)
//        4     4  payload length
//        8     8  wParam
//       16     8  lParam
//
//   1  "NxDbgViewer"  client to viewer, no payload; answered by a reply
//   2  "NxDbgClient"  viewer to client, no payload; not answered
//   3  copy data      client to viewer, lParam dwData (0), payload the block; answered by a reply
//   4  reply          viewer to client: the message before it has been processed; wParam result
//
// Notices (type 2) that a viewer sends while processing a client's message come before the reply.
// Only copy data carries a payload, of at most one block (kNxMaxBlockSize): each end refuses a
// longer frame as soon as its header arrives, so a peer cannot make it buffer more.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diag/debug_wire.h"

namespace debug_socket {

using Clock = std::chrono::steady_clock;

enum FrameType : std::uint32_t { kViewerMessage = 1, kClientMessage = 2, kCopyData = 3, kReply = 4 };

inline constexpr std::size_t kHeaderSize = 24;
// The longest payload of any frame: one copy-data block.
inline constexpr std::size_t kMaxPayload = kNxMaxBlockSize;

struct Frame {
  std::uint32_t type = 0;
  std::uint64_t wparam = 0;
  std::uint64_t lparam = 0;
  std::vector<std::uint8_t> payload;
};

// One connected stream socket (owned, non-blocking) with its read buffer and its queue of frames
// that the socket has not taken yet.
class FrameConnection {
 public:
  // A frame whose payload is longer than max_payload breaks the stream. At most read_ahead bytes
  // (and never less than one frame of the longest payload) are read ahead of the frames popped.
  FrameConnection(int fd, std::size_t max_payload, std::size_t read_ahead = 0);
  ~FrameConnection();
  FrameConnection(const FrameConnection&) = delete;
  FrameConnection& operator=(const FrameConnection&) = delete;

  int fd() const { return fd_; }
  // The peer closed its end or the stream is broken; frames already read can still be popped.
  bool closed() const { return closed_; }

  // Writes a whole frame before the deadline, waiting while the socket takes no more. False on
  // error or timeout: the stream may then hold part of a frame, so the caller must give the
  // connection up.
  bool Write(std::uint32_t type, std::uint64_t wparam, std::uint64_t lparam,
             std::span<const std::uint8_t> payload, Clock::time_point deadline);
  // Queues a frame and writes what the socket takes now, never waiting. False when the stream is
  // broken or more than max_queued bytes would wait: the peer does not read.
  bool Queue(std::uint32_t type, std::uint64_t wparam, std::uint64_t lparam, std::size_t max_queued);
  // Writes what the socket takes of the queue now; false when the stream is broken.
  bool Flush();
  // Bytes queued that the socket has not taken.
  std::size_t Queued() const { return out_.size() - sent_; }

  // Reads whatever has arrived, up to the read-ahead limit, without waiting.
  void ReadAvailable();
  // True when a complete frame has been read and not popped.
  bool HasFrame() const;
  // The next complete frame already read.
  std::optional<Frame> Pop();
  // Waits until a frame can be popped; false when the connection closed first or the deadline
  // passed.
  bool WaitFrame(Clock::time_point deadline);

 private:
  // Ends the stream at the first frame that claims more than max_payload_.
  void RefuseOversizedFrame();

  const int fd_;
  const std::size_t max_payload_;
  const std::size_t read_ahead_;
  bool closed_ = false;
  std::vector<std::uint8_t> in_;
  std::size_t consumed_ = 0;
  std::vector<std::uint8_t> out_;
  std::size_t sent_ = 0;
};

// A descriptor held in reserve. When accept fails because the process has no descriptor left,
// the connection that waits would keep the listening socket readable, and an event loop would
// spin on it: the spare is given up for a moment to take that connection and close it.
class SpareDescriptor {
 public:
  SpareDescriptor();
  ~SpareDescriptor();
  SpareDescriptor(const SpareDescriptor&) = delete;
  SpareDescriptor& operator=(const SpareDescriptor&) = delete;

  // Takes one waiting connection of the listening socket and closes it; false when none waits.
  bool RefuseOne(int listen_fd);

 private:
  int fd_;
};

// The folder with mode 0700 owned by this user, created if missing. Empty when it cannot be made
// or is refused: a link, not a folder, or owned by another user.
std::filesystem::path PreparePrivateFolder(const std::filesystem::path& folder);

// The folders of one end of the transport, for the folder where this user's clients and viewers
// meet. The end listens there (made private with PreparePrivateFolder); when it is refused, in a
// fresh folder of this process beside it, named as it with "-XXXXXX" appended and removed when
// the process ends. Every end looks for the others in the meeting folder and in each such folder
// of this user beside it, so that a folder that someone else made or put a link in the place of
// parts no client from its viewer.
class SocketFolders {
 public:
  // An empty path: an end that listens nowhere and finds nobody.
  explicit SocketFolders(std::filesystem::path meeting);

  // Where this end listens; empty when no folder could be had.
  const std::filesystem::path& Own() const { return own_; }
  // The sockets whose names begin with prefix ("v-" or "c-") in every folder where ends listen.
  std::vector<std::filesystem::path> Sockets(std::string_view prefix) const;

 private:
  std::filesystem::path meeting_;
  std::filesystem::path own_;
};

// Sockets in the folder whose names begin with prefix ("v-" or "c-").
std::vector<std::filesystem::path> SocketsIn(const std::filesystem::path& folder, std::string_view prefix);

// A listening socket named prefix + "PID-N" in the folder (bound under a temporary name and
// renamed, so that a name that refuses connections belongs to no one); -1 on failure.
int ListenIn(const std::filesystem::path& folder, std::string_view prefix, std::filesystem::path& path);

// Connects to a socket of the folder without waiting; -1 on failure. A socket nobody listens on
// any more is removed.
int ConnectTo(const std::filesystem::path& path);

enum class AcceptResult { kAccepted, kNone, kNoDescriptor };
// Accepts one pending connection of this user (non-blocking) into fd.
AcceptResult AcceptFrom(int listen_fd, int& fd);

// True when the process at the other end runs as this user.
bool PeerIsThisUser(int fd);
// The process at the other end of the connection.
std::optional<long> PeerProcess(int fd);

// How many descriptors the process may hold at most.
std::size_t DescriptorLimit();

// A window handle for this process: nonzero, distinct for each call.
std::uint64_t NewWindowHandle();

int RemainingMilliseconds(Clock::time_point deadline);

}  // namespace debug_socket
