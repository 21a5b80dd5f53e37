// The debug log's window-message transport on Windows, both ends.
//
// The client: a hidden top-level window of the class "TDebuggerClientWindow" on the thread that
// makes it (the main thread), the registered messages "NxDbgViewer" and "NxDbgClient", the ask to
// every top-level window of the desktop and one WM_COPYDATA a message (wParam the client window,
// dwData 0). The viewer: a hidden top-level window of the class "TfrmDebugger".
//
// The viewer's notices are messages sent to the client window, so they are handled by the thread
// that made it: while it runs its message loop, while it waits in a message of its own (its log
// calls), in ProcessNotices, or while it waits for another thread with JoinHandlingSentMessages.
// A log call on another thread does not need them: it waits for the viewer only.
//
// Logging must never hurt the program that logs: every message goes out with SendMessageTimeout.
//  - The ask waits for the windows one after another, for the broadcast time (100 ms) in all;
//    windows of the viewer's class are asked first. A window asked when that time is spent is told
//    without being waited for; a viewer among them attaches when it gets to it.
//  - A window whose thread does not look at its messages (hung) or has ended is not waited for.
//  - A viewer that does not take a message within the timeout (1 s), or whose window is gone, is
//    treated as gone: the client window procedure gets a detach notice.
//  - Those waits are bounded by the viewer's budget as well (viewer_budget.h: 100 ms in total
//    within any second): a viewer that would make the client wait longer is treated as gone and
//    is not asked, nor taken when it attaches, again.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "diag/debug_transport.h"
#include "diag/viewer_budget.h"

inline constexpr std::chrono::milliseconds kDebugTransportTimeout{1000};
inline constexpr std::chrono::milliseconds kBroadcastTimeout{100};
// How long a viewer's notice waits for a client: shorter than a client's wait for the viewer, so
// that a client whose window thread is busy gets its answer before it gives the viewer up.
inline constexpr std::chrono::milliseconds kNoticeTimeout{500};

// The client end.
class WindowDebugTransport : public DebugTransport {
 public:
  // `timeout` bounds the wait for a viewer to take one message, `wait_budget` all the waits for
  // one viewer within a second, `broadcast_timeout` the ask.
  explicit WindowDebugTransport(std::chrono::milliseconds timeout = kDebugTransportTimeout,
                                std::chrono::milliseconds broadcast_timeout = kBroadcastTimeout,
                                std::chrono::milliseconds wait_budget = kViewerWaitBudget);
  ~WindowDebugTransport() override;
  WindowDebugTransport(const WindowDebugTransport&) = delete;
  WindowDebugTransport& operator=(const WindowDebugTransport&) = delete;

  // The window belongs to the calling thread; made again, the earlier one goes first.
  TWindowHandle CreateClientWindow(TClientWindowProc proc) override;
  // From another thread the window is asked to go; its thread destroys it when it next handles
  // sent messages. Notices are dropped from the call on.
  void DestroyClientWindow() override;
  void BroadcastViewerMessage(TNxViewerRequest request, TWindowHandle client_window) override;
  void SendViewerMessage(TWindowHandle viewer, TNxViewerRequest request, TWindowHandle client_window) override;
  void SendCopyData(TWindowHandle viewer, std::span<const std::uint8_t> block) override;
  // Handles the messages sent to the calling thread's windows (the client window's thread).
  void ProcessNotices(std::chrono::milliseconds wait) override;
  // True while a window of the class "TfrmDebugger" exists.
  bool ViewerWindowExists() override;

  struct WindowState;  // what the client window procedure works with

 private:
  // Sends the message to the viewer and waits until it has taken it, within the timeout and the
  // viewer's budget. A viewer that does not take it, or costs more than its budget, is gone; one
  // that was too slow is refused from then on.
  void SendToViewer(TWindowHandle viewer, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
  // Tells the client window procedure that the viewer is gone, when it is the attached one.
  void ViewerGone(TWindowHandle viewer);

  const std::chrono::milliseconds timeout_;
  const std::chrono::milliseconds broadcast_timeout_;
  const std::uint32_t viewer_message_;
  std::shared_ptr<WindowState> state_;  // shared with the client window, which may outlive this
};

// The viewer end, for a viewer program and tests: a hidden top-level window of the class
// "TfrmDebugger" on the thread that makes it, which must handle its messages. A client's messages
// reach the handler from inside the window procedure, while the client waits; a notice sent from
// the handler (Notify) reaches the client before its call returns.
class WindowDebugViewer {
 public:
  struct Event {
    enum class Type {
      kViewerMessage,  // "NxDbgViewer": wparam the request, client its lParam
      kCopyData,       // one block in data (valid while the handler runs); client the wParam
      kClose           // the window was asked to close (WM_CLOSE); it stays until the object goes
    };
    Type type;
    TWindowHandle client;  // the client window, 0 when the client did not name it
    std::uint64_t wparam = 0;
    std::uint64_t tag = 0;  // the copy data's dwData
    std::span<const std::uint8_t> data;
  };
  using Handler = std::function<void(const Event&)>;

  explicit WindowDebugViewer(Handler handler);
  // Destroys the window.
  ~WindowDebugViewer();
  WindowDebugViewer(const WindowDebugViewer&) = delete;
  WindowDebugViewer& operator=(const WindowDebugViewer&) = delete;

  // The viewer window; 0 when it could not be made.
  TWindowHandle Window() const { return window_; }
  // Sends the "NxDbgClient" notice to the client window and waits until the client has handled
  // it, at most kNoticeTimeout; false when the window is gone or did not answer in time.
  bool Notify(TWindowHandle client, TNxClientNotice notice, std::uint64_t lparam) const;

  // The client windows of the desktop.
  static std::vector<TWindowHandle> ClientWindows();
  // True while the window exists.
  static bool WindowExists(TWindowHandle window);
  // The process that made the window.
  static std::optional<unsigned long> WindowProcess(TWindowHandle window);

  struct WindowState;  // what the viewer window procedure works with

 private:
  std::unique_ptr<WindowState> state_;
  TWindowHandle window_ = 0;
};
