// Helpers of the Windows transport's tests: viewer windows served on threads of their own (ones that
// behave, ones whose handler never returns, ones whose thread never looks at its messages), a spy
// window that records what reaches every top-level window, and the viewer program as a process
// with its standard streams.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "diag/debug_transport_win32.h"
#include "diag/debug_wire.h"

// Polls the condition every 10 ms for up to 10 s.
bool WaitUntil(const std::function<bool()>& condition);

// The time a call took.
std::chrono::milliseconds TimeOf(const std::function<void()>& call);

// A WindowDebugViewer on a thread of its own that runs a message loop; every event is recorded and
// handed to the handler on that thread.
class ViewerWindowThread {
 public:
  using Event = WindowDebugViewer::Event;
  using Handler = std::function<void(const WindowDebugViewer&, const Event&)>;
  struct Recorded {
    Event::Type type;
    TWindowHandle client;
    std::uint64_t wparam;
    std::uint64_t tag;
    std::vector<std::uint8_t> data;
  };

  // The window exists once the constructor returns.
  explicit ViewerWindowThread(Handler handler = {});
  // Ends the loop and the window.
  ~ViewerWindowThread();
  ViewerWindowThread(const ViewerWindowThread&) = delete;
  ViewerWindowThread& operator=(const ViewerWindowThread&) = delete;

  TWindowHandle Window() const { return window_; }
  // Notify may be called from any thread.
  const WindowDebugViewer& Viewer() const { return *viewer_; }
  std::vector<Recorded> Events() const;
  // The copy-data blocks so far, parsed.
  std::vector<TNxMessageBlock> Blocks() const;
  // Waits (up to 10 s) until the recorded events satisfy the predicate.
  bool WaitFor(const std::function<bool(const std::vector<Recorded>&)>& predicate) const;

 private:
  Handler handler_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Recorded> events_;
  std::unique_ptr<WindowDebugViewer> viewer_;
  TWindowHandle window_ = 0;
  unsigned long thread_id_ = 0;
  std::thread thread_;
};

// As a viewer program behaves: attaches when asked, detaches when the client leaves, and enables
// the debuggers of an announced list before it takes the block.
void BehaveAsViewer(const WindowDebugViewer& viewer, const WindowDebugViewer::Event& event);

// A top-level window that does not answer "NxDbgViewer" or copy data: its window procedure never
// returns (until the object goes), or its thread never looks at its messages. Of the viewer's class
// "TfrmDebugger", or of a class of its own.
class SilentWindow {
 public:
  enum class Kind { kHandlerNeverReturns, kThreadNeverLooks };
  SilentWindow(Kind kind, bool viewer_class);
  ~SilentWindow();
  SilentWindow(const SilentWindow&) = delete;
  SilentWindow& operator=(const SilentWindow&) = delete;

  TWindowHandle Window() const { return window_; }

 private:
  void* release_;  // an event that ends the wait
  TWindowHandle window_ = 0;
  unsigned long thread_id_ = 0;
  std::thread thread_;
};

// A top-level window of a class of its own on a thread of its own that records every
// "NxDbgViewer" and copy-data message it gets and answers at once.
class SpyWindow {
 public:
  struct Message {
    std::uint32_t message;  // "NxDbgViewer" or WM_COPYDATA
    std::uint64_t wparam;
    std::uint64_t lparam;
  };
  SpyWindow();
  ~SpyWindow();
  SpyWindow(const SpyWindow&) = delete;
  SpyWindow& operator=(const SpyWindow&) = delete;

  TWindowHandle Window() const { return window_; }
  std::vector<Message> Messages() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
  TWindowHandle window_ = 0;
  unsigned long thread_id_ = 0;
  std::thread thread_;
};

// The asks ("NxDbgViewer" wParam 1) among the spy's messages that came from the client window.
std::size_t AsksFrom(const std::vector<SpyWindow::Message>& messages, TWindowHandle client);

// The value of the registered message "NxDbgViewer" / "NxDbgClient".
std::uint32_t ViewerMessageId();
std::uint32_t ClientMessageId();

// verbaluce-dbgview.exe as a process: its standard input and output are pipes, its standard
// error goes to a file. Ended at the latest with the object.
class ViewerProcess {
 public:
  ViewerProcess(const std::vector<std::string>& args, const std::filesystem::path& errors);
  ~ViewerProcess();
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  // Writes a command line to its standard input.
  bool Command(const std::string& line);
  // Reads lines from its standard output until there are count of them or 10 s passed.
  std::vector<std::string> ReadLines(std::size_t count);
  // Waits up to 10 s for it to end; its exit status, -1 when it did not end.
  int WaitExit();

 private:
  void* process_ = nullptr;
  void* input_ = nullptr;
  void* output_ = nullptr;
  std::string pending_;
};

// The viewer's lines without their time, which must have the form "YYYY-MM-DD HH:MM:SS.mmm ".
std::vector<std::string> WithoutTime(const std::vector<std::string>& lines);

// A file's content; "" when it cannot be read.
std::string ReadFileText(const std::filesystem::path& file);
