/*
 * Gives the transport tests a temporary folder and environment variables that are undone on scope
 * exit, plus a viewer running on its own thread. That thread alone touches the viewer: it runs
 * queued tasks, polls for an event, records it and then calls the handler. Tests read the record
 * under the mutex.
 */
#include "diag/diag_helpers.h"

#include <cstdlib>
#include <system_error>

#include "diag/debug_wire.h"

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::string pattern = "/tmp/vdbg-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
  // afterwards.
  if (!mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // Copied before the change below, which may invalidate getenv's pointer; an empty old_ means the
  // variable was unset.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) setenv(name_.c_str(), value->c_str(), 1);
  else unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_) setenv(name_.c_str(), old_->c_str(), 1);
  else unsetenv(name_.c_str());
}

ViewerThread::ViewerThread(fs::path folder, Handler handler, std::chrono::milliseconds timeout)
    : viewer_(std::move(folder), timeout), handler_(std::move(handler)), thread_([this] { Loop(); }) {}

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
        // Recorded before the handler can reply, so a client whose send has returned finds its
        // event here.
        events_.push_back(*event);
        changed_.notify_all();
      }
      if (handler_) handler_(viewer_, *event);
    }
  }
}

// Waits until the viewer thread has run the function. Third in the queue means mine is 3, reached
// once tasks_done_ is 3. Calling this from a task or handler would block forever.
void ViewerThread::Run(const std::function<void(LocalDebugViewer&)>& function) {
  std::unique_lock lock(mutex_);
  tasks_.push_back(function);
  const std::size_t mine = ++tasks_queued_;
  changed_.wait(lock, [&] { return tasks_done_ >= mine; });
}

std::vector<ViewerThread::Event> ViewerThread::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// The predicate runs under the mutex, so it must not call Events or Run.
bool ViewerThread::WaitFor(const std::function<bool(const std::vector<Event>&)>& predicate) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return predicate(events_); });
}

void BehaveAsViewer(LocalDebugViewer& viewer, const LocalDebugViewer::Event& event) {
  using Type = LocalDebugViewer::Event::Type;
  if (event.type == Type::kViewerMessage) {
    if (event.wparam == 1) viewer.Notify(event.client, 1, viewer.Window());
    if (event.wparam == 2) viewer.Notify(event.client, 2, 0);
    viewer.Reply(event.client);
  } else if (event.type == Type::kCopyData) {
    const auto block = ParseMessageBlock(event.data);
    if (block && block->kind == kNxDebuggerList) {
      // One notice per line end: "A=x\r\nB=y\r\n" yields indexes 0 and 1, both sent before the
      // reply.
      std::uint64_t index = 0;
      for (std::size_t at = block->text.find("\r\n"); at != std::string::npos;
           at = block->text.find("\r\n", at + 2))
        viewer.Notify(event.client, 4, index++);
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
