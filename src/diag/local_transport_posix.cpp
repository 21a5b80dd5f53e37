#include "diag/local_transport_posix.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/private_folder.h"

namespace fs = std::filesystem;
using namespace debug_socket;

namespace {
// Connections to the client window that have not attached yet; a new one replaces the oldest.
constexpr std::size_t kMaxPending = 16;
// Viewers asked by one broadcast at most.
constexpr std::size_t kMaxBroadcastPeers = 64;
// What a client reads ahead from one connection: notices and replies are 24 bytes each.
constexpr std::size_t kClientReadAhead = 4096;
// Connections taken from the listening socket in one go, so that a flood of connections cannot
// hold the thread.
constexpr int kAcceptsAtOnce = 32;
// Descriptors the viewer keeps for itself (standard streams, its own sockets, the spare).
constexpr std::size_t kViewerOwnDescriptors = 16;
// Frames the viewer takes from one connection in one round: a peer that floods it gets its turn
// like every other, and a client that just came is answered within a round.
constexpr int kFramesPerRound = 64;

void SetInterest(int epoll_fd, int op, int fd, std::uint32_t events) {
  if (epoll_fd < 0) return;
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  ::epoll_ctl(epoll_fd, op, fd, &event);
}

}  // namespace

fs::path DebugTransportFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime == '/' ? fs::path(runtime) / "verbaluce-dbg" : fs::path("/tmp/verbaluce-dbg" + UserTag());
}

std::shared_ptr<DebugTransport> MakePlatformDebugTransport() {
  return std::make_shared<LocalDebugTransport>(DebugTransportFolder());
}

// ---- the client end

struct LocalDebugTransport::Peer {
  // A viewer sends a client nothing with a payload.
  Peer(int fd, TWindowHandle h, std::chrono::milliseconds wait_budget, fs::path viewer_socket = {})
      : connection(fd, 0, kClientReadAhead), handle(h), socket(std::move(viewer_socket)), budget(wait_budget) {}
  FrameConnection connection;
  TWindowHandle handle;  // the viewer window handle the client window procedure is given
  fs::path socket;       // the viewer's socket, when the client connected to it
  TWindowHandle viewer_window = 0;  // the window the viewer announced in its attach
  ViewerWaitBudget budget;
  bool watched = false;
};

LocalDebugTransport::LocalDebugTransport(fs::path folder, std::chrono::milliseconds timeout,
                                         std::chrono::milliseconds broadcast_timeout,
                                         std::chrono::milliseconds wait_budget)
    : folders_(std::move(folder)), timeout_(timeout), broadcast_timeout_(broadcast_timeout), wait_budget_(wait_budget) {
  epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
}

LocalDebugTransport::~LocalDebugTransport() {
  DestroyClientWindow();
  {
    std::lock_guard lock(io_mutex_);
    viewer_.reset();
  }
  if (epoll_fd_ >= 0) ::close(epoll_fd_);
}

fs::path LocalDebugTransport::SocketPath() const {
  std::lock_guard lock(io_mutex_);
  return socket_path_;
}

std::size_t LocalDebugTransport::PendingConnections() const {
  std::lock_guard lock(io_mutex_);
  return pending_.size();
}

void LocalDebugTransport::Watch(int fd) { SetInterest(epoll_fd_, EPOLL_CTL_ADD, fd, EPOLLIN); }

void LocalDebugTransport::Unwatch(int fd) { SetInterest(epoll_fd_, EPOLL_CTL_DEL, fd, 0); }

TWindowHandle LocalDebugTransport::CreateClientWindow(TClientWindowProc proc) {
  std::lock_guard lock(io_mutex_);
  proc_ = std::move(proc);
  if (listen_fd_ < 0) {
    listen_fd_ = ListenIn(folders_.Own(), "c-", socket_path_);
    if (listen_fd_ >= 0) Watch(listen_fd_);
    listening_ = true;
  }
  return NewWindowHandle();
}

void LocalDebugTransport::DestroyClientWindow() {
  std::lock_guard lock(io_mutex_);
  proc_ = nullptr;
  if (listen_fd_ >= 0) {
    Unwatch(listen_fd_);
    ::close(listen_fd_);
    ::unlink(socket_path_.c_str());
    listen_fd_ = -1;
    socket_path_.clear();
  }
  ClosePending();
}

void LocalDebugTransport::ClosePending() {
  for (const auto& peer : pending_) Unwatch(peer->connection.fd());
  pending_.clear();
}

