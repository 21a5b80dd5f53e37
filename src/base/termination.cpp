/*
 * Keeps a process-wide flag and one replaceable handler; a request sets the flag first and then
 * runs the handler, if there is one, on the requesting thread.
 */
#include "base/termination.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<bool> requested{false};
std::mutex handler_mutex;
std::function<void()>& Handler() {
  static std::function<void()> handler;
  return handler;
}
}  // namespace

void RequestTermination() {
  requested = true;
  // Copied under the lock but called outside it, so that the handler may itself replace the
  // handler without a deadlock.
  std::function<void()> handler;
  {
    std::lock_guard lock(handler_mutex);
    handler = Handler();
  }
  if (handler) handler();
}

bool TerminationRequested() { return requested; }

void SetTerminationHandler(std::function<void()> handler) {
  std::lock_guard lock(handler_mutex);
  Handler() = std::move(handler);
}

void ResetTerminationRequest() { requested = false; }
