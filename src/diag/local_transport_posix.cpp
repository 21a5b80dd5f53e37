#include "diag/local_transport_posix.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "base/private_folder.h"
#include "diag/local_socket_posix.h"

namespace fs = std::filesystem;
using namespace debug_socket;

namespace {
// Viewers that connected and have not attached yet; more are turned away.
constexpr std::size_t kMaxPending = 16;
}  // namespace

fs::path DebugTransportFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const fs::path folder = runtime && *runtime == '/' ? fs::path(runtime) / "verbaluce-dbg"
                                                     : fs::path("/tmp/verbaluce-dbg" + UserTag());
  return PreparePrivateFolder(folder);
}

std::shared_ptr<DebugTransport> MakePlatformDebugTransport() {
  return std::make_shared<LocalDebugTransport>(DebugTransportFolder());
}

struct LocalDebugTransport::Peer {
  Peer(int fd, TWindowHandle h) : connection(fd), handle(h) {}
  FrameConnection connection;
  TWindowHandle handle;  // the viewer window handle the client window procedure is given
  bool watched = false;
};

LocalDebugTransport::LocalDebugTransport(fs::path folder, std::chrono::milliseconds timeout)
    : folder_(PreparePrivateFolder(folder)), timeout_(timeout) {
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

void LocalDebugTransport::Watch(int fd) {
  if (epoll_fd_ < 0) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event);
}

void LocalDebugTransport::Unwatch(int fd) {
  if (epoll_fd_ >= 0) ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
}

TWindowHandle LocalDebugTransport::CreateClientWindow(TClientWindowProc proc) {
  std::lock_guard lock(io_mutex_);
  proc_ = std::move(proc);
  if (listen_fd_ < 0) {
    listen_fd_ = ListenIn(folder_, "c-", socket_path_);
    if (listen_fd_ >= 0) Watch(listen_fd_);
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

bool LocalDebugTransport::Exchange(const std::shared_ptr<Peer>& peer, std::uint32_t type,
                                   std::uint64_t wparam, std::uint64_t lparam,
                                   std::span<const std::uint8_t> payload) {
  const auto deadline = Clock::now() + timeout_;
  if (!peer->connection.Write(type, wparam, lparam, payload, deadline)) return false;
  for (;;) {
    while (auto frame = peer->connection.Pop()) {
      if (frame->type == kReply) return true;
      if (frame->type != kClientMessage) return false;
      Dispatch(peer, *frame);
    }
    if (!peer->connection.WaitFrame(deadline)) return false;
  }
}

void LocalDebugTransport::Dispatch(const std::shared_ptr<Peer>& peer, const Frame& frame) {
  if (frame.wparam == WParam(TNxClientNotice::kAttach)) {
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
  for (const fs::path& path : SocketsIn(folder_, "v-")) {
    const int fd = ConnectTo(path);
    if (fd < 0) continue;
    auto peer = std::make_shared<Peer>(fd, next_peer_handle_++);
    if (!Exchange(peer, kViewerMessage, WParam(request), client_window, {})) ViewerGone(peer);
    // A viewer that did not attach is not kept: its connection ends with `peer`.
  }
}

void LocalDebugTransport::SendViewerMessage(TWindowHandle viewer, TNxViewerRequest request,
                                            TWindowHandle client_window) {
  std::lock_guard lock(io_mutex_);
  const std::shared_ptr<Peer> peer = viewer_;
  if (!peer || peer->handle != viewer) return;
  if (!Exchange(peer, kViewerMessage, WParam(request), client_window, {})) ViewerGone(peer);
}

void LocalDebugTransport::SendCopyData(TWindowHandle viewer, std::span<const std::uint8_t> block) {
  std::lock_guard lock(io_mutex_);
  const std::shared_ptr<Peer> peer = viewer_;
  if (!peer || peer->handle != viewer) return;
  if (!Exchange(peer, kCopyData, 0, 0, block)) ViewerGone(peer);
}

void LocalDebugTransport::ProcessNotices(std::chrono::milliseconds wait) {
  if (epoll_fd_ < 0) return;
  epoll_event ready[16];
  while (::epoll_wait(epoll_fd_, ready, 16, int(wait.count())) < 0 && errno == EINTR) {
  }

  std::lock_guard lock(io_mutex_);
  if (listen_fd_ >= 0) {
    for (int fd; (fd = AcceptFrom(listen_fd_)) >= 0;) {
      if (pending_.size() >= kMaxPending) {
        ::close(fd);
        continue;
      }
      auto peer = std::make_shared<Peer>(fd, next_peer_handle_++);
      Watch(fd);
      peer->watched = true;
      pending_.push_back(std::move(peer));
    }
  }

  auto drain = [&](const std::shared_ptr<Peer>& peer) {
    peer->connection.ReadAvailable();
    while (auto frame = peer->connection.Pop()) {
      if (frame->type == kClientMessage) Dispatch(peer, *frame);
    }
  };
  if (const std::shared_ptr<Peer> peer = viewer_) {
    drain(peer);
    if (peer->connection.closed()) ViewerGone(peer);
  }
  for (const std::shared_ptr<Peer>& peer : std::vector(pending_)) {
    drain(peer);
    if (peer->connection.closed() && viewer_ != peer) {
      Unwatch(peer->connection.fd());
      std::erase(pending_, peer);
    } else if (peer->connection.closed()) {
      ViewerGone(peer);
    }
  }
}

bool LocalDebugTransport::ViewerWindowExists() {
  for (const fs::path& path : SocketsIn(folder_, "v-")) {
    const int fd = ConnectTo(path);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
  }
  return false;
}

// ---- the viewer end

struct LocalDebugViewer::Client {
  explicit Client(int fd) : connection(fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0) pid = credentials.pid;
  }
  FrameConnection connection;
  std::optional<pid_t> pid;
};

LocalDebugViewer::LocalDebugViewer(fs::path folder, std::chrono::milliseconds timeout)
    : folder_(PreparePrivateFolder(folder)), timeout_(timeout), window_(NewWindowHandle()) {
  epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
  listen_fd_ = ListenIn(folder_, "v-", socket_path_);
  if (listen_fd_ >= 0) Watch(listen_fd_);
}

LocalDebugViewer::~LocalDebugViewer() {
  clients_.clear();
  fresh_.clear();
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(socket_path_.c_str());
  }
  if (epoll_fd_ >= 0) ::close(epoll_fd_);
}

void LocalDebugViewer::Watch(int fd) {
  if (epoll_fd_ < 0) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event);
}