void LocalDebugTransport::DropPending(const std::shared_ptr<Peer>& peer) {
  Unwatch(peer->connection.fd());
  std::erase(pending_, peer);
}

void LocalDebugTransport::Exchange(const std::shared_ptr<Peer>& peer, std::uint32_t type,
                                   std::uint64_t wparam, std::uint64_t lparam,
                                   std::span<const std::uint8_t> payload) {
  const auto start = Clock::now();
  const auto deadline = start + std::min<Clock::duration>(timeout_, peer->budget.Left(start));
  const bool answered = [&] {
    if (!peer->connection.Write(type, wparam, lparam, payload, deadline)) return false;
    for (;;) {
      while (auto frame = peer->connection.Pop()) {
        if (frame->type == kReply) return true;
        if (frame->type != kClientMessage) return false;
        Dispatch(peer, *frame);
      }
      if (!peer->connection.WaitFrame(deadline)) return false;
    }
  }();
  const auto end = Clock::now();
  const bool within_budget = peer->budget.Charge(start, end);
  if (answered && within_budget) return;
  if (!within_budget || end >= deadline) {
    // Too slow, not merely gone: it is not asked again.
    if (!peer->socket.empty()) refused_sockets_.insert(peer->socket);
    if (peer->viewer_window) refused_windows_.insert(peer->viewer_window);
  }
  ViewerGone(peer);
}

bool LocalDebugTransport::Refused(const Peer& peer, const Frame& attach) const {
  return refused_windows_.count(attach.lparam) || (!peer.socket.empty() && refused_sockets_.count(peer.socket));
}

void LocalDebugTransport::Dispatch(const std::shared_ptr<Peer>& peer, const Frame& frame) {
  if (frame.wparam == WParam(TNxClientNotice::kAttach)) {
    if (Refused(*peer, frame)) return;
    peer->viewer_window = frame.lparam;
    Adopt(peer);
    if (proc_) proc_(WParam(TNxClientNotice::kAttach), peer->handle);
    return;
  }
  // Only the attached viewer's detach, enable and disable count.
  if (peer != viewer_) return;
  if (proc_) proc_(frame.wparam, frame.lparam);
}

void LocalDebugTransport::Adopt(const std::shared_ptr<Peer>& peer) {
  if (viewer_ == peer) return;
  // The client talks to one viewer: the one that attached last. The one it replaces sees its
  // connection end.
  if (viewer_ && viewer_->watched) Unwatch(viewer_->connection.fd());
  viewer_ = peer;
  std::erase(pending_, peer);
  if (!peer->watched) {
    Watch(peer->connection.fd());
    peer->watched = true;
  }
}

void LocalDebugTransport::ViewerGone(const std::shared_ptr<Peer>& peer) {
  if (viewer_ != peer) return;
  if (peer->watched) Unwatch(peer->connection.fd());
  viewer_.reset();
  if (proc_) proc_(WParam(TNxClientNotice::kDetach), 0);
}

