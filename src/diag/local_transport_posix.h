// The local transport between debug log clients and viewers of one user on this machine.
//
// Both ends live in a per-user folder of mode 0700 ($XDG_RUNTIME_DIR/verbaluce-dbg, else
// /tmp/verbaluce-dbg-UID), refused when it is a link or belongs to another user: an end then
// listens in a fresh folder of its own beside it, where the others find it (SocketFolders).
// Connections from processes of other users are refused as well. A viewer listens there and a
// client's broadcast reaches every viewer in the folder; a client listens there too, so that a
// viewer started later can attach to it.
//
// Logging must never hurt the program that logs, whatever else runs in the folder:
//  - The broadcast asks every viewer at once and takes their answers as they come, for at most
//    the broadcast time (100 ms) in all; a viewer that is stopped, busy or not a viewer at all
//    is skipped then, and a socket whose process has ended is removed.
//  - Every later message waits for the attached viewer's reply. A viewer that does not answer
//    within the timeout (1 s by default) or whose connection breaks is treated as gone: the
//    client window procedure gets a detach notice and nothing more is sent to it.
//  - Those waits are bounded by the viewer's budget as well (viewer_budget.h: 100 ms in total
//    within any second): a viewer that would make the client wait longer is treated as gone and
//    is not asked, nor taken when it attaches, again.
//  - A viewer sends a client only notices and replies, which carry no payload; a connection to
//    the client's socket must attach with its first frame. Anything else ends that connection,
//    so a peer holds no more than a few KB of the client's memory.
//  - The viewer end never waits on a peer: what a peer does not read is queued, within a bound,
//    and a peer that exceeds it is dropped; connections are bounded, and a silent one makes room
//    for a new one when they run out.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "diag/debug_transport.h"
#include "diag/local_socket_posix.h"
#include "diag/viewer_budget.h"

inline constexpr std::chrono::milliseconds kDebugTransportTimeout{1000};
inline constexpr std::chrono::milliseconds kBroadcastTimeout{100};

// The per-user folder where clients and viewers meet, from the environment (not made here).
std::filesystem::path DebugTransportFolder();

// The client end: the client window is a socket in the folder.
class LocalDebugTransport : public DebugTransport {
 public:
  // The transport in the meeting folder (SocketFolders); an empty one gives a transport that
  // reaches no viewer. `timeout` bounds the wait for the attached viewer's reply to one message,
  // `wait_budget` all the waits for one viewer within a second, `broadcast_timeout` the whole
  // broadcast.
  explicit LocalDebugTransport(std::filesystem::path folder,
                               std::chrono::milliseconds timeout = kDebugTransportTimeout,
                               std::chrono::milliseconds broadcast_timeout = kBroadcastTimeout,
                               std::chrono::milliseconds wait_budget = kViewerWaitBudget);
  ~LocalDebugTransport() override;

  // The client window's socket; empty while there is none.
  std::filesystem::path SocketPath() const;

  TWindowHandle CreateClientWindow(TClientWindowProc proc) override;
  void DestroyClientWindow() override;
  void BroadcastViewerMessage(TNxViewerRequest request, TWindowHandle client_window) override;
  void SendViewerMessage(TWindowHandle viewer, TNxViewerRequest request, TWindowHandle client_window) override;
  // A block longer than kNxMaxBlockSize is not sent; the viewer stays attached.
  void SendCopyData(TWindowHandle viewer, std::span<const std::uint8_t> block) override;
  void ProcessNotices(std::chrono::milliseconds wait) override;
  int NoticeDescriptor() const override { return epoll_fd_; }
  bool ViewerWindowExists() override;

  // Connections to the client window that have not attached yet (at most a few).
  std::size_t PendingConnections() const;

 private:
  struct Peer;

  // Sends one frame to the attached viewer and waits for its reply, handling its notices
  // meanwhile, within the timeout and the viewer's budget. A viewer that does not reply, or
  // costs more than its budget, is gone; one that was too slow is refused from then on.
  void Exchange(const std::shared_ptr<Peer>& peer, std::uint32_t type, std::uint64_t wparam,
                std::uint64_t lparam, std::span<const std::uint8_t> payload);
  // True for a viewer that has cost too much: its attach is not taken.
  bool Refused(const Peer& peer, const debug_socket::Frame& attach) const;
  void Dispatch(const std::shared_ptr<Peer>& peer, const debug_socket::Frame& frame);
  void Adopt(const std::shared_ptr<Peer>& peer);
  // Forgets the viewer connection; the client window procedure hears a detach.
  void ViewerGone(const std::shared_ptr<Peer>& peer);
  void AcceptConnections();
  // Handles what a connection that has not attached has sent: its attach, or its end.
  void ReadPending(const std::shared_ptr<Peer>& peer);
  void DropPending(const std::shared_ptr<Peer>& peer);
  void Watch(int fd);
  void Unwatch(int fd);
  void ClosePending();

