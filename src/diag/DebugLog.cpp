// STUB, see DebugLog.h. Records into a ScopedLogCapture when one is alive.
#include "diag/DebugLog.h"

#include <mutex>

#include "diag/log_capture.h"

TNxDebugger* DefaultDebugger = nullptr;

struct ScopedLogCapture::Impl {
  mutable std::mutex mutex;
  std::vector<LoggedMessage> messages;
};

namespace {
std::mutex capture_mutex;
ScopedLogCapture::Impl* active_capture = nullptr;
}  // namespace

ScopedLogCapture::ScopedLogCapture() : impl_(std::make_unique<Impl>()) {
  std::lock_guard lock(capture_mutex);
  active_capture = impl_.get();
}
ScopedLogCapture::~ScopedLogCapture() {
  std::lock_guard lock(capture_mutex);
  active_capture = nullptr;
}
std::vector<LoggedMessage> ScopedLogCapture::Messages() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->messages;
}

bool TNxDebugger::Record(uint32_t kind, std::string_view text, std::string_view data) {
  std::lock_guard lock(capture_mutex);
  if (active_capture) {
    std::lock_guard inner(active_capture->mutex);
    active_capture->messages.push_back({0, kind, std::string(text), std::string(data)});
  }
  return true;
}

void CreateDebugLog() { DefaultDebugger = new TNxDebugger; }
void DestroyDebugLog() {
  delete DefaultDebugger;
  DefaultDebugger = nullptr;
}
