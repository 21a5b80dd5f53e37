/*
 * Carries framed messages between the debug log's clients and viewers over Unix stream sockets
 * that stay within one user's private folders. An end gets a listening socket from ListenIn or a
 * connected one from AcceptFrom or ConnectTo, and wraps the connected one in a FrameConnection.
 * Received bytes collect in in_ until Pop takes whole frames from the front. Outgoing frames go
 * either straight out with a deadline (Write) or through out_ without waiting (Queue, Flush). A
 * stream that breaks sets closed_, which is never reset, while complete frames already read can
 * still be popped.
 */
#include "diag/local_socket_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/byte_order.h"
#include "base/private_folder.h"
#include "base/private_folder_posix.h"
#include "base/process.h"

namespace fs = std::filesystem;

namespace debug_socket {

namespace {

// Shared by ListenIn and NewWindowHandle, so numbers in socket names and in handles may have gaps
// but do not repeat until 32 bits wrap.
std::atomic<std::uint32_t> sequence{0};

using byte_order::GetU32;
using byte_order::GetU64;
using byte_order::PutU32;
using byte_order::PutU64;

// A path that fills sun_path exactly is refused too, because the terminator copied with it needs
// the last byte.
bool FillAddress(const fs::path& path, sockaddr_un& address) {
  const std::string& native = path.native();
  if (native.size() >= sizeof(address.sun_path)) return false;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, native.c_str(), native.size() + 1);
  return true;
}

// True also when poll reports an error or hang-up; the caller's next socket call then finds out
// which. After a signal the remaining time is computed again, so interruptions do not extend the
// deadline.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, RemainingMilliseconds(deadline));
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

// Writes the two pieces as one stream write where the socket takes them at once.
bool WriteAll(int fd, std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
              Clock::time_point deadline) {
  // iovec has no const form; sendmsg only reads through these pointers.
  iovec pieces[2] = {{const_cast<std::uint8_t*>(first.data()), first.size()},
                     {const_cast<std::uint8_t*>(second.data()), second.size()}};
  int index = 0;
  while (index < 2) {
    if (pieces[index].iov_len == 0) {
      ++index;
      continue;
    }
    msghdr message{};
    message.msg_iov = pieces + index;
    message.msg_iovlen = std::size_t(2 - index);
    const ssize_t written = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    if (written < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT, deadline)) continue;
      return false;
    }
    std::size_t left = std::size_t(written);
    // A short write may end inside either piece. With a 24-byte header, a 100-byte payload and 60
    // bytes written, the header is used up, 36 are left, and the payload resumes at byte 36 with
    // 64 to go.
    while (index < 2 && left >= pieces[index].iov_len) {
      left -= pieces[index].iov_len;
      pieces[index].iov_len = 0;
      ++index;
    }
    if (index < 2) {
      pieces[index].iov_base = static_cast<std::uint8_t*>(pieces[index].iov_base) + left;
      pieces[index].iov_len -= left;
    }
  }
  return true;
}

}  // namespace

// Rounds up, so 0.3 ms left gives 1 and poll does not return before the deadline. A passed
// deadline gives 0, which makes poll check once without waiting; the upper bound keeps the value
// within an int.
int RemainingMilliseconds(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : left > 1'000'000'000 ? 1'000'000'000 : int(left);
}

// The read-ahead is raised to one frame of the longest payload; with less, such a frame could
// never become complete and WaitFrame would not see it.
FrameConnection::FrameConnection(int fd, std::size_t max_payload, std::size_t read_ahead)
    : fd_(fd), max_payload_(max_payload), read_ahead_(std::max(read_ahead, kHeaderSize + max_payload)) {}

FrameConnection::~FrameConnection() {
  if (fd_ >= 0) ::close(fd_);
}

// Bypasses out_, so nothing queued may be waiting, or this frame could land inside a partly sent
// one. An oversized payload is refused before any byte goes out and leaves the connection usable;
// a failed write closes it.
bool FrameConnection::Write(std::uint32_t type, std::uint64_t wparam, std::uint64_t lparam,
                            std::span<const std::uint8_t> payload, Clock::time_point deadline) {
  if (closed_ || payload.size() > kMaxPayload) return false;
  std::uint8_t header[kHeaderSize];
  PutU32(header, type);
  PutU32(header + 4, static_cast<std::uint32_t>(payload.size()));
  PutU64(header + 8, wparam);
  PutU64(header + 16, lparam);
  if (!WriteAll(fd_, header, payload, deadline)) {
    closed_ = true;
    return false;
  }
  return true;
}