void LocalDebugTransport::BroadcastViewerMessage(TNxViewerRequest request, TWindowHandle client_window) {
  std::lock_guard lock(io_mutex_);
  const auto deadline = Clock::now() + broadcast_timeout_;
  // Every viewer is asked before any answer is awaited, so that the viewers that are slow to
  // answer, or never do, share one wait.
  struct Asked {
    std::shared_ptr<Peer> peer;
    bool done = false;  // answered, or gone
  };
  std::vector<Asked> asked;
  for (const fs::path& path : folders_.Sockets("v-")) {
    if (asked.size() >= kMaxBroadcastPeers) break;
    if (refused_sockets_.count(path)) continue;
    const int fd = ConnectTo(path);
    if (fd < 0) continue;
    auto peer = std::make_shared<Peer>(fd, next_peer_handle_++, wait_budget_, path);
    // A fresh connection takes a frame at once; one that does not is not waited for.
    if (peer->connection.Write(kViewerMessage, WParam(request), client_window, {}, Clock::now()))
      asked.push_back({std::move(peer)});
  }

  std::vector<pollfd> fds;
  std::vector<Asked*> polled;
  for (;;) {
    fds.clear();
    polled.clear();
    for (Asked& a : asked) {
      if (a.done) continue;
      fds.push_back({a.peer->connection.fd(), POLLIN, 0});
      polled.push_back(&a);
    }
    if (fds.empty()) break;
    const int ready = ::poll(fds.data(), fds.size(), RemainingMilliseconds(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Asked& a = *polled[i];
      FrameConnection& connection = a.peer->connection;
      connection.ReadAvailable();
      while (auto frame = connection.Pop()) {
        if (frame->type == kReply) {
          a.done = true;
          break;
        }
        if (frame->type != kClientMessage) {
          a.done = true;  // not a viewer: it is not kept
          ViewerGone(a.peer);
          break;
        }
        Dispatch(a.peer, *frame);
      }
      if (!a.done && connection.closed()) {
        a.done = true;
        ViewerGone(a.peer);
      }
    }
  }
  // A viewer that attached but did not finish its answer in time is not relied on.
  for (const Asked& a : asked)
    if (!a.done) ViewerGone(a.peer);
  // A viewer that did not attach is not kept: its connection ends with `asked`.
}

void LocalDebugTransport::SendViewerMessage(TWindowHandle viewer, TNxViewerRequest request,
                                            TWindowHandle client_window) {
  std::lock_guard lock(io_mutex_);
  const std::shared_ptr<Peer> peer = viewer_;
  if (!peer || peer->handle != viewer) return;
  Exchange(peer, kViewerMessage, WParam(request), client_window, {});
}

void LocalDebugTransport::SendCopyData(TWindowHandle viewer, std::span<const std::uint8_t> block) {
  if (block.size() > kMaxPayload) return;
  std::lock_guard lock(io_mutex_);
  const std::shared_ptr<Peer> peer = viewer_;
  if (!peer || peer->handle != viewer) return;
  Exchange(peer, kCopyData, 0, 0, block);
}

void LocalDebugTransport::AcceptConnections() {
  if (listen_fd_ < 0) return;
  if (!listening_) {
    Watch(listen_fd_);  // another try after a wait for descriptors
    listening_ = true;
  }
  for (int i = 0; i < kAcceptsAtOnce; ++i) {
    int fd = -1;
    const AcceptResult result = AcceptFrom(listen_fd_, fd);
    if (result == AcceptResult::kNone) return;
    if (result == AcceptResult::kNoDescriptor) {
      // Make room by dropping the oldest waiting connection, or refuse the new one: either way
      // the listening socket does not stay readable for nothing.
      if (!pending_.empty()) {
        DropPending(pending_.front());
      } else if (!spare_.RefuseOne(listen_fd_)) {
        // Nothing can be taken now: the socket is left unwatched until the next notice.
        Unwatch(listen_fd_);
        listening_ = false;
        return;
      }
      continue;
    }
    if (pending_.size() >= kMaxPending) DropPending(pending_.front());
    auto peer = std::make_shared<Peer>(fd, next_peer_handle_++, wait_budget_);
    Watch(fd);
    peer->watched = true;
    pending_.push_back(std::move(peer));
  }
}

void LocalDebugTransport::ReadPending(const std::shared_ptr<Peer>& peer) {
  FrameConnection& connection = peer->connection;
  connection.ReadAvailable();
  if (auto frame = connection.Pop()) {
    if (frame->type == kClientMessage && frame->wparam == WParam(TNxClientNotice::kAttach)) {
      Dispatch(peer, *frame);  // now the viewer: the rest of what it sent is read as the viewer's
      if (viewer_ != peer) DropPending(peer);  // a viewer refused before
      return;
    }
    DropPending(peer);  // anything else before the attach ends the connection
    return;
  }
  if (connection.closed()) DropPending(peer);
}

void LocalDebugTransport::ProcessNotices(std::chrono::milliseconds wait) {
  if (epoll_fd_ < 0) return;
  epoll_event ready[16];
  while (::epoll_wait(epoll_fd_, ready, 16, int(wait.count())) < 0 && errno == EINTR) {
  }

  std::lock_guard lock(io_mutex_);
  AcceptConnections();
  for (const std::shared_ptr<Peer>& peer : std::vector(pending_.begin(), pending_.end())) ReadPending(peer);
  if (const std::shared_ptr<Peer> peer = viewer_) {
    peer->connection.ReadAvailable();
    while (auto frame = peer->connection.Pop()) {
      if (frame->type == kClientMessage) Dispatch(peer, *frame);
      if (viewer_ != peer) return;  // replaced or gone: the rest is not its to say
    }
    if (peer->connection.closed()) ViewerGone(peer);
  }
}

bool LocalDebugTransport::ViewerWindowExists() {
  for (const fs::path& path : folders_.Sockets("v-")) {
    const int fd = ConnectTo(path);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
  }
  return false;
}

// ---- the viewer end

struct LocalDebugViewer::Connection {
  Connection(int fd, std::uint64_t order) : stream(fd, kMaxPayload), pid(PeerProcess(fd)), arrival(order) {}
  FrameConnection stream;
  std::optional<long> pid;
  std::uint64_t arrival;    // connections are evicted oldest first
  std::uint64_t id = 0;     // its number; 0 while it has said nothing
  std::uint32_t interest = EPOLLIN;
};

LocalDebugViewer::LocalDebugViewer(fs::path folder, std::size_t max_connections)
    : folders_(std::move(folder)),
      max_connections_(std::max<std::size_t>(
          1, std::min(max_connections, DescriptorLimit() > 2 * kViewerOwnDescriptors
                                           ? DescriptorLimit() - kViewerOwnDescriptors
                                           : DescriptorLimit() / 2))),
      window_(NewWindowHandle()) {
  epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
  listen_fd_ = ListenIn(folders_.Own(), "v-", socket_path_);
  ListenForConnections(true);
}

LocalDebugViewer::~LocalDebugViewer() {
  connections_.clear();
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(socket_path_.c_str());
  }
  if (epoll_fd_ >= 0) ::close(epoll_fd_);
}

