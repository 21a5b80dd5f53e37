// The debug log client: log objects (debuggers) that send diagnostic messages to an external log
// viewer through a channel. All logging of the system goes through DefaultDebugger:
//
//   DefaultDebugger->LogMessage("Loading the index");
//
// A log call never fails and never throws. While no viewer wants a debugger's messages, a call
// costs two atomic loads: texts are taken as views and nothing is built or allocated. The first
// call through a debugger makes the one attempt to find a viewer (Connect).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diag/DebugLogIntf.h"
#include "diag/debug_transport.h"

class TNxDebugger {
 public:
  // Registers with DebugChannel (a debugger made while there is no channel logs nothing).
  TNxDebugger(std::string name, std::string description);
  TNxDebugger(std::string name, std::string description, TNxCustomDebuggerChannel& channel);
  // Unregisters; logs "Debugger destroyed too early." first unless the process is ending.
  ~TNxDebugger();
  TNxDebugger(const TNxDebugger&) = delete;
  TNxDebugger& operator=(const TNxDebugger&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Description() const { return description_; }
  bool Enabled() const { return enabled_.load(std::memory_order_relaxed); }
  bool FirstUse() const { return first_use_.load(std::memory_order_relaxed); }

  // The five log operations; each returns true.
  bool LogMessage(std::string_view msg);
  bool LogError(std::string_view msg);
  // The data text is sent with the text-data type, followed by one zero byte (none when empty).
  bool LogMessageData(std::string_view msg, std::string_view data);
  bool EnterMethod(std::string_view name);
  bool LeaveMethod(std::string_view name);

 private:
  friend bool CheckEnabled(TNxDebugger& debugger);
  friend void SendDesc(TNxDebugger& debugger, TNxDebugMessageDesc desc);
  friend class TNxCustomDebuggerChannel;
  struct Inert {};
  friend TNxDebugger* InertDebugger();
  explicit TNxDebugger(Inert);

  void ConnectOnFirstUse();
  void Deliver(std::uint32_t kind, std::string_view text) noexcept;
  void DeliverData(std::string_view msg, std::string_view data) noexcept;

  std::string name_;
  std::string description_;
  std::atomic<bool> first_use_{true};
  std::atomic<bool> enabled_{false};
  TNxCustomDebuggerChannel* channel_ = nullptr;
};

// Runs the channel's Connect on a debugger's first use (when not yet connected) and tells
// whether the debugger's messages are wanted.
inline bool CheckEnabled(TNxDebugger& debugger) {
  if (debugger.first_use_.load(std::memory_order_relaxed)) [[unlikely]]
    debugger.ConnectOnFirstUse();
  return debugger.enabled_.load(std::memory_order_relaxed);
}

// Hands a copy of the descriptor to the debugger's channel if the debugger is still enabled.
void SendDesc(TNxDebugger& debugger, TNxDebugMessageDesc desc);

inline bool TNxDebugger::LogMessage(std::string_view msg) {
  if (CheckEnabled(*this)) Deliver(kNxMessage, msg);
  return true;
}
inline bool TNxDebugger::LogError(std::string_view msg) {
  if (CheckEnabled(*this)) Deliver(kNxError, msg);
  return true;
}
inline bool TNxDebugger::LogMessageData(std::string_view msg, std::string_view data) {
  if (CheckEnabled(*this)) DeliverData(msg, data);
  return true;
}
inline bool TNxDebugger::EnterMethod(std::string_view name) {
  if (CheckEnabled(*this)) Deliver(kNxEnterMethod, name);
  return true;
}
inline bool TNxDebugger::LeaveMethod(std::string_view name) {
  if (CheckEnabled(*this)) Deliver(kNxLeaveMethod, name);
  return true;
}

// The channel to a viewer over a window-message transport: finds a viewer by broadcasting,
// delivers every message as one copy-data block and waits until the viewer has taken it, and
// follows the viewer's notices (attach, detach, enable, disable) in its client window procedure.
class TNxViewerChannel : public TNxCustomDebuggerChannel {
 public:
  explicit TNxViewerChannel(std::shared_ptr<DebugTransport> transport);
  // Destroys the client window, clears every remaining debugger's flag, empties the list and,
  // if connected, disconnects.
  ~TNxViewerChannel() override;

  bool IsConnected() const override { return viewer_window_.load(std::memory_order_acquire) != 0; }
  void Send(TNxDebugger* debugger, const TNxDebugMessageDesc& desc) override;
  void Connect() override;
  void Disconnect() override;

  // The client window procedure for the "NxDbgClient" notices (TNxClientNotice): attach
  // (lParam the viewer's window), detach (the viewer window is forgotten and every debugger
  // disabled), enable and disable (lParam a debugger index; an unknown index is ignored). Answers
  // 0 to those and 1 to any other wParam.
  std::intptr_t ClientWindowProc(std::uint64_t wparam, std::uint64_t lparam);

  TWindowHandle ViewerWindow() const { return viewer_window_.load(std::memory_order_acquire); }
  TWindowHandle ClientWindow() const { return client_window_.load(std::memory_order_acquire); }
  std::shared_ptr<DebugTransport> Transport() const;
  // Handles the viewer's pending notices (main thread, for programs with an event loop).
  void ProcessNotices();
  // The transport's descriptor to watch for notices, -1 if none.
  int NoticeDescriptor() const;

  // The time written into each block, days since 30 December 1899 in local time. Tests fix it.
  void SetClock(std::function<double()> clock);

  // For a test's log capture: moves the channel to another transport (a new client window, no
  // viewer) and back. The saved state holds the transport, both windows and every debugger's flags.
  struct SavedState {
    std::shared_ptr<DebugTransport> transport;
    TWindowHandle viewer_window = 0;
    TWindowHandle client_window = 0;
    std::vector<SavedFlags> flags;
  };
  SavedState ReplaceTransport(std::shared_ptr<DebugTransport> transport);
  void RestoreState(SavedState state);

 protected:
  void ProcessPendingMessages() override;
  bool ViewerWindowExists() override;

 private:
  std::vector<std::uint8_t> BuildBlock(TNxDebugger* debugger, const TNxDebugMessageDesc& desc) const;

  mutable std::mutex transport_mutex_;  // guards transport_ and clock_
  std::shared_ptr<DebugTransport> transport_;
  std::function<double()> clock_;
  std::atomic<TWindowHandle> viewer_window_{0};
  std::atomic<TWindowHandle> client_window_{0};
};

// The process-wide objects, created by CreateDebugLog at process start and destroyed by
// DestroyDebugLog at its end. DefaultDebugger ("General", "All nonspecific messages") is never
// null: before creation and after destruction it is a debugger that logs nothing.
extern TNxViewerChannel* DebugChannel;
extern TNxDebugger* DefaultDebugger;

// Creates DebugChannel on the local transport, then DefaultDebugger.
void CreateDebugLog();
// Sets the finalizing flag, destroys DefaultDebugger, then DebugChannel.
void DestroyDebugLog();