  const debug_socket::SocketFolders folders_;
  const std::chrono::milliseconds timeout_;
  const std::chrono::milliseconds broadcast_timeout_;
  const std::chrono::milliseconds wait_budget_;
  int epoll_fd_ = -1;

  mutable std::mutex io_mutex_;  // every connection and field below
  TClientWindowProc proc_;
  int listen_fd_ = -1;
  bool listening_ = true;  // the listening socket is watched
  std::filesystem::path socket_path_;
  std::shared_ptr<Peer> viewer_;
  std::deque<std::shared_ptr<Peer>> pending_;  // accepted, not yet attached; oldest first
  debug_socket::SpareDescriptor spare_;
  TWindowHandle next_peer_handle_ = 1;
  // The viewers that cost too much: their sockets and the windows they announce.
  std::set<std::filesystem::path> refused_sockets_;
  std::set<TWindowHandle> refused_windows_;
};

// The viewer end, for a viewer program and tests. Used from one thread; it never waits on a
// peer except in Next.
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

  // Connections held at most; fewer when the process may hold fewer descriptors.
  static constexpr std::size_t kMaxConnections = 64;
  // Bytes of notices and replies queued for a client that does not read, at most.
  static constexpr std::size_t kMaxQueued = 64 * 1024;

  explicit LocalDebugViewer(std::filesystem::path folder, std::size_t max_connections = kMaxConnections);
  // Closes every connection and removes the socket.
  ~LocalDebugViewer();
  LocalDebugViewer(const LocalDebugViewer&) = delete;
  LocalDebugViewer& operator=(const LocalDebugViewer&) = delete;

  bool Listening() const { return listen_fd_ >= 0; }
  const std::filesystem::path& SocketPath() const { return socket_path_; }
  // The viewer window handle it announces in its attach.
  TWindowHandle Window() const { return window_; }
  // Readable when a connection has something new for Next.
  int Descriptor() const { return epoll_fd_; }
  // True when Next has events or frames already read that it can hand out without anything new
  // arriving: a caller that waits for the descriptor must not wait then.
  bool HasPending() const { return !events_.empty() || !backlog_.empty(); }
  // The connections it may hold at once.
  std::size_t MaxConnections() const { return max_connections_; }
  // The connections it holds now, numbered or silent so far.
  std::size_t Connections() const { return connections_.size(); }

  // Attaches to every client already listening in the folder; their numbers.
  std::vector<std::uint64_t> AttachRunningClients();
  // The next event, waiting up to `wait`.
  std::optional<Event> Next(std::chrono::milliseconds wait);
  // Answers the client's message in progress: it counts as processed. False when the client is
  // gone or does not read what it is sent (it is dropped then, with a kClosed event).
  bool Reply(std::uint64_t client, std::intptr_t result = 0);
  // Sends the "NxDbgClient" notice with its lParam to the client; false as for Reply.
  bool Notify(std::uint64_t client, TNxClientNotice notice, std::uint64_t lparam);
  void Close(std::uint64_t client);
  std::vector<std::uint64_t> Clients() const;
  // The process at the other end of the connection.
  std::optional<long> ClientPid(std::uint64_t client) const;

 private:
  struct Connection;
  void Poll(std::chrono::milliseconds wait);
  void AcceptConnections();
  void Read(Connection& connection);
  // Queues a frame for the client; drops the client when that fails.
  bool Send(std::uint64_t client, std::uint32_t type, std::uint64_t wparam, std::uint64_t lparam);
  void UpdateInterest(Connection& connection);
  Connection* Add(int fd);
  void Remove(int fd);
  // Closes the connection that has been silent longest; false when every one has spoken.
  bool EvictSilent();
  void ListenForConnections(bool on);
  Connection* Numbered(std::uint64_t client) const;

  const debug_socket::SocketFolders folders_;
  const std::size_t max_connections_;
  int epoll_fd_ = -1;
  int listen_fd_ = -1;
  bool listening_ = false;  // the listening socket is watched
  std::filesystem::path socket_path_;
  TWindowHandle window_;
  std::map<int, std::unique_ptr<Connection>> connections_;  // by descriptor
  std::map<std::uint64_t, int> numbered_;                   // client number -> descriptor
  std::set<int> backlog_;  // connections with frames read but not yet taken
  std::deque<Event> events_;
  debug_socket::SpareDescriptor spare_;
  std::uint64_t next_client_ = 1;
  std::uint64_t next_arrival_ = 0;
};
