// The verification thread, its synchronized reports and its stop at process end.
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "base/check_failed.h"
#include "verify/autorun_check.h"
#include "verify/stop_signal.h"
#include "verify/verify_helpers.h"

using namespace verify_test;

namespace {

TEST(StopSignal, RunAndWaitReturnsOnceTheCallHasRun) {
  StopSignal stop;
  FakeMainLoop loop;
  int runs = 0;
  // RunAndWait blocks until the call has run, so it needs a thread of its own while the test plays
  // the main loop.
  auto waiting = std::async(std::launch::async, [&] { return stop.RunAndWait(loop.Poster(), [&] { ++runs; }); });
  loop.WaitForPost();
  loop.Pump();
  EXPECT_TRUE(waiting.get());
  EXPECT_EQ(runs, 1);
}

TEST(StopSignal, StopReleasesACallThatNeverRuns) {
  FakeMainLoop loop;
  int runs = 0;
  {
    StopSignal stop;
    // Declared after stop on purpose: the future's destructor waits for its thread, so the signal
    // cannot go while RunAndWait still uses it. The loop and runs live outside the block because
    // the queued call outlasts it.
    auto waiting = std::async(std::launch::async, [&] { return stop.RunAndWait(loop.Poster(), [&] { ++runs; }); });
    loop.WaitForPost();
    stop.Request();
    EXPECT_FALSE(waiting.get());
    EXPECT_FALSE(stop.RunAndWait(loop.Poster(), [&] { ++runs; }));  // nothing more is posted
  }
  // The loop may still run the call after the waiter and its signal are gone.
  EXPECT_TRUE(loop.Pump());
  // Exactly one call was left in the queue: the first, whose waiter had given up. The one made
  // after the request was not queued.
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(loop.Pump());
}

// When the poster refuses the call, nothing would ever wake the waiter, so RunAndWait has to
// return false at once.
TEST(StopSignal, CallThatCannotBePostedDoesNotWait) {
  StopSignal stop;
  EXPECT_FALSE(stop.RunAndWait([](std::function<void()>) { return false; }, [] {}));
}

// Has no lock, because the reports must arrive on the thread that created the object. Each method
// checks this against the id stored at construction.
class RecordingProgress : public VerificationProgress {
 public:
  void ReportProgress(std::u16string_view text, std::int32_t progress) override {
    EXPECT_EQ(std::this_thread::get_id(), main_thread);
    reports.emplace_back(std::u16string(text), progress);
  }
  void HideStatus() override {
    EXPECT_EQ(std::this_thread::get_id(), main_thread);
    hidden = true;
  }
  std::thread::id main_thread = std::this_thread::get_id();
  std::vector<std::pair<std::u16string, std::int32_t>> reports;
  bool hidden = false;
};

class VerificationThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { CheckFailed = false; }
  void TearDown() override {
    // The thread has to end before the fixture's disc is removed and the current directory
    // restored. The flag is cleared after that, so a run that is still finishing cannot set it
    // again.
    StopVerificationThread();
    CheckFailed = false;
  }
  VerificationOptions Options() {
    VerificationOptions options;
    options.trusted_key = SigningKey().key.public_key;
    options.lower_priority = true;
    return options;
  }
  ScopedTestDisc disc;
};

TEST_F(VerificationThreadTest, ReportsReachTheMainThreadInOrder) {
  disc.Sign();
  FakeMainLoop loop;
  auto progress = std::make_shared<RecordingProgress>();
  StartVerificationThread(progress, loop.Poster(), Options());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (VerificationThreadRunning() && std::chrono::steady_clock::now() < deadline) {
    // Sleeps only when nothing was queued, since the verification thread waits for each report to
    // run. The deadline turns a hang into a failed assertion.
    if (!loop.Pump()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Picks up a call posted between the last Pump and the end of the thread.
  loop.Pump();
  ASSERT_FALSE(VerificationThreadRunning());
  EXPECT_FALSE(CheckFailed);
  EXPECT_TRUE(progress->hidden);
  ASSERT_EQ(progress->reports.size(), 55u);
  EXPECT_EQ(progress->reports.front(), std::make_pair(std::u16string(u"Reading File System...."), 0));
  EXPECT_EQ(progress->reports.back(), std::make_pair(std::u16string(u"Verifying Installation...."), 105));
}

TEST_F(VerificationThreadTest, StopReleasesAThreadWhoseReportsNeverRun) {
  disc.Sign();
  FakeMainLoop loop;  // never pumped: the main loop has ended
  StartVerificationThread(std::make_shared<RecordingProgress>(), loop.Poster(), Options());
  // Once a report is queued, the thread is waiting for a loop that will not run it. Only the stop
  // request can release it, which is the case under test.
  loop.WaitForPost();
  EXPECT_TRUE(VerificationThreadRunning());
  StopVerificationThread();
  EXPECT_FALSE(VerificationThreadRunning());
  EXPECT_FALSE(CheckFailed);  // a stopped run has no verdict
  StopVerificationThread();   // nothing runs any more
}

TEST_F(VerificationThreadTest, FailureSetsTheFlagWithoutAnyReport) {
  // No signature: the flag is set before any progress is shown.
  FakeMainLoop loop;
  auto progress = std::make_shared<RecordingProgress>();
  StartVerificationThread(progress, loop.Poster(), Options());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Leaves the loop unpumped on purpose. If the run posted a report, the thread would wait for it
  // until the deadline, and the last check would find it in the queue.
  while (VerificationThreadRunning() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(CheckFailed);
  EXPECT_FALSE(loop.Pump());
}

}  // namespace
