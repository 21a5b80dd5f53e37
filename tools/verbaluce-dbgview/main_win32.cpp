// verbaluce-dbgview on Windows: a log viewer for the debug log client over window messages, a
// console program with a hidden window of the class "TfrmDebugger".
//
// It attaches to the clients of the desktop that are already running and to every client that
// asks later, shows each client's program path and debugger list, enables the debuggers it is told
// of, and prints every message on standard output as UTF-8 (viewer_session.h has the line format).
// Commands come from standard input; "quit", closing its window, the end of the console or Ctrl+C
// detach it from every client and end it.
#include <windows.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/process.h"
#include "diag/debug_transport_win32.h"
#include "viewer_session.h"

namespace {

// Thread messages of the main loop.
constexpr UINT kCommandsWaiting = WM_APP + 1;  // lines wait in the command queue
constexpr UINT kEnd = WM_APP + 2;              // end the viewer
// How often the viewer looks whether its clients' windows still exist.
constexpr UINT kGoneCheckMs = 250;

// The window transport's viewer end as the session sees it: clients are numbered in order of
// arrival and named by their client windows.
class WindowEndpoint : public ViewerEndpoint {
 public:
  explicit WindowEndpoint(const WindowDebugViewer& viewer) : viewer_(viewer) {}

  TWindowHandle Window() const override { return viewer_.Window(); }
  bool Notify(std::uint64_t client, TNxClientNotice notice, std::uint64_t lparam) override {
    const auto it = windows_.find(client);
    return it != windows_.end() && viewer_.Notify(it->second, notice, lparam);
  }
  std::optional<unsigned long> ClientPid(std::uint64_t client) const override {
    const auto it = windows_.find(client);
    return it == windows_.end() ? std::nullopt : WindowDebugViewer::WindowProcess(it->second);
  }

  // The client's number, given at its first message.
  std::uint64_t ClientOf(TWindowHandle window) {
    const auto it = numbers_.find(window);
    if (it != numbers_.end()) return it->second;
    const std::uint64_t number = next_++;
    numbers_[window] = number;
    windows_[number] = window;
    return number;
  }
  // A block that does not name its client is taken as the last asking client's.
  std::uint64_t SenderOf(TWindowHandle window) {
    if (!window && last_asking_) return last_asking_;
    return ClientOf(window);
  }
  void Asked(std::uint64_t client) { last_asking_ = client; }

  // The clients whose windows are gone, forgotten.
  std::vector<std::uint64_t> TakeGone() {
    std::vector<std::uint64_t> gone;
    for (auto it = windows_.begin(); it != windows_.end();) {
      if (WindowDebugViewer::WindowExists(it->second)) {
        ++it;
        continue;
      }
      gone.push_back(it->first);
      numbers_.erase(it->second);
      if (last_asking_ == it->first) last_asking_ = 0;
      it = windows_.erase(it);
    }
    return gone;
  }

 private:
  const WindowDebugViewer& viewer_;
  std::map<TWindowHandle, std::uint64_t> numbers_;
  std::map<std::uint64_t, TWindowHandle> windows_;
  std::uint64_t next_ = 1;
  std::uint64_t last_asking_ = 0;
};

// Lines read from standard input on a thread of their own, handed to the main loop.
class CommandReader {
 public:
  explicit CommandReader(DWORD main_thread) : main_thread_(main_thread) {}

  // Reads until the end of the input; the thread is left to the process end.
  void Start() {
    std::thread([this] { Read(); }).detach();
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
  }

 private:
  void Read() {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (!input || input == INVALID_HANDLE_VALUE) return;
    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      pending.append(buffer, got);
      bool added = false;
      for (std::size_t at; (at = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pending.erase(0, at + 1);
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
        added = true;
      }
      if (added) ::PostThreadMessageW(main_thread_, kCommandsWaiting, 0, 0);
    }
    // Without input the viewer runs on until it is ended otherwise.
  }

  const DWORD main_thread_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

DWORD main_thread_id = 0;
HANDLE ended = nullptr;

// Ctrl+C, Ctrl+Break and the console's end: the main loop detaches and ends, for which the system
// gives this handler a few seconds.
BOOL WINAPI OnConsoleEvent(DWORD) {
  ::PostThreadMessageW(main_thread_id, kEnd, 0, 0);
  ::WaitForSingleObject(ended, 3000);
  return TRUE;
}

}  // namespace

int main(int, char**) {
  UseBinaryUtf8Streams();
  const std::string usage = ViewerUsage("/taskbar");
  const std::vector<std::string> arguments = Utf8Arguments(0, nullptr);
  bool enable = true;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "--no-enable") {
      enable = false;
    } else if (arg == "/taskbar" || arg == "--taskbar") {
    } else if (arg == "--help" || arg == "-h" || arg == "/?") {
      std::fwrite(usage.data(), 1, usage.size(), stdout);
      return 0;
    } else {
      ViewerSession::Note("unknown argument " + arg);
      std::fwrite(usage.data(), 1, usage.size(), stderr);
      return 2;
    }
  }

  main_thread_id = ::GetCurrentThreadId();
  ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The thread's message queue exists before anyone posts to it.
  MSG message;
  ::PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);

  std::unique_ptr<WindowEndpoint> endpoint;
  std::unique_ptr<ViewerSession> session;
  bool output_ok = true;
  WindowDebugViewer viewer([&](const WindowDebugViewer::Event& event) {
    if (!session) return;
    if (event.type == WindowDebugViewer::Event::Type::kClose) {
      ::PostThreadMessageW(main_thread_id, kEnd, 0, 0);
    } else if (event.type == WindowDebugViewer::Event::Type::kViewerMessage) {
      const std::uint64_t client = endpoint->ClientOf(event.client);
      if (event.wparam == WParam(TNxViewerRequest::kAsk)) endpoint->Asked(client);
      session->ViewerMessage(client, event.wparam);
    } else if (!session->CopyData(endpoint->SenderOf(event.client), event.data) && output_ok) {
      output_ok = false;
      ::PostThreadMessageW(main_thread_id, kEnd, 0, 0);
    }
  });
  if (!viewer.Window()) {
    ViewerSession::Note("cannot make the viewer window");
    return 2;
  }
  endpoint = std::make_unique<WindowEndpoint>(viewer);
  session = std::make_unique<ViewerSession>(*endpoint, enable);
  char window_text[32];
  std::snprintf(window_text, sizeof window_text, "0x%llX", static_cast<unsigned long long>(viewer.Window()));
  ViewerSession::Note(std::string("listening as window ") + window_text);

  // A client whose thread is busy takes the attach later: the notice waits in its queue.
  for (const TWindowHandle client_window : WindowDebugViewer::ClientWindows()) {
    const std::uint64_t client = endpoint->ClientOf(client_window);
    viewer.Notify(client_window, TNxClientNotice::kAttach, viewer.Window());
    if (WindowDebugViewer::WindowExists(client_window)) session->AttachedToRunning(client);
  }

  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  CommandReader commands(main_thread_id);
  commands.Start();
  ::SetTimer(nullptr, 0, kGoneCheckMs, nullptr);

  bool running = true;
  while (running && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd) {
      ::DispatchMessageW(&message);
      continue;
    }
    switch (message.message) {
      case kCommandsWaiting:
        for (const std::string& line : commands.Take())
          if (running && !session->Command(line)) running = false;
        break;
      case kEnd:
        running = false;
        break;
      case WM_TIMER:
        for (const std::uint64_t client : endpoint->TakeGone()) session->Gone(client);
        break;
    }
  }
  session->DetachAll();
  std::fflush(stdout);
  ::SetEvent(ended);
  return 0;
}
