// The window-message layer between the debug log client and a log viewer, as an interface: the
// client channel broadcasts its "NxDbgViewer" request, sends "NxDbgViewer" messages and copy-data
// blocks to the viewer's window, and receives the viewer's "NxDbgClient" notices through its
// client window procedure.
//
// Implementations: the platform's transport that MakePlatformDebugTransport makes (Linux:
// local_transport_posix.h, a per-user socket folder), and the tests' in-memory viewer.
//
// Threads: every operation except ProcessNotices may be called from any thread. The client window
// procedure is called from inside Broadcast/SendViewerMessage/SendCopyData (notices that arrive
// while the call waits) and from ProcessNotices; it must not call back into the transport.
//
// Logging must never hurt the program that logs: every wait of a transport on a viewer is bounded.
// A viewer that does not answer in time is treated as absent (by a broadcast) or as gone (by a
// message to it); the Win32 transport bounds its waits with SendMessageTimeout.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

// A window of the message layer; 0 names no window.
using TWindowHandle = std::uint64_t;

// The wParam of the client's "NxDbgViewer" messages; lParam is the client window.
enum class TNxViewerRequest : std::uint64_t {
  kAsk = 1,    // broadcast: a client asks for a viewer
  kLeave = 2,  // to the viewer window: the client leaves
};

// The wParam of the viewer's "NxDbgClient" notices to the client window.
enum class TNxClientNotice : std::uint64_t {
  kAttach = 1,   // lParam: the viewer window, to be remembered
  kDetach = 2,   // lParam ignored: the viewer window is forgotten
  kEnable = 4,   // lParam: the index of the debugger to enable
  kDisable = 5,  // lParam: the index of the debugger to disable
};

constexpr std::uint64_t WParam(TNxViewerRequest request) { return static_cast<std::uint64_t>(request); }
constexpr std::uint64_t WParam(TNxClientNotice notice) { return static_cast<std::uint64_t>(notice); }

// The client window procedure: (wParam, lParam) -> result. It receives the "NxDbgClient" notices,
// and answers any other wParam as well.
using TClientWindowProc = std::function<std::intptr_t(std::uint64_t wparam, std::uint64_t lparam)>;

class DebugTransport {
 public:
  virtual ~DebugTransport() = default;

  // Creates the hidden client window whose procedure receives the viewer's notices; returns its
  // handle (never 0).
  virtual TWindowHandle CreateClientWindow(TClientWindowProc proc) = 0;
  // Destroys the client window: from then on notices are dropped. Messages can still be sent.
  virtual void DestroyClientWindow() = 0;

  // "NxDbgViewer" to every viewer, synchronously: returns when each has processed it, or after a
  // short time in all (about 100 ms, however many viewers do not answer); a viewer that has not
  // answered by then is skipped.
  virtual void BroadcastViewerMessage(TNxViewerRequest request, TWindowHandle client_window) = 0;
  // "NxDbgViewer" to one viewer window; returns when the viewer has processed it, or when it has
  // not within the transport's timeout: the viewer is then gone (a detach notice follows).
  virtual void SendViewerMessage(TWindowHandle viewer, TNxViewerRequest request, TWindowHandle client_window) = 0;
  // One copy-data block (dwData 0, at most kNxMaxBlockSize bytes) to the viewer window; returns
  // when the viewer has taken it, is gone, or has not taken it within the timeout (then gone as
  // above). A handle that names no viewer sends nothing.
  virtual void SendCopyData(TWindowHandle viewer, std::span<const std::uint8_t> block) = 0;

  // Handles the notices that are pending, waiting up to `wait` for the first (main thread).
  virtual void ProcessNotices(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) = 0;
  // A descriptor that becomes readable when notices are pending, for an event loop; -1 if none.
  virtual int NoticeDescriptor() const { return -1; }
  // True when a viewer is running and can be reached.
  virtual bool ViewerWindowExists() = 0;
};

// The transport of the platform the program runs on.
std::shared_ptr<DebugTransport> MakePlatformDebugTransport();
