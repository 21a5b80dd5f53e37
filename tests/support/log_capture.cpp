/*
 * Records the log by putting an in-memory viewer in place of the debug channel's transport. The
 * constructor installs the block handler first, then swaps the transport, attaches and enables
 * each debugger. From then on blocks are parsed, filtered by kind and stored under a mutex until
 * the destructor restores the saved state.
 */
#include "support/log_capture.h"

#include <mutex>
#include <optional>

#include "diag/DebugLog.h"
#include "support/memory_viewer.h"

struct ScopedLogCapture::Impl {
  std::shared_ptr<InMemoryViewer> viewer = std::make_shared<InMemoryViewer>();
  std::optional<TNxViewerChannel::SavedState> saved;
  mutable std::mutex mutex;
  std::vector<LoggedMessage> messages;
};

ScopedLogCapture::ScopedLogCapture() : impl_(std::make_unique<Impl>()) {
  Impl* impl = impl_.get();
  // The handler is still called, but the viewer keeps no second copy of each block.
  impl->viewer->SetRecording(false);
  impl->viewer->SetBlockHandler([impl](std::span<const std::uint8_t> block) {
    auto parsed = ParseMessageBlock(block);
    if (!parsed) return;
    switch (parsed->kind) {
      case kNxMessage:
      case kNxError:
      case kNxEnterMethod:
      case kNxLeaveMethod:
        break;
      default:
        return;
    }
    // Only one terminating zero is removed.
    if (!parsed->data.empty() && parsed->data.back() == '\0') parsed->data.pop_back();
    std::lock_guard lock(impl->mutex);
    impl->messages.push_back(
        {parsed->debugger_index, parsed->kind, std::move(parsed->text), std::move(parsed->data)});
  });
  // Without a channel nothing is saved, so the destructor has nothing to restore.
  if (!DebugChannel) return;
  impl->saved = DebugChannel->ReplaceTransport(impl->viewer);
  impl->viewer->Notify(TNxClientNotice::kAttach, InMemoryViewer::kViewerWindow);
  for (std::size_t i = 0; i < DebugChannel->DebuggerCount(); ++i) impl->viewer->Notify(TNxClientNotice::kEnable, i);
}

ScopedLogCapture::~ScopedLogCapture() {
  if (DebugChannel && impl_->saved) DebugChannel->RestoreState(std::move(*impl_->saved));
}

std::vector<LoggedMessage> ScopedLogCapture::Messages() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->messages;
}
