// The log viewer's notices reach the debug log client through the Qt event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "diag/DebugLog.h"
#include "diag/debug_notices_qt.h"
#include "diag/local_transport_posix.h"

namespace fs = std::filesystem;

namespace {

// Drives the debug notice path from sender to receiver inside one process, with the Qt event loop
// polled by hand. The test swaps the channel's transport for one in a temporary folder, hooks
// notices to the loop, and has a viewer send enable, disable and detach in turn. After each notice
// the helper turns the loop until the global state shows the effect, or gives up after 2000 passes
// of 5 ms, about ten seconds.
bool RunLoopUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 2000; ++i) {
    QCoreApplication::processEvents();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(DebugNotices, AreHandledByTheEventLoop) {
  std::string temp = "/tmp/vdbg-ui-XXXXXX";
  ASSERT_NE(mkdtemp(temp.data()), nullptr);
  const fs::path folder = fs::path(temp) / "dbg";
  auto saved = DebugChannel->ReplaceTransport(std::make_shared<LocalDebugTransport>(folder));
  AttachDebugNoticesToEventLoop();
  {
    LocalDebugViewer viewer(folder);
    const auto clients = viewer.AttachRunningClients();
    ASSERT_EQ(clients.size(), 1u);
    viewer.Notify(clients[0], TNxClientNotice::kEnable, 0);
    EXPECT_TRUE(RunLoopUntil([] { return DefaultDebugger->Enabled(); }));
    EXPECT_TRUE(DebugChannel->IsConnected());
    viewer.Notify(clients[0], TNxClientNotice::kDisable, 0);
    EXPECT_TRUE(RunLoopUntil([] { return !DefaultDebugger->Enabled(); }));
    viewer.Notify(clients[0], TNxClientNotice::kDetach, 0);
    EXPECT_TRUE(RunLoopUntil([] { return !DebugChannel->IsConnected(); }));
  }
  // Removes the notifiers found under the application object before the saved transport returns,
  // so none is left over for later tests.
  for (QSocketNotifier* notifier : qApp->findChildren<QSocketNotifier*>()) delete notifier;
  DebugChannel->RestoreState(std::move(saved));
  fs::remove_all(temp);
}

}  // namespace
