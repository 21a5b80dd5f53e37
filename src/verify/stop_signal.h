// The stop request of a worker thread, which also releases the worker while it waits for a call
// that it handed to the main thread: once the main loop has ended such a call never runs.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Hands a function to the main thread to be run there later; false when it cannot.
using PostToMainThread = std::function<bool(std::function<void()>)>;

class StopSignal {
 public:
  StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Requests the stop and releases a waiting RunAndWait. May be called from any thread.
  void Request();
  bool Requested() const;

  // Posts call and waits until it has run or a stop is requested; true when it ran. The posted
  // function stays safe to run (or drop) after this object is gone.
  bool RunAndWait(const PostToMainThread& post, std::function<void()> call);

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
  };
  std::shared_ptr<State> state_;
};
