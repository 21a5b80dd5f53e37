// Logging from two threads at once, as the main and the verification thread do.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <map>
#include <thread>

#include "diag/DebugLog.h"
#include "diag/diag_helpers.h"
#include "support/log_capture.h"
#include "support/memory_viewer.h"

using namespace std::chrono_literals;

namespace {

constexpr int kPerThread = 400;

// Checks that every thread's messages "T<thread> <n>" arrived completely and in order.
void ExpectEveryMessageInOrder(const std::vector<std::pair<std::string, std::string>>& texts_and_data) {
  std::map<std::string, int> next;
  for (const auto& [text, data] : texts_and_data) {
    const std::size_t space = text.find(' ');
    ASSERT_NE(space, std::string::npos) << text;
    const std::string thread = text.substr(0, space);
    EXPECT_EQ(std::stoi(text.substr(space + 1)), next[thread]) << text;
    ++next[thread];
    if (!data.empty()) {
      EXPECT_EQ(data, "payload of " + text) << text;
    }
  }
  EXPECT_EQ(next.size(), 2u);
  for (const auto& [thread, count] : next) EXPECT_EQ(count, kPerThread) << thread;
}

void LogFrom(TNxDebugger& debugger, const std::string& thread) {
  for (int i = 0; i < kPerThread; ++i) {
    const std::string text = thread + " " + std::to_string(i);
    if (i % 2) debugger.LogMessageData(text, "payload of " + text);
    else debugger.LogMessage(text);
  }
}

TEST(TwoThreads, LoseOrCorruptNoMessageOverTheSocketTransport) {
  TempFolder temp;
  const auto folder = temp.path() / "dbg";
  ViewerThread viewer(folder, BehaveAsViewer);
  TNxViewerChannel channel(std::make_shared<LocalDebugTransport>(folder));
  TNxDebugger debugger("General", "All nonspecific messages", channel);
  debugger.LogMessage("connect");
  ASSERT_TRUE(debugger.Enabled());

  std::atomic<bool> done{false};
  std::thread main_like([&] { LogFrom(debugger, "T1"); });
  std::thread verification_like([&] { LogFrom(debugger, "T2"); });
  // Meanwhile the event loop handles notices, as the start window's loop does.
  std::thread event_loop([&] {
    while (!done) channel.Transport()->ProcessNotices(1ms);
  });
  main_like.join();
  verification_like.join();
  done = true;
  event_loop.join();

  std::vector<std::pair<std::string, std::string>> received;
  for (const auto& block : BlocksOf(viewer.Events()))
    if (block.kind == kNxMessage && block.text != "connect") {
      std::string data = block.data;
      if (!data.empty()) {
        EXPECT_EQ(data.back(), '\0');
        data.pop_back();
      }
      received.emplace_back(block.text, data);
    }
  ExpectEveryMessageInOrder(received);
}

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
    std::barrier start(2);
    auto first_call = [&] {
      start.arrive_and_wait();
      debugger.LogMessage("first");
    };
    std::thread a(first_call), b(first_call);
    a.join();
    b.join();
    ASSERT_EQ(viewer->Events().size(), 1u) << "round " << round;
  }
}

}  // namespace
