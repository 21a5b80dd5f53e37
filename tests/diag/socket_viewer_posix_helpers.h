// Helpers for the debug log tests: temporary folders, environment variables for a scope, and a
// socket viewer served on a thread of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "diag/debug_wire.h"
#include "diag/local_transport_posix.h"
#include "fixtures/scoped_state.h"
#include "fixtures/temp_folder.h"

// A fresh folder under /tmp (short, so socket paths fit), removed with its contents at the end.
class TempFolder : public test_fixtures::TempFolder {
 public:
  TempFolder() : test_fixtures::TempFolder("/tmp", "vdbg") {}
};

using test_fixtures::ScopedEnv;

// A LocalDebugViewer whose events are recorded and handed to a handler on a thread of its own.
class ViewerThread {
 public:
  using Event = LocalDebugViewer::Event;
  using Handler = std::function<void(LocalDebugViewer&, const Event&)>;

  // The viewer listens once the constructor returns.
  ViewerThread(std::filesystem::path folder, Handler handler);
  ~ViewerThread();

  // Runs the function on the viewer's thread and waits for it.
  void Run(const std::function<void(LocalDebugViewer&)>& function);
  std::vector<Event> Events() const;
  // Waits (up to 10 s) until the recorded events satisfy the predicate.
  bool WaitFor(const std::function<bool(const std::vector<Event>&)>& predicate) const;

 private:
  void Loop();

  LocalDebugViewer viewer_;
  Handler handler_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Event> events_;
  std::vector<std::function<void(LocalDebugViewer&)>> tasks_;
  std::size_t tasks_done_ = 0, tasks_queued_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

// A viewer as a viewer program behaves: attaches when asked, detaches when the client leaves,
// enables the debuggers of an announced list, and answers every message.
void BehaveAsViewer(LocalDebugViewer& viewer, const LocalDebugViewer::Event& event);

// The copy-data events' blocks, parsed.
std::vector<TNxMessageBlock> BlocksOf(const std::vector<LocalDebugViewer::Event>& events);