bool FrameConnection::Queue(std::uint32_t type, std::uint64_t wparam, std::uint64_t lparam,
                            std::size_t max_queued) {
  if (closed_) return false;
  // The new header counts towards the limit: with max_queued 48, 24 waiting bytes still admit a
  // frame, 25 end the connection.
  if (Queued() + kHeaderSize > max_queued) {
    closed_ = true;
    return false;
  }
  if (sent_ == out_.size()) {
    out_.clear();
    sent_ = 0;
  }
  const std::size_t at = out_.size();
  out_.resize(at + kHeaderSize);
  PutU32(out_.data() + at, type);
  PutU32(out_.data() + at + 4, 0);
  PutU64(out_.data() + at + 8, wparam);
  PutU64(out_.data() + at + 16, lparam);
  return Flush();
}

// A full socket is no failure: the rest stays in out_ from sent_ on, and the caller has to call
// again once the socket is writable.
bool FrameConnection::Flush() {
  while (!closed_ && sent_ < out_.size()) {
    const ssize_t written = ::send(fd_, out_.data() + sent_, out_.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written > 0) {
      sent_ += std::size_t(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    closed_ = true;
  }
  if (sent_ == out_.size()) {
    // Nothing waits: give the memory of a burst back.
    out_.clear();
    if (out_.capacity() > 4096) out_.shrink_to_fit();
    sent_ = 0;
  }
  return !closed_;
}

void FrameConnection::ReadAvailable() {
  if (closed_) return;
  // Popped bytes are dropped here in one move instead of in Pop, so taking many small frames does
  // not shift the buffer each time.
  if (consumed_ > 0) {
    in_.erase(in_.begin(), in_.begin() + std::ptrdiff_t(consumed_));
    consumed_ = 0;
  }
  const std::size_t limit = read_ahead_;
  std::uint8_t chunk[16384];
  // Relies on the descriptor being non-blocking. Bytes beyond the limit stay in the socket, which
  // in time holds the sender back. A recv result of 0 means the peer closed its end and sets
  // closed_ like an error.
  while (in_.size() < limit) {
    const ssize_t got = ::recv(fd_, chunk, std::min(sizeof chunk, limit - in_.size()), 0);
    if (got > 0) {
      in_.insert(in_.end(), chunk, chunk + got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    closed_ = true;
    break;
  }
  RefuseOversizedFrame();
}

// Walks from header to header, before Pop can see the new bytes. If a complete 34-byte frame is
// followed by a header claiming too much, in_ is cut to 34 bytes and that first frame can still be
// popped. An incomplete last payload takes the position past the end, which ends the walk.
void FrameConnection::RefuseOversizedFrame() {
  for (std::size_t at = consumed_; at + kHeaderSize <= in_.size();) {
    const std::uint32_t length = GetU32(in_.data() + at + 4);
    if (length > max_payload_) {
      // A broken stream: nothing from here on can be trusted, the frames before stay.
      in_.resize(at);
      closed_ = true;
      return;
    }
    at += kHeaderSize + length;
  }
}

// A frame without payload is complete at exactly 24 bytes.
bool FrameConnection::HasFrame() const {
  const std::size_t available = in_.size() - consumed_;
  if (available < kHeaderSize) return false;
  return available - kHeaderSize >= GetU32(in_.data() + consumed_ + 4);
}

// The payload is copied out, so the frame stays valid when a later read moves the buffer. A
// 100-byte payload advances consumed_ by 124.
std::optional<Frame> FrameConnection::Pop() {
  if (!HasFrame()) return std::nullopt;
  const std::uint8_t* p = in_.data() + consumed_;
  Frame frame;
  frame.type = GetU32(p);
  const std::uint32_t length = GetU32(p + 4);
  frame.wparam = GetU64(p + 8);
  frame.lparam = GetU64(p + 16);
  frame.payload.assign(p + kHeaderSize, p + kHeaderSize + length);
  consumed_ += kHeaderSize + length;
  return frame;
}

// Looks for a frame before looking at closed_, so that a reply that arrived just before the peer
// closed is still delivered.
bool FrameConnection::WaitFrame(Clock::time_point deadline) {
  for (;;) {
    if (HasFrame()) return true;
    if (closed_) return false;
    if (!WaitFor(fd_, POLLIN, deadline)) return false;
    ReadAvailable();
  }
}

SpareDescriptor::SpareDescriptor() : fd_(::open("/dev/null", O_RDONLY | O_CLOEXEC)) {}

SpareDescriptor::~SpareDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

// The order matters: closing the spare frees the descriptor that accept4 needs, and closing the
// accepted connection frees it again for the new spare. If reopening fails, fd_ is -1 and the next
// call tries again.
bool SpareDescriptor::RefuseOne(int listen_fd) {
  if (fd_ >= 0) ::close(fd_);
  const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd >= 0) ::close(fd);
  fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  return fd >= 0;
}

fs::path PreparePrivateFolder(const fs::path& folder) {
  if (folder.empty() || !MakePrivateFolder(folder)) return {};
  return folder;
}

// Own() stays empty only when the meeting path is empty or both the meeting folder and the
// fallback fail.
SocketFolders::SocketFolders(fs::path meeting) : meeting_(std::move(meeting)) {
  if (meeting_.empty()) return;
  own_ = PreparePrivateFolder(meeting_);
  if (own_.empty()) own_ = ProcessPrivateFolder(meeting_.parent_path(), meeting_.filename().string());
}

std::vector<fs::path> SocketFolders::Sockets(std::string_view prefix) const {
  std::vector<fs::path> sockets;
  if (meeting_.empty()) return sockets;
  if (IsPrivateFolder(meeting_)) sockets = SocketsIn(meeting_, prefix);
  // The fresh folders beside it: only folders of this user that no one else may enter, so that
  // none is another's.
  const std::string stem = meeting_.filename().string() + "-";
  std::error_code ec;
  // A folder that cannot be listed ends the search quietly, and what was found so far is returned.
  for (fs::directory_iterator it(meeting_.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The name must be the stem plus exactly six characters: for a meeting folder "dbg",
    // "dbg-a1B2c3" fits and "dbg-old" does not.
    if (name.size() != stem.size() + 6 || name.compare(0, stem.size(), stem) != 0 || !IsPrivateFolder(it->path()))
      continue;
    for (fs::path& socket : SocketsIn(it->path(), prefix)) sockets.push_back(std::move(socket));
  }
  return sockets;
}

std::vector<fs::path> SocketsIn(const fs::path& folder, std::string_view prefix) {
  std::vector<fs::path> sockets;
  if (folder.empty()) return sockets;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    std::error_code status_error;
    // symlink_status does not follow links, so a link to a socket elsewhere is left out, as is an
    // entry that vanished during the listing.
    if (fs::is_socket(it->symlink_status(status_error)) && !status_error) sockets.push_back(it->path());
  }
  return sockets;
}

int ListenIn(const fs::path& folder, std::string_view prefix, fs::path& path) {
  if (folder.empty()) return -1;
  // Process 4321 with sequence 7 and prefix "v-" binds "t-4321-7" and ends up as "v-4321-7".
  const std::string suffix = std::to_string(ProcessId()) + "-" + std::to_string(sequence.fetch_add(1));
  const fs::path temporary = folder / ("t-" + suffix);
  const fs::path final_path = folder / (std::string(prefix) + suffix);
  sockaddr_un address;
  // The final path is checked as well: rename would accept a longer one, but ConnectTo could not
  // put it into an address.
  if (!FillAddress(temporary, address) || final_path.native().size() >= sizeof(address.sun_path))
    return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  ::unlink(temporary.c_str());
  // bind fails on a name that exists, hence the unlink before it. The rename comes last, so a
  // socket found under its final name already listens; ConnectTo depends on this when it removes
  // sockets that refuse.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 64) != 0 || ::rename(temporary.c_str(), final_path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    ::close(fd);
    return -1;
  }
  path = final_path;
  return fd;
}

int ConnectTo(const fs::path& path) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int r;
  // The socket does not block, so a full backlog fails at once with an error other than
  // ECONNREFUSED, and the busy owner's socket stays in place.
  while ((r = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
         errno == EINTR) {
  }
  if (r != 0) {
    // Listening sockets get their final name only once they listen, so a refusal means the
    // socket's owner is gone.
    if (errno == ECONNREFUSED) ::unlink(path.c_str());
    ::close(fd);
    return -1;
  }
  // The folder's permissions are not relied on alone: the process behind the socket must run as
  // this user too.
  if (!PeerIsThisUser(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Connections of other users are closed and passed over until one of this user comes or none
// waits. fd is a usable descriptor only with kAccepted.
AcceptResult AcceptFrom(int listen_fd, int& fd) {
  for (;;) {
    fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      if (PeerIsThisUser(fd)) return AcceptResult::kAccepted;
      ::close(fd);
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    // Here the connection may still be waiting and keep the listening socket readable, so the
    // caller is told apart from kNone and can use SpareDescriptor::RefuseOne.
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
      return AcceptResult::kNoDescriptor;
    return AcceptResult::kNone;
  }
}

// Compares the user ID the kernel recorded for the peer with this process's effective one; a
// failed query counts as another user.
bool PeerIsThisUser(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         credentials.uid == ::geteuid();
}

std::optional<long> PeerProcess(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
  return credentials.pid;
}

// An unlimited or unreadable limit becomes 1,048,576, so callers can calculate with a finite
// number.
std::size_t DescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1u << 20;
  return std::size_t(limit.rlim_cur);
}

// Process ID in the upper half, counter in the lower: process 2 with sequence 0 gives
// 0x0000000200000001. The process ID keeps handles of processes running side by side apart and the
// value nonzero even when the counter wraps.
std::uint64_t NewWindowHandle() {
  return (std::uint64_t(std::uint32_t(::getpid())) << 32) | std::uint32_t(sequence.fetch_add(1) + 1);
}

}  // namespace debug_socket
