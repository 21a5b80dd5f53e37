// Logging from two threads at once over the socket transport, as the main and the verification
// thread do.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "diag/DebugLog.h"
#include "diag/socket_viewer_posix_helpers.h"
#include "diag/two_threads_helpers.h"

using namespace std::chrono_literals;

namespace {

TEST(TwoThreads, LoseOrCorruptNoMessageOverTheSocketTransport) {
  TempFolder temp;
  const auto folder = temp.path() / "dbg";
  ViewerThread viewer(folder, BehaveAsViewer);
  // 800 messages as fast as the threads can log them make the client wait for the viewer longer
  // than a viewer's budget allows on a slow machine (or under a sanitizer): this test is about
  // their order, so the viewer may cost what it does.
  TNxViewerChannel channel(
      std::make_shared<LocalDebugTransport>(folder, kDebugTransportTimeout, kBroadcastTimeout, 60s));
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

  ExpectEveryMessageInOrder(LoggedTexts(BlocksOf(viewer.Events()), "connect"));
}

}  // namespace
