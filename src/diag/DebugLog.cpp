/*
 * Carries log messages from debuggers to a viewer through a replaceable transport. Deliver and
 * DeliverData fill a description and pass it to SendDesc, which drops it when the debugger is not
 * enabled; the channel's Send then adds the time and the debugger's index and hands the block to
 * the transport. In the other direction, ClientWindowProc takes the viewer's notices, which set
 * the viewer window and the enabled flags. CreateDebugLog and DestroyDebugLog bound the life of
 * the process-wide objects; outside it DefaultDebugger is the inert debugger.
 */
#include "diag/DebugLog.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/codepage.h"
#include "base/native_file.h"
#include "base/process.h"
#include "diag/debug_transport.h"
#include "diag/debug_wire.h"

namespace {

// Set at process end before the process-wide debuggers are destroyed.
std::atomic<bool> finalizing{false};

// The running program's executable as a narrow path.
std::string ExecutablePathText() { return Utf8ToNarrow(PathToUtf8(ExecutablePath())); }

double CurrentLocalDays() { return LocalDays(std::chrono::system_clock::now()); }

}  // namespace

TNxDebugger* InertDebugger();

TNxViewerChannel* DebugChannel = nullptr;
TNxDebugger* DefaultDebugger = InertDebugger();

// ---- TNxDebugger

TNxDebugger::TNxDebugger(std::string name, std::string description)
    : name_(std::move(name)), description_(std::move(description)), channel_(DebugChannel) {
  // Without a channel there is nothing to connect, so the flag is cleared and ConnectOnFirstUse
  // returns at once.
  if (channel_) channel_->AddDebugger(this);
  else first_use_.store(false, std::memory_order_relaxed);
}

TNxDebugger::TNxDebugger(std::string name, std::string description, TNxCustomDebuggerChannel& channel)
    : name_(std::move(name)), description_(std::move(description)), channel_(&channel) {
  channel_->AddDebugger(this);
}

TNxDebugger::TNxDebugger(Inert) : first_use_(false) {}

TNxDebugger::~TNxDebugger() {
  if (!channel_) return;
  // Logged before RemoveDebugger, while the channel still lists this debugger and can find its
  // index.
  if (!finalizing.load()) LogError("Debugger destroyed too early.");
  if (channel_) channel_->RemoveDebugger(this);
}

void TNxDebugger::ConnectOnFirstUse() {
  // The atomic exchange lets one caller through even when several threads log at once. The flag is
  // down before Connect runs, so a failed attempt is not repeated here.
  if (!first_use_.exchange(false)) return;
  try {
    if (channel_ && !channel_->IsConnected()) channel_->Connect();
  } catch (...) {
    // Logging never fails; a channel that cannot connect just stays unconnected.
  }
}

void TNxDebugger::Deliver(std::uint32_t kind, std::string_view text) noexcept {
  TNxDebugMessageDesc desc;
  desc.kind = kind;
  desc.text = text;
  try {
    SendDesc(*this, desc);
  } catch (...) {
  }
}

void TNxDebugger::DeliverData(std::string_view msg, std::string_view data) noexcept {
  try {
    // The data goes out with its terminating zero byte, which a view need not have; a short text
    // gets it in a buffer on the stack.
    char small[256];
    std::string large;
    const char* terminated = small;
    // The comparison is strict to leave room for the zero byte: 255 bytes still fit on the stack,
    // 256 go to the string.
    if (data.size() < sizeof small) {
      std::memcpy(small, data.data(), data.size());
      small[data.size()] = '\0';
    } else {
      large.assign(data);
      terminated = large.c_str();
    }
    // The data length counts the zero byte, so "abc" is sent as 4, but empty data as 0 rather than
    // 1.
    TNxDebugMessageDesc desc;
    desc.kind = kNxMessage;
    desc.text = msg;
    desc.data_type = kNxTextDataType;
    // A data text beyond the field's range is sent as far as the field reaches (and cut).
    desc.data_length =
        data.empty() ? 0 : static_cast<std::int32_t>(std::min<std::size_t>(data.size() + 1, INT32_MAX));
    desc.data = reinterpret_cast<const std::uint8_t*>(terminated);
    SendDesc(*this, desc);
  } catch (...) {
  }
}

void SendDesc(TNxDebugger& debugger, TNxDebugMessageDesc desc) {
  const TNxDebugMessageDesc copy = desc;
  // The enabled check is made here and not in the channel's Send, so what Connect sends directly
  // is not subject to it.
  if (CheckEnabled(debugger) && debugger.channel_) debugger.channel_->Send(&debugger, copy);
}

// ---- TNxViewerChannel

TNxViewerChannel::TNxViewerChannel(std::shared_ptr<DebugTransport> transport)
    : transport_(std::move(transport)), clock_(&CurrentLocalDays) {
  client_window_.store(transport_->CreateClientWindow(
      [this](std::uint64_t wparam, std::uint64_t lparam) { return ClientWindowProc(wparam, lparam); }));
}

TNxViewerChannel::~TNxViewerChannel() {
  try {
    // The window's callback holds a bare pointer to this channel, so the window goes first, before
    // the list that notices act on is cleared.
    Transport()->DestroyClientWindow();
    ClearList();
    if (IsConnected()) Disconnect();
  } catch (...) {
  }
}

std::shared_ptr<DebugTransport> TNxViewerChannel::Transport() const {
  // The lock covers only the copy. The caller's shared pointer keeps the transport alive even if
  // ReplaceTransport swaps it during the call.
  std::lock_guard lock(transport_mutex_);
  return transport_;
}

