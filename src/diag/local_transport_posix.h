// The local transport between debug log clients and viewers of one user on this machine.
//
// Both ends live in a per-user folder of mode 0700 ($XDG_RUNTIME_DIR/verbaluce-dbg, else
// /tmp/verbaluce-dbg-UID), refused when it is a link or belongs to another user; connections
// from processes of other users are refused as well. A viewer listens there and a client's
// broadcast reaches every viewer in the folder; a client listens there too, so that a viewer
// started later can attach to it. Every message a client sends waits for the viewer's reply.
// A viewer that does not answer within the timeout (5 s by default) or whose connection breaks is
// treated as gone: the client window procedure gets a detach notice and nothing more is sent
// to it.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "diag/debug_transport.h"

namespace debug_socket {
class FrameConnection;
struct Frame;
}  // namespace debug_socket

inline constexpr std::chrono::milliseconds kDebugTransportTimeout{5000};

// The per-user folder from the environment, prepared; empty when it is refused.
std::filesystem::path DebugTransportFolder();

// The client end in DebugTransportFolder().

// The client end: the client window is a socket in the folder.
class LocalDebugTransport : public DebugTransport {
 public:
  // An empty folder gives a transport that reaches no viewer.
  explicit LocalDebugTransport(std::filesystem::path folder,
                               std::chrono::milliseconds timeout = kDebugTransportTimeout);
  ~LocalDebugTransport() override;

  // The client window's socket; empty while there is none.
  std::filesystem::path SocketPath() const;

  TWindowHandle CreateClientWindow(TClientWindowProc proc) override;
  void DestroyClientWindow() override;
  void BroadcastViewerMessage(TNxViewerRequest request, TWindowHandle client_window) override;
  void SendViewerMessage(TWindowHandle viewer, TNxViewerRequest request, TWindowHandle client_window) override;
  void SendCopyData(TWindowHandle viewer, std::span<const std::uint8_t> block) override;
  void ProcessNotices(std::chrono::milliseconds wait) override;
  int NoticeDescriptor() const override { return epoll_fd_; }
  bool ViewerWindowExists() override;

 private:
  struct Peer;

  // Sends one frame to the peer and waits for its reply, handling its notices meanwhile.
  bool Exchange(const std::shared_ptr<Peer>& peer, std::uint32_t type, std::uint64_t wparam,
                std::uint64_t lparam, std::span<const std::uint8_t> payload);
  void Dispatch(const std::shared_ptr<Peer>& peer, const debug_socket::Frame& frame);
  void Adopt(const std::shared_ptr<Peer>& peer);
  // Forgets the viewer connection; the client window procedure hears a detach.
  void ViewerGone(const std::shared_ptr<Peer>& peer);
  void Watch(int fd);
  void Unwatch(int fd);
  void ClosePending();

  const std::filesystem::path folder_;
  const std::chrono::milliseconds timeout_;
  int epoll_fd_ = -1;

  mutable std::mutex io_mutex_;  // every connection and field below
  TClientWindowProc proc_;
  int listen_fd_ = -1;
  std::filesystem::path socket_path_;
  std::shared_ptr<Peer> viewer_;
  std::vector<std::shared_ptr<Peer>> pending_;  // accepted, not yet attached
  TWindowHandle next_peer_handle_ = 1;
};

// The viewer end, for a viewer program and tests. Used from one thread.
class LocalDebugViewer {
 public:
  struct Event {
    enum class Type {
      kViewerMessage,  // "NxDbgViewer" (wParam, lParam); answer with Reply
      kCopyData,       // one block in data; answer with Reply
      kClosed          // the client's connection ended
    };
    Type type;
    std::uint64_t client;  // this viewer's number for the connection, from 1 in order of arrival
    std::uint64_t wparam = 0;
    std::uint64_t lparam = 0;
    std::vector<std::uint8_t> data;
  };

  explicit LocalDebugViewer(std::filesystem::path folder,
                            std::chrono::milliseconds timeout = kDebugTransportTimeout);
  // Closes every connection and removes the socket.
  ~LocalDebugViewer();
  LocalDebugViewer(const LocalDebugViewer&) = delete;
  LocalDebugViewer& operator=(const LocalDebugViewer&) = delete;

  bool Listening() const { return listen_fd_ >= 0; }
  const std::filesystem::path& SocketPath() const { return socket_path_; }
  // The viewer window handle it announces in its attach.
  TWindowHandle Window() const { return window_; }
  // Readable when Next has something to do.
  int Descriptor() const { return epoll_fd_; }

  // Attaches to every client already listening in the folder; their numbers.
  std::vector<std::uint64_t> AttachRunningClients();
  // The next event, waiting up to `wait`.
  std::optional<Event> Next(std::chrono::milliseconds wait);
  // Answers the client's message in progress: it counts as processed.
  bool Reply(std::uint64_t client, std::intptr_t result = 0);
  // Sends the "NxDbgClient" notice with its lParam to the client.
  bool Notify(std::uint64_t client, TNxClientNotice notice, std::uint64_t lparam);
  void Close(std::uint64_t client);
  std::vector<std::uint64_t> Clients() const;
  // The process at the other end of the connection.
  std::optional<long> ClientPid(std::uint64_t client) const;

 private:
  struct Client;
  void Watch(int fd);
  // Gives the connection its number.
  std::uint64_t Number(std::unique_ptr<Client> client);
  void Poll(std::chrono::milliseconds wait);

  const std::filesystem::path folder_;
  const std::chrono::milliseconds timeout_;
  int epoll_fd_ = -1;
  int listen_fd_ = -1;
  std::filesystem::path socket_path_;
  TWindowHandle window_;
  std::map<std::uint64_t, std::unique_ptr<Client>> clients_;
  std::map<int, std::uint64_t> by_fd_;
  std::map<int, std::unique_ptr<Client>> fresh_;  // accepted, silent so far
  std::deque<Event> events_;
  std::uint64_t next_client_ = 1;
};
