/*
 * Lets a worker wait for a call on the main thread without hanging when a stop comes first. The
 * flag and the condition variable live in a shared State that the posted function also holds, so
 * it can outlive the StopSignal.
 */
#include "verify/stop_signal.h"

StopSignal::StopSignal() : state_(std::make_shared<State>()) {}

void StopSignal::Request() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stop = true;
  }
  state_->changed.notify_all();
}

bool StopSignal::Requested() const {
  std::lock_guard lock(state_->mutex);
  return state_->stop;
}

bool StopSignal::RunAndWait(const PostToMainThread& post, std::function<void()> call) {
  if (Requested()) return false;
  auto done = std::make_shared<bool>(false);
  const bool posted = post([state = state_, done, call = std::move(call)] {
    call();
    {
      std::lock_guard lock(state->mutex);
      *done = true;
    }
    state->changed.notify_all();
  });
  if (!posted) return false;
  std::unique_lock lock(state_->mutex);
  // Tests both flags under the mutex, so a notification sent before the wait begins is not lost.
  state_->changed.wait(lock, [&] { return *done || state_->stop; });
  return *done;
}
