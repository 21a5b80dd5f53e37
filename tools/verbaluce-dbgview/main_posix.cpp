// verbaluce-dbgview: a log viewer for the debug log client, without a display.
//
// It attaches to the clients of this user that are already running and to every client that
// starts later, shows each client's program path and debugger list, enables the debuggers it is
// told of, and prints every message on standard output, one line each:
//
//   DATE TIME #CLIENT KIND DEBUGGER TEXT[ | DATA]
//
// Notes about clients (attached, left, gone) and answers to commands go to standard error.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/codepage.h"
#include "diag/debug_wire.h"
#include "diag/local_transport_posix.h"

namespace {

constexpr const char* kUsage =
    "usage: verbaluce-dbgview [--no-enable] [--taskbar]\n"
    "Shows the debug messages of this user's programs, one line each:\n"
    "  DATE TIME #CLIENT KIND DEBUGGER TEXT[ | DATA]\n"
    "Every debugger a client announces is enabled (with --no-enable none is); a client that was\n"
    "already running gets its first debugger enabled, since it announces none.\n"
    "--taskbar is what a client passes when it starts the viewer; it changes nothing here.\n"
    "Commands on standard input:\n"
    "  enable [CLIENT] INDEX    enable a debugger (of every client when CLIENT is left out)\n"
    "  disable [CLIENT] INDEX   disable a debugger\n"
    "  clients                  list the attached clients\n"
    "  quit                     detach from every client and end\n";

constexpr int kEventsAtOnce = 1024;

struct ClientInfo {
  std::string program;             // UTF-8
  std::vector<std::string> names;  // debugger names by index, as announced
};

// The text as UTF-8 on one line: control characters are written as escapes, the C1 controls
// (the code page's undefined bytes) too, since a terminal may act on them.
std::string Printable(std::string_view narrow) {
  const std::string utf8 = NarrowToUtf8(narrow);
  std::string out;
  out.reserve(utf8.size());
  auto escape = [&out](unsigned value) {
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02X", value);
    out += text;
  };
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      escape(static_cast<unsigned char>(utf8[++i]));  // U+0080 to U+009F
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      escape(u);
    } else {
      out += c;
    }
  }
  return out;
}