void TNxViewerChannel::Send(TNxDebugger* debugger, const TNxDebugMessageDesc& desc) {
  if (!IsConnected()) return;
  // Index -1 marks a message that belongs to no debugger, such as the program path.
  const std::int32_t index = debugger ? IndexOf(debugger) : -1;
  std::shared_ptr<DebugTransport> transport;
  double time;
  {
    // The clock runs under the lock, so it should not call back into methods that take it; the
    // sending below happens after the lock is released.
    std::lock_guard lock(transport_mutex_);
    transport = transport_;
    time = clock_();
  }
  transport->SendCopyData(ViewerWindow(), BuildMessageBlock(index, desc, time));
}

void TNxViewerChannel::Connect() {
  // The client window goes along so that the viewer can answer with a kAttach notice. Send drops
  // the program path below if the channel is not connected by then.
  Transport()->BroadcastViewerMessage(TNxViewerRequest::kAsk, ClientWindow());

  const std::string path = ExecutablePathText();
  TNxDebugMessageDesc program;
  program.kind = kNxProgramPath;
  program.text = path;
  Send(nullptr, program);

  SendDebuggerList();
}

void TNxViewerChannel::Disconnect() {
  Transport()->SendViewerMessage(ViewerWindow(), TNxViewerRequest::kLeave, ClientWindow());
  ClearEnabledFlags();
}

// Returns 0 for a notice it handled and 1 for an unknown one. The meaning of lparam depends on the
// notice: the viewer window for kAttach, the debugger to switch for kEnable and kDisable, unused
// for kDetach.
std::intptr_t TNxViewerChannel::ClientWindowProc(std::uint64_t wparam, std::uint64_t lparam) {
  switch (const auto notice = static_cast<TNxClientNotice>(wparam)) {
    case TNxClientNotice::kAttach:
      viewer_window_.store(lparam, std::memory_order_release);
      return 0;
    case TNxClientNotice::kDetach:
      // No viewer wants the messages any more; one that attaches again enables what it wants.
      viewer_window_.store(0, std::memory_order_release);
      ClearEnabledFlags();
      return 0;
    case TNxClientNotice::kEnable:
    case TNxClientNotice::kDisable:
      SetDebuggerEnabled(lparam, notice == TNxClientNotice::kEnable);
      return 0;
    default:
      return 1;
  }
}

void TNxViewerChannel::ProcessNotices() { Transport()->ProcessNotices(); }

int TNxViewerChannel::NoticeDescriptor() const { return Transport()->NoticeDescriptor(); }

void TNxViewerChannel::SetClock(std::function<double()> clock) {
  std::lock_guard lock(transport_mutex_);
  // An empty function brings back the local time.
  clock_ = clock ? std::move(clock) : std::function<double()>(&CurrentLocalDays);
}

void TNxViewerChannel::ProcessPendingMessages() {
  Transport()->ProcessNotices(std::chrono::milliseconds(10));
}

bool TNxViewerChannel::ViewerWindowExists() { return Transport()->ViewerWindowExists(); }

TNxViewerChannel::SavedState TNxViewerChannel::ReplaceTransport(std::shared_ptr<DebugTransport> transport) {
  SavedState saved;
  saved.flags = SaveFlags();
  saved.viewer_window = ViewerWindow();
  saved.client_window = ClientWindow();
  {
    std::lock_guard lock(transport_mutex_);
    // The old transport keeps its client window, whose handle is saved with it for RestoreState.
    // The new one is copied, not moved, because it is still needed below.
    saved.transport = std::exchange(transport_, transport);
  }
  viewer_window_.store(0, std::memory_order_release);
  client_window_.store(transport->CreateClientWindow(
      [this](std::uint64_t wparam, std::uint64_t lparam) { return ClientWindowProc(wparam, lparam); }));
  return saved;
}

void TNxViewerChannel::RestoreState(SavedState state) {
  // Must come before the swap: afterwards Transport() would return the saved transport, and its
  // window, which is to be used again, would be destroyed.
  Transport()->DestroyClientWindow();
  {
    std::lock_guard lock(transport_mutex_);
    transport_ = std::move(state.transport);
  }
  client_window_.store(state.client_window, std::memory_order_release);
  viewer_window_.store(state.viewer_window, std::memory_order_release);
  RestoreFlags(state.flags);
}

// ---- process-wide objects

TNxDebugger* InertDebugger() {
  // Never destroyed: it stays reachable for any log call made after the log objects are gone.
  static TNxDebugger* const inert = new TNxDebugger(TNxDebugger::Inert{});
  return inert;
}

void CreateDebugLog() {
  finalizing.store(false);
  // The channel must exist first, because the debugger's constructor copies DebugChannel and would
  // otherwise stay without one.
  DebugChannel = new TNxViewerChannel(MakePlatformDebugTransport());
  DefaultDebugger = new TNxDebugger("General", "All nonspecific messages");
}

void DestroyDebugLog() {
  // Set first, or the debugger's destructor would log that it was destroyed too early.
  finalizing.store(true);
  TNxDebugger* const debugger = std::exchange(DefaultDebugger, InertDebugger());
  if (debugger != InertDebugger()) delete debugger;
  // The channel goes last, since the debugger's destructor still calls RemoveDebugger on it. A
  // second call finds the inert debugger and a null channel and deletes nothing.
  delete std::exchange(DebugChannel, nullptr);
}
