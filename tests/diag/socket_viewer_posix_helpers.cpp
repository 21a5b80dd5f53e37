/*
 * Runs a viewer on one thread while tests on other threads queue work for it and look at what it
 * received. Run puts a function in a queue that Loop empties between polls for events, and Loop
 * records each event before the handler sees it. The queue, the counters, the events and the stop
 * flag are shared under one mutex, with one condition variable for both kinds of waiting.
 */
#include "diag/socket_viewer_posix_helpers.h"

#include "diag/debug_wire.h"

namespace fs = std::filesystem;

// The thread starts in the initializer list, which works because thread_ is declared last: all
// that Loop uses exists by then.
ViewerThread::ViewerThread(fs::path folder, Handler handler)
    : viewer_(std::move(folder)), handler_(std::move(handler)), thread_([this] { Loop(); }) {}

ViewerThread::~ViewerThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  thread_.join();
}

void ViewerThread::Loop() {
  for (;;) {
    std::vector<std::function<void(LocalDebugViewer&)>> tasks;
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
      // Taking the whole queue lets the tasks run without the lock, so a task may call Events().
      // It must not call Run, which would wait for the very thread it is on.
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task(viewer_);
    if (!tasks.empty()) {
      std::lock_guard lock(mutex_);
      tasks_done_ += tasks.size();
      changed_.notify_all();
    }
    if (auto event = viewer_.Next(std::chrono::milliseconds(10))) {
      {
        std::lock_guard lock(mutex_);
        // Recorded before the handler runs, so WaitFor can return while the handler is still busy
        // with the event.
        events_.push_back(*event);
        changed_.notify_all();
      }
      if (handler_) handler_(viewer_, *event);
    }
  }
}

void ViewerThread::Run(const std::function<void(LocalDebugViewer&)>& function) {
  std::unique_lock lock(mutex_);
  tasks_.push_back(function);
  // The ticket is the task's place among all ever queued: the third task gets 3 and waits until
  // tasks_done_ is at least 3. Tasks run in queue order, so its own is then done.
  const std::size_t mine = ++tasks_queued_;
  changed_.wait(lock, [&] { return tasks_done_ >= mine; });
}

std::vector<ViewerThread::Event> ViewerThread::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

bool ViewerThread::WaitFor(const std::function<bool(const std::vector<Event>&)>& predicate) const {
  std::unique_lock lock(mutex_);
  // The predicate runs with the mutex held, so it must use its argument and not call Events().
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return predicate(events_); });
}

void BehaveAsViewer(LocalDebugViewer& viewer, const LocalDebugViewer::Event& event) {
  using Type = LocalDebugViewer::Event::Type;
  if (event.type == Type::kViewerMessage) {
    if (event.wparam == WParam(TNxViewerRequest::kAsk))
      viewer.Notify(event.client, TNxClientNotice::kAttach, viewer.Window());
    if (event.wparam == WParam(TNxViewerRequest::kLeave)) viewer.Notify(event.client, TNxClientNotice::kDetach, 0);
    viewer.Reply(event.client);
  } else if (event.type == Type::kCopyData) {
    const auto block = ParseMessageBlock(event.data);
    if (block && block->kind == kNxDebuggerList) {
      std::uint64_t index = 0;
      // One notice goes out per line end, counted from 0: "A\r\nB\r\n" enables 0 and 1.
      for (std::size_t at = block->text.find("\r\n"); at != std::string::npos;
           at = block->text.find("\r\n", at + 2))
        viewer.Notify(event.client, TNxClientNotice::kEnable, index++);
    }
    viewer.Reply(event.client);
  }
}

std::vector<TNxMessageBlock> BlocksOf(const std::vector<LocalDebugViewer::Event>& events) {
  std::vector<TNxMessageBlock> blocks;
  for (const auto& event : events)
    if (event.type == LocalDebugViewer::Event::Type::kCopyData)
      if (auto block = ParseMessageBlock(event.data)) blocks.push_back(std::move(*block));
  return blocks;
}