std::string FormatTime(double days) {
  const std::int64_t us = MicrosecondsSince1970(days);
  std::int64_t seconds = us / 1000000, micro = us % 1000000;
  if (micro < 0) {
    micro += 1000000;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return "?";  // the block's time already is local time
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03d", int(micro / 1000));
  return std::string(text) + millis;
}

std::string KindName(std::uint32_t kind) {
  switch (kind) {
    case kNxMessage: return "message";
    case kNxError: return "error";
    case kNxEnterMethod: return "enter";
    case kNxLeaveMethod: return "leave";
    case kNxProgramPath: return "program";
    case kNxDebuggerList: return "debuggers";
    default: return "kind" + std::to_string(kind);
  }
}

std::vector<std::string> ListLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

class Viewer {
 public:
  Viewer(LocalDebugViewer& endpoint, bool enable) : endpoint_(endpoint), enable_(enable) {}

  void AttachRunning() {
    for (const std::uint64_t id : endpoint_.AttachRunningClients()) {
      ClientInfo& info = clients_[id];
      info.program = ProgramOf(id);
      Note("#" + std::to_string(id) + " attached to a running client" + PidText(id) + ": " + info.program);
      if (enable_) endpoint_.Notify(id, TNxClientNotice::kEnable, 0);
    }
  }

  // False when standard output is gone.
  bool Handle(const LocalDebugViewer::Event& event) {
    const std::uint64_t id = event.client;
    switch (event.type) {
      case LocalDebugViewer::Event::Type::kViewerMessage:
        if (event.wparam == WParam(TNxViewerRequest::kAsk)) {
          clients_[id];
          endpoint_.Notify(id, TNxClientNotice::kAttach, endpoint_.Window());
          Note("#" + std::to_string(id) + " client attached" + PidText(id));
        } else if (event.wparam == WParam(TNxViewerRequest::kLeave)) {
          endpoint_.Notify(id, TNxClientNotice::kDetach, 0);
          Note("#" + std::to_string(id) + " client left");
        }
        endpoint_.Reply(id);
        return true;
      case LocalDebugViewer::Event::Type::kCopyData: {
        const bool printed = Print(id, event.data);
        endpoint_.Reply(id);
        return printed;
      }
      case LocalDebugViewer::Event::Type::kClosed:
        if (clients_.erase(id)) Note("#" + std::to_string(id) + " client gone");
        return true;
    }
    return true;
  }

  // A command line from standard input; false on "quit".
  bool Command(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb)) return true;
    if (verb == "quit") return false;
    if (verb == "clients") {
      for (const auto& [id, info] : clients_) Note("#" + std::to_string(id) + PidText(id) + " " + info.program);
      return true;
    }
    if (verb != "enable" && verb != "disable") {
      Note("unknown command: " + verb);
      return true;
    }
    std::vector<std::uint64_t> numbers;
    for (std::string word; words >> word;) {
      char* end = nullptr;
      errno = 0;
      const unsigned long long value = std::strtoull(word.c_str(), &end, 10);
      if (word.empty() || *end || errno || word[0] == '-') {
        Note("not a number: " + word);
        return true;
      }
      numbers.push_back(value);
    }
    if (numbers.empty() || numbers.size() > 2) {
      Note("usage: " + verb + " [CLIENT] INDEX");
      return true;
    }
    const TNxClientNotice notice = verb == "enable" ? TNxClientNotice::kEnable : TNxClientNotice::kDisable;
    if (numbers.size() == 2) {
      if (!clients_.count(numbers[0])) Note("no client #" + std::to_string(numbers[0]));
      else endpoint_.Notify(numbers[0], notice, numbers[1]);
    } else {
      for (const auto& [id, info] : clients_) endpoint_.Notify(id, notice, numbers[0]);
    }
    return true;
  }

  void DetachAll() {
    for (const auto& [id, info] : clients_) endpoint_.Notify(id, TNxClientNotice::kDetach, 0);
  }

 private:
  std::string ProgramOf(std::uint64_t id) const {
    const auto pid = endpoint_.ClientPid(id);
    if (!pid) return "?";
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(*pid) + "/exe", ec);
    return ec ? "?" : exe.string();
  }

  std::string PidText(std::uint64_t id) const {
    const auto pid = endpoint_.ClientPid(id);
    return pid ? " (pid " + std::to_string(*pid) + ")" : "";
  }

  static void Note(const std::string& text) {
    std::fprintf(stderr, "verbaluce-dbgview: %s\n", text.c_str());
  }

  bool Print(std::uint64_t id, const std::vector<std::uint8_t>& data) {
    const auto block = ParseMessageBlock(data);
    if (!block) {
      Note("#" + std::to_string(id) + " sent a malformed block of " + std::to_string(data.size()) + " bytes");
      return true;
    }
    ClientInfo& info = clients_[id];
    std::string text;
    if (block->kind == kNxDebuggerList) {
      const std::vector<std::string> lines = ListLines(block->text);
      info.names.clear();
      for (const std::string& line : lines) {
        info.names.push_back(line.substr(0, line.find('=')));
        if (!text.empty()) text += "; ";
        text += Printable(line);
      }
      if (enable_)
        for (std::size_t i = 0; i < lines.size(); ++i) endpoint_.Notify(id, TNxClientNotice::kEnable, i);
    } else {
      if (block->kind == kNxProgramPath) info.program = NarrowToUtf8(block->text);
      text = Printable(block->text);
    }
    if (!block->data.empty()) {
      std::string_view shown(block->data);
      if (shown.back() == '\0') shown.remove_suffix(1);
      text += " | " + Printable(shown);
    }

    std::string debugger = "-";
    if (block->debugger_index >= 0) {
      const auto index = std::size_t(block->debugger_index);
      debugger = index < info.names.size() && !info.names[index].empty()
                     ? Printable(info.names[index])
                     : "#" + std::to_string(index);
    }
    const std::string line = FormatTime(block->time) + " #" + std::to_string(id) + " " +
                             KindName(block->kind) + " " + debugger + " " + text + "\n";
    return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fflush(stdout) == 0;
  }

  LocalDebugViewer& endpoint_;
  const bool enable_;
  std::map<std::uint64_t, ClientInfo> clients_;
};

}  // namespace

int main(int argc, char** argv) {
  bool enable = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--no-enable") {
      enable = false;
    } else if (arg == "--taskbar") {
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "verbaluce-dbgview: unknown argument %s\n%s", argv[i], kUsage);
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

  const std::filesystem::path folder = DebugTransportFolder();
  if (folder.empty()) {
    std::fputs("verbaluce-dbgview: the per-user debug folder ($XDG_RUNTIME_DIR/verbaluce-dbg or "
               "/tmp/verbaluce-dbg-UID) cannot be made or belongs to another user\n",
               stderr);
    return 2;
  }
  LocalDebugViewer endpoint(folder);
  if (!endpoint.Listening()) {
    std::fprintf(stderr, "verbaluce-dbgview: cannot listen in %s\n", folder.c_str());
    return 2;
  }
  std::fprintf(stderr, "verbaluce-dbgview: listening on %s\n", endpoint.SocketPath().c_str());

  Viewer viewer(endpoint, enable);
  viewer.AttachRunning();

  bool read_commands = true;
  std::string pending_input;
  for (;;) {
    pollfd fds[3] = {{endpoint.Descriptor(), POLLIN, 0},
                     {signal_fd, POLLIN, 0},
                     {read_commands ? STDIN_FILENO : -1, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) break;
    if (fds[0].revents) {
      // A bounded number of events at a time, so that a peer that floods the viewer cannot keep it
      // from its signals and commands.
      bool output_ok = true;
      for (int handled = 0; handled < kEventsAtOnce; ++handled) {
        auto event = endpoint.Next(std::chrono::milliseconds(0));
        if (!event) break;
        if (!viewer.Handle(*event)) output_ok = false;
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
        quit = !viewer.Command(pending_input.substr(0, at));
        pending_input.erase(0, at + 1);
      }
      if (quit) break;
    }
  }
  viewer.DetachAll();
  return 0;
}
