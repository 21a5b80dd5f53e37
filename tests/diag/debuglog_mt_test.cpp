// Logging from two threads at once, as the main and the verification thread do.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "diag/DebugLog.h"
#include "diag/two_threads_helpers.h"
#include "support/log_capture.h"
#include "support/memory_viewer.h"

namespace {

// Lets a number of threads go on together once all have arrived. (The library's barrier hangs now
// and then on the Windows toolchain's threads, where its waits have no futex.)
class StartGate {
 public:
  explicit StartGate(int threads) : waiting_(threads) {}
  void ArriveAndWait() {
    std::unique_lock lock(mutex_);
    if (--waiting_ == 0) all_arrived_.notify_all();
    all_arrived_.wait(lock, [&] { return waiting_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_arrived_;
  int waiting_;
};

TEST(TwoThreads, AreAllRecordedByALogCapture) {
  ScopedLogCapture capture;
  std::thread first([] { LogFrom(*DefaultDebugger, "T1"); });
  std::thread second([] { LogFrom(*DefaultDebugger, "T2"); });
  first.join();
  second.join();
  std::vector<std::pair<std::string, std::string>> recorded;
  for (const auto& message : capture.Messages()) recorded.emplace_back(message.text, message.data);
  ExpectEveryMessageInOrder(recorded);
}

TEST(TwoThreads, StartingAtOnceMakeOneConnectionAttempt) {
  for (int round = 0; round < 50; ++round) {
    auto viewer = std::make_shared<InMemoryViewer>();
    TNxViewerChannel channel(viewer);
    TNxDebugger debugger("General", "All nonspecific messages", channel);
    StartGate start(2);
    auto first_call = [&] {
      start.ArriveAndWait();
      debugger.LogMessage("first");
    };
    std::thread a(first_call), b(first_call);
    a.join();
    b.join();
    ASSERT_EQ(viewer->Events().size(), 1u) << "round " << round;
  }
}

}  // namespace