std::uint64_t LocalDebugViewer::Number(std::unique_ptr<Client> client) {
  const std::uint64_t id = next_client_++;
  by_fd_[client->connection.fd()] = id;
  clients_[id] = std::move(client);
  return id;
}

void LocalDebugViewer::Close(std::uint64_t client) {
  const auto it = clients_.find(client);
  if (it == clients_.end()) return;
  const int fd = it->second->connection.fd();
  if (epoll_fd_ >= 0) ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  by_fd_.erase(fd);
  clients_.erase(it);
}

std::vector<std::uint64_t> LocalDebugViewer::AttachRunningClients() {
  std::vector<std::uint64_t> attached;
  for (const fs::path& path : SocketsIn(folder_, "c-")) {
    const int fd = ConnectTo(path);
    if (fd < 0) continue;
    Watch(fd);
    const std::uint64_t id = Number(std::make_unique<Client>(fd));
    if (Notify(id, TNxClientNotice::kAttach, window_)) attached.push_back(id);
  }
  return attached;
}

void LocalDebugViewer::Poll(std::chrono::milliseconds wait) {
  if (epoll_fd_ < 0) return;
  epoll_event ready[32];
  int count;
  while ((count = ::epoll_wait(epoll_fd_, ready, 32, int(wait.count()))) < 0 && errno == EINTR) {
  }
  for (int i = 0; i < count; ++i) {
    const int fd = ready[i].data.fd;
    if (fd == listen_fd_) {
      for (int accepted; (accepted = AcceptFrom(listen_fd_)) >= 0;) {
        Watch(accepted);
        fresh_[accepted] = std::make_unique<Client>(accepted);
      }
      continue;
    }
    std::uint64_t id = 0;
    Client* client = nullptr;
    if (const auto numbered = by_fd_.find(fd); numbered != by_fd_.end()) {
      id = numbered->second;
      client = clients_.at(id).get();
    } else if (const auto fresh = fresh_.find(fd); fresh != fresh_.end()) {
      client = fresh->second.get();
    } else {
      continue;
    }
    client->connection.ReadAvailable();
    while (auto frame = client->connection.Pop()) {
      if (id == 0) {
        // A connection gets its number with its first message.
        id = Number(std::move(fresh_.at(fd)));
        fresh_.erase(fd);
      }
      if (frame->type == kViewerMessage)
        events_.push_back({Event::Type::kViewerMessage, id, frame->wparam, frame->lparam, {}});
      else if (frame->type == kCopyData)
        events_.push_back({Event::Type::kCopyData, id, frame->wparam, frame->lparam, std::move(frame->payload)});
    }
    if (client->connection.closed()) {
      if (id != 0) {
        events_.push_back({Event::Type::kClosed, id, 0, 0, {}});
        Close(id);
      } else {
        // A connection that never said anything was only a look whether this viewer runs.
        if (epoll_fd_ >= 0) ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
        fresh_.erase(fd);
      }
    }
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

bool LocalDebugViewer::Reply(std::uint64_t client, std::intptr_t result) {
  const auto it = clients_.find(client);
  if (it == clients_.end()) return false;
  if (it->second->connection.Write(kReply, std::uint64_t(result), 0, {}, Clock::now() + timeout_))
    return true;
  events_.push_back({Event::Type::kClosed, client, 0, 0, {}});
  Close(client);
  return false;
}

bool LocalDebugViewer::Notify(std::uint64_t client, TNxClientNotice notice, std::uint64_t lparam) {
  const auto it = clients_.find(client);
  if (it == clients_.end()) return false;
  if (it->second->connection.Write(kClientMessage, WParam(notice), lparam, {}, Clock::now() + timeout_))
    return true;
  events_.push_back({Event::Type::kClosed, client, 0, 0, {}});
  Close(client);
  return false;
}

std::vector<std::uint64_t> LocalDebugViewer::Clients() const {
  std::vector<std::uint64_t> ids;
  for (const auto& [id, client] : clients_) ids.push_back(id);
  return ids;
}

std::optional<long> LocalDebugViewer::ClientPid(std::uint64_t client) const {
  const auto it = clients_.find(client);
  return it == clients_.end() ? std::nullopt : it->second->pid;
}
