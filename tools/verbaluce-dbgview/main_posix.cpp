// verbaluce-dbgview on Linux: a log viewer for the debug log client over the socket transport,
// without a display.
//
// It attaches to the clients of this user that are already running and to every client that
// starts later, shows each client's program path and debugger list, enables the debuggers it is
// told of, and prints every message on standard output (viewer_session.h has the line format).
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "diag/local_transport_posix.h"
#include "viewer_session.h"

namespace {

constexpr int kEventsAtOnce = 1024;

// The socket transport's viewer end as the session sees it.
class SocketEndpoint : public ViewerEndpoint {
 public:
  explicit SocketEndpoint(LocalDebugViewer& viewer) : viewer_(viewer) {}
  TWindowHandle Window() const override { return viewer_.Window(); }
  bool Notify(std::uint64_t client, TNxClientNotice notice, std::uint64_t lparam) override {
    return viewer_.Notify(client, notice, lparam);
  }
  std::optional<unsigned long> ClientPid(std::uint64_t client) const override {
    const auto pid = viewer_.ClientPid(client);
    return pid ? std::optional<unsigned long>(static_cast<unsigned long>(*pid)) : std::nullopt;
  }

 private:
  LocalDebugViewer& viewer_;
};

// Hands an event of the socket transport to the session and answers the client's message; false
// when standard output is gone.
bool Handle(LocalDebugViewer& endpoint, ViewerSession& session, const LocalDebugViewer::Event& event) {
  switch (event.type) {
    case LocalDebugViewer::Event::Type::kViewerMessage:
      session.ViewerMessage(event.client, event.wparam);
      endpoint.Reply(event.client);
      return true;
    case LocalDebugViewer::Event::Type::kCopyData: {
      const bool printed = session.CopyData(event.client, event.data);
      endpoint.Reply(event.client);
      return printed;
    }
    case LocalDebugViewer::Event::Type::kClosed:
      session.Gone(event.client);
      return true;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage = ViewerUsage("--taskbar");
  bool enable = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--no-enable") {
      enable = false;
    } else if (arg == "--taskbar") {
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(usage.c_str(), stdout);
      return 0;
    } else {
      std::fprintf(stderr, "verbaluce-dbgview: unknown argument %s\n%s", argv[i], usage.c_str());
      return 2;
    }
  }

  // Signals that end the viewer are read from a descriptor, so that it can detach first.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  sigprocmask(SIG_BLOCK, &ending, nullptr);
  const int signal_fd = signalfd(-1, &ending, SFD_CLOEXEC);
  signal(SIGPIPE, SIG_IGN);

  // The per-user debug folder, or a fresh folder beside it when someone else holds its name.
  const std::filesystem::path folder = DebugTransportFolder();
  LocalDebugViewer endpoint(folder);
  if (!endpoint.Listening()) {
    std::fprintf(stderr, "verbaluce-dbgview: cannot listen in %s or a folder of its own beside it\n", folder.c_str());
    return 2;
  }
  std::fprintf(stderr, "verbaluce-dbgview: listening on %s\n", endpoint.SocketPath().c_str());

  SocketEndpoint session_end(endpoint);
  ViewerSession session(session_end, enable);
  for (const std::uint64_t client : endpoint.AttachRunningClients()) session.AttachedToRunning(client);

  bool read_commands = true;
  std::string pending_input;
  for (;;) {
    pollfd fds[3] = {{endpoint.Descriptor(), POLLIN, 0},
                     {signal_fd, POLLIN, 0},
                     {read_commands ? STDIN_FILENO : -1, POLLIN, 0}};
    // Events taken from the sockets but not handled yet (the bound below) make no descriptor ready.
    if (::poll(fds, 3, endpoint.HasPending() ? 0 : -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) break;
    if (fds[0].revents || endpoint.HasPending()) {
      // A bounded number of events at a time, so that a peer that floods the viewer cannot keep it
      // from its signals and commands.
      bool output_ok = true;
      for (int handled = 0; handled < kEventsAtOnce; ++handled) {
        auto event = endpoint.Next(std::chrono::milliseconds(0));
        if (!event) break;
        if (!Handle(endpoint, session, *event)) output_ok = false;
      }
      if (!output_ok) break;
    }
    if (fds[2].revents) {
      char buffer[4096];
      const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        read_commands = false;
        continue;
      }
      pending_input.append(buffer, std::size_t(got));
      bool quit = false;
      for (std::size_t at; !quit && (at = pending_input.find('\n')) != std::string::npos;) {
        quit = !session.Command(std::string_view(pending_input).substr(0, at));
        pending_input.erase(0, at + 1);
      }
      if (quit) break;
    }
  }
  session.DetachAll();
  return 0;
}
