/*
 * Plays the viewer's side of the debug channel in memory. The client registers a window procedure,
 * and notices reach it through Notify; requests and blocks from the client are recorded as events
 * when recording is on. A running viewer answers a request to attach or leave with the matching
 * notice, sent from within the client's own call. One mutex guards all state and is released
 * before the client's procedure or the notices hook runs.
 */
#include "support/memory_viewer.h"

void InMemoryViewer::SetRunning(bool running) {
  std::lock_guard lock(mutex_);
  running_ = running;
}

void InMemoryViewer::SetEnableAnnounced(bool on) {
  std::lock_guard lock(mutex_);
  enable_announced_ = on;
}

void InMemoryViewer::SetRecording(bool on) {
  std::lock_guard lock(mutex_);
  recording_ = on;
}

void InMemoryViewer::SetBlockHandler(std::function<void(std::span<const std::uint8_t>)> handler) {
  std::lock_guard lock(mutex_);
  block_handler_ = std::move(handler);
}

void InMemoryViewer::SetProcessNoticesHook(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  process_notices_hook_ = std::move(hook);
}

// The procedure is copied under the lock and called after its release, so the client may call back
// into this viewer while handling the notice. Without a client window the result is 0.
std::intptr_t InMemoryViewer::Notify(TNxClientNotice notice, std::uint64_t lparam) {
  TClientWindowProc proc;
  {
    std::lock_guard lock(mutex_);
    proc = proc_;
  }
  return proc ? proc(WParam(notice), lparam) : 0;
}

std::vector<InMemoryViewer::Event> InMemoryViewer::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// Blocks that cannot be parsed are left out, so the result can be shorter than BlockCount, which
// also counts blocks sent while recording is off.
std::vector<TNxMessageBlock> InMemoryViewer::Blocks() const {
  std::vector<TNxMessageBlock> blocks;
  for (const Event& event : Events()) {
    if (event.type != EventType::kCopyData) continue;
    if (auto parsed = ParseMessageBlock(event.block)) blocks.push_back(std::move(*parsed));
  }
  return blocks;
}

std::size_t InMemoryViewer::BlockCount() const {
  std::lock_guard lock(mutex_);
  return block_count_;
}

void InMemoryViewer::ClearEvents() {
  std::lock_guard lock(mutex_);
  events_.clear();
  block_count_ = 0;
}

bool InMemoryViewer::ClientWindowAlive() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(proc_);
}

void InMemoryViewer::Record(Event event) {
  std::lock_guard lock(mutex_);
  if (recording_) events_.push_back(std::move(event));
}

TWindowHandle InMemoryViewer::CreateClientWindow(TClientWindowProc proc) {
  std::lock_guard lock(mutex_);
  proc_ = std::move(proc);
  return kClientWindow;
}

void InMemoryViewer::DestroyClientWindow() {
  std::lock_guard lock(mutex_);
  proc_ = nullptr;
}

void InMemoryViewer::BroadcastViewerMessage(TNxViewerRequest request, TWindowHandle client_window) {
  Record({EventType::kBroadcast, 0, WParam(request), client_window, {}});
  bool running;
  {
    std::lock_guard lock(mutex_);
    running = running_;
  }
  // The running flag was read in a scope of its own because Notify takes the same mutex.
  if (running && request == TNxViewerRequest::kAsk) Notify(TNxClientNotice::kAttach, kViewerWindow);
}

void InMemoryViewer::SendViewerMessage(TWindowHandle viewer, TNxViewerRequest request,
                                       TWindowHandle client_window) {
  Record({EventType::kViewerMessage, viewer, WParam(request), client_window, {}});
  bool running;
  {
    std::lock_guard lock(mutex_);
    running = running_;
  }
  if (running && viewer == kViewerWindow && request == TNxViewerRequest::kLeave) Notify(TNxClientNotice::kDetach, 0);
}

void InMemoryViewer::SendCopyData(TWindowHandle viewer, std::span<const std::uint8_t> block) {
  bool enable;
  {
    // Taken one at a time and in order, as a viewer's window takes them.
    std::lock_guard lock(mutex_);
    ++block_count_;
    if (recording_)
      events_.push_back({EventType::kCopyData, viewer, 0, 0, {block.begin(), block.end()}});
    // The handler runs with the lock held, so it must not wait for another thread that uses this
    // viewer.
    if (block_handler_) block_handler_(block);
    enable = enable_announced_;
  }
  if (!enable) return;
  const auto parsed = ParseMessageBlock(block);
  if (!parsed || parsed->kind != kNxDebuggerList) return;
  // One enable notice goes out for each line end in the list: "A\r\nB\r\n" enables indexes 0 and
  // 1, and text after the last line end is not counted.
  std::uint64_t index = 0;
  for (std::size_t at = parsed->text.find("\r\n"); at != std::string::npos;
       at = parsed->text.find("\r\n", at + 2))
    Notify(TNxClientNotice::kEnable, index++);
}

// The time limit is ignored and nothing waits here. The hook is called on a copy outside the lock,
// so it may send notices or replace itself.
void InMemoryViewer::ProcessNotices(std::chrono::milliseconds) {
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    hook = process_notices_hook_;
  }
  if (hook) hook();
}

bool InMemoryViewer::ViewerWindowExists() {
  std::lock_guard lock(mutex_);
  return running_;
}
