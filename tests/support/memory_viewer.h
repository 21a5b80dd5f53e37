// A transport whose far side is a viewer in this process: it records what the client sends and
// lets a test send the viewer's notices. Used by tests, benchmarks and ScopedLogCapture.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "diag/debug_transport.h"
#include "diag/debug_wire.h"

class InMemoryViewer : public DebugTransport {
 public:
  static constexpr TWindowHandle kViewerWindow = 0x5157;
  static constexpr TWindowHandle kClientWindow = 0xC1;

  enum class EventType { kBroadcast, kViewerMessage, kCopyData };
  struct Event {
    EventType type;
    TWindowHandle window;  // the target (0 for a broadcast)
    std::uint64_t wparam;  // as sent
    std::uint64_t lparam;
    std::vector<std::uint8_t> block;  // copy data only
  };

  // A running viewer answers a client's ask by attaching (with kViewerWindow) and its leave by
  // detaching. Not running by default.
  void SetRunning(bool running);
  // Also enable every debugger of a received debugger list (one enable notice for each of its
  // lines), before the block counts as taken.
  void SetEnableAnnounced(bool on);
  // Keep every event (default) or only count the blocks.
  void SetRecording(bool on);
  // Called with each block as it is taken (any thread).
  void SetBlockHandler(std::function<void(std::span<const std::uint8_t>)> handler);
  // Called by every ProcessNotices.
  void SetProcessNoticesHook(std::function<void()> hook);

  // The viewer sends the "NxDbgClient" notice to the client window; the procedure's answer, or 0
  // when the client window does not exist.
  std::intptr_t Notify(TNxClientNotice notice, std::uint64_t lparam);

  std::vector<Event> Events() const;
  // The copy-data blocks taken so far, parsed.
  std::vector<TNxMessageBlock> Blocks() const;
  std::size_t BlockCount() const;
  void ClearEvents();
  bool ClientWindowAlive() const;

  TWindowHandle CreateClientWindow(TClientWindowProc proc) override;
  void DestroyClientWindow() override;
  void BroadcastViewerMessage(TNxViewerRequest request, TWindowHandle client_window) override;
  void SendViewerMessage(TWindowHandle viewer, TNxViewerRequest request, TWindowHandle client_window) override;
  void SendCopyData(TWindowHandle viewer, std::span<const std::uint8_t> block) override;
  void ProcessNotices(std::chrono::milliseconds wait) override;
  bool ViewerWindowExists() override;

 private:
  void Record(Event event);

  mutable std::mutex mutex_;
  TClientWindowProc proc_;
  bool running_ = false;
  bool enable_announced_ = false;
  bool recording_ = true;
  std::size_t block_count_ = 0;
  std::vector<Event> events_;
  std::function<void(std::span<const std::uint8_t>)> block_handler_;
  std::function<void()> process_notices_hook_;
};