void LocalDebugViewer::ListenForConnections(bool on) {
  if (listen_fd_ < 0 || listening_ == on) return;
  SetInterest(epoll_fd_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, listen_fd_, EPOLLIN);
  listening_ = on;
}

LocalDebugViewer::Connection* LocalDebugViewer::Add(int fd) {
  auto connection = std::make_unique<Connection>(fd, next_arrival_++);
  Connection* added = connection.get();
  connections_[fd] = std::move(connection);
  SetInterest(epoll_fd_, EPOLL_CTL_ADD, fd, EPOLLIN);
  return added;
}

void LocalDebugViewer::Remove(int fd) {
  const auto it = connections_.find(fd);
  if (it == connections_.end()) return;
  SetInterest(epoll_fd_, EPOLL_CTL_DEL, fd, 0);
  backlog_.erase(fd);
  if (it->second->id != 0) numbered_.erase(it->second->id);
  connections_.erase(it);
  // There is room again for a connection that waits.
  ListenForConnections(true);
}

bool LocalDebugViewer::EvictSilent() {
  const Connection* oldest = nullptr;
  for (const auto& [fd, connection] : connections_)
    if (connection->id == 0 && (!oldest || connection->arrival < oldest->arrival)) oldest = connection.get();
  if (!oldest) return false;
  Remove(oldest->stream.fd());
  return true;
}

LocalDebugViewer::Connection* LocalDebugViewer::Numbered(std::uint64_t client) const {
  const auto it = numbered_.find(client);
  return it == numbered_.end() ? nullptr : connections_.at(it->second).get();
}

void LocalDebugViewer::Close(std::uint64_t client) {
  if (const Connection* connection = Numbered(client)) Remove(connection->stream.fd());
}

void LocalDebugViewer::UpdateInterest(Connection& connection) {
  const std::uint32_t wanted = connection.stream.Queued() > 0 ? EPOLLIN | EPOLLOUT : EPOLLIN;
  if (wanted == connection.interest) return;
  SetInterest(epoll_fd_, EPOLL_CTL_MOD, connection.stream.fd(), wanted);
  connection.interest = wanted;
}

std::vector<std::uint64_t> LocalDebugViewer::AttachRunningClients() {
  std::vector<std::uint64_t> attached;
  for (const fs::path& path : folders_.Sockets("c-")) {
    if (connections_.size() >= max_connections_ && !EvictSilent()) break;
    const int fd = ConnectTo(path);
    if (fd < 0) continue;
    Connection* connection = Add(fd);
    connection->id = next_client_++;
    numbered_[connection->id] = fd;
    if (Notify(connection->id, TNxClientNotice::kAttach, window_)) attached.push_back(connection->id);
  }
  return attached;
}

void LocalDebugViewer::AcceptConnections() {
  for (int i = 0; i < kAcceptsAtOnce; ++i) {
    if (connections_.size() >= max_connections_ && !EvictSilent()) {
      // Every connection has spoken: the ones that wait stay in the backlog until one ends.
      ListenForConnections(false);
      return;
    }
    int fd = -1;
    const AcceptResult result = AcceptFrom(listen_fd_, fd);
    if (result == AcceptResult::kNone) return;
    if (result == AcceptResult::kNoDescriptor) {
      if (EvictSilent() || spare_.RefuseOne(listen_fd_)) continue;
      // Nothing can be taken now: the socket is not watched until a connection ends.
      ListenForConnections(false);
      return;
    }
    Add(fd);
  }
}

void LocalDebugViewer::Read(Connection& connection) {
  connection.stream.ReadAvailable();
  const int fd = connection.stream.fd();
  backlog_.erase(fd);
  for (int taken = 0; connection.stream.HasFrame(); ++taken) {
    if (taken == kFramesPerRound) {
      backlog_.insert(fd);  // the rest in a later round
      return;
    }
    std::optional<Frame> frame = connection.stream.Pop();
    if (connection.id == 0) {
      // A connection gets its number with its first message.
      connection.id = next_client_++;
      numbered_[connection.id] = fd;
    }
    if (frame->type == kViewerMessage) {
      events_.push_back({Event::Type::kViewerMessage, connection.id, frame->wparam, frame->lparam, {}});
    } else if (frame->type == kCopyData) {
      events_.push_back({Event::Type::kCopyData, connection.id, frame->wparam, frame->lparam, std::move(frame->payload)});
    } else {
      // A client sends nothing else: the stream is not what it should be.
      events_.push_back({Event::Type::kClosed, connection.id, 0, 0, {}});
      Remove(fd);
      return;
    }
  }
  if (connection.stream.closed()) {
    // A connection that never said anything was only a look whether this viewer runs.
    if (connection.id != 0) events_.push_back({Event::Type::kClosed, connection.id, 0, 0, {}});
    Remove(fd);
  }
}

void LocalDebugViewer::Poll(std::chrono::milliseconds wait) {
  if (epoll_fd_ < 0) return;
  epoll_event ready[64];
  int count;
  // Frames read in an earlier round wait: nothing new need arrive for them.
  const int timeout = backlog_.empty() ? int(wait.count()) : 0;
  const std::set<int> behind = backlog_;
  while ((count = ::epoll_wait(epoll_fd_, ready, 64, timeout)) < 0 && errno == EINTR) {
  }
  for (const int fd : behind) {
    const auto it = connections_.find(fd);
    if (it != connections_.end() && backlog_.count(fd)) Read(*it->second);
  }
  for (int i = 0; i < count; ++i) {
    const int fd = ready[i].data.fd;
    if (fd == listen_fd_) {
      AcceptConnections();
      continue;
    }
    const auto it = connections_.find(fd);
    if (it == connections_.end()) continue;  // removed by an earlier event of this round
    Connection& connection = *it->second;
    if (ready[i].events & EPOLLOUT) {
      if (!connection.stream.Flush()) {
        if (connection.id != 0) events_.push_back({Event::Type::kClosed, connection.id, 0, 0, {}});
        Remove(fd);
        continue;
      }
      UpdateInterest(connection);
    }
    if (ready[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) Read(connection);
  }
}

std::optional<LocalDebugViewer::Event> LocalDebugViewer::Next(std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    if (!events_.empty()) {
      Event event = std::move(events_.front());
      events_.pop_front();
      return event;
    }
    const int left = RemainingMilliseconds(deadline);
    Poll(std::chrono::milliseconds(left));
    if (events_.empty() && left == 0) return std::nullopt;
  }
}

bool LocalDebugViewer::Send(std::uint64_t client, std::uint32_t type, std::uint64_t wparam, std::uint64_t lparam) {
  Connection* connection = Numbered(client);
  if (!connection) return false;
  if (!connection->stream.Queue(type, wparam, lparam, kMaxQueued)) {
    events_.push_back({Event::Type::kClosed, client, 0, 0, {}});
    Remove(connection->stream.fd());
    return false;
  }
  UpdateInterest(*connection);
  return true;
}

bool LocalDebugViewer::Reply(std::uint64_t client, std::intptr_t result) {
  return Send(client, kReply, std::uint64_t(result), 0);
}

bool LocalDebugViewer::Notify(std::uint64_t client, TNxClientNotice notice, std::uint64_t lparam) {
  return Send(client, kClientMessage, WParam(notice), lparam);
}

std::vector<std::uint64_t> LocalDebugViewer::Clients() const {
  std::vector<std::uint64_t> ids;
  for (const auto& [id, fd] : numbered_) ids.push_back(id);
  return ids;
}

std::optional<long> LocalDebugViewer::ClientPid(std::uint64_t client) const {
  const Connection* connection = Numbered(client);
  return connection ? connection->pid : std::nullopt;
}
