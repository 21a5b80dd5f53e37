// SetActive on Linux: the viewer setting read from a private configuration folder, and the viewer
// program started with "--taskbar".
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "diag/DebugLog.h"
#include "diag/socket_viewer_posix_helpers.h"
#include "support/memory_viewer.h"

namespace fs = std::filesystem;

namespace {

using EventType = InMemoryViewer::EventType;

// SetActive reads the viewer setting from a private configuration folder.
class SetActiveTest : public ::testing::Test {
 protected:
  // The stream is a temporary, so the content is flushed and the file closed before the function
  // returns and SetActive can read it.
  void WriteSetting(const std::string& content) {
    fs::create_directories(settings.parent_path());
    std::ofstream(settings) << content;
  }
  std::size_t Broadcasts() const {
    std::size_t count = 0;
    // The comparison adds 1 for a broadcast and 0 for any other event.
    for (const auto& event : viewer->Events()) count += event.type == EventType::kBroadcast;
    return count;
  }

  // Members are built in this order and destroyed in reverse: the channel takes the viewer, the
  // debugger refers to the channel, and config_home and settings both use config.path(). The
  // environment variable's scope thus ends before the folder is removed.
  std::shared_ptr<InMemoryViewer> viewer = std::make_shared<InMemoryViewer>();
  std::unique_ptr<TNxViewerChannel> channel = std::make_unique<TNxViewerChannel>(viewer);
  std::unique_ptr<TNxDebugger> debugger =
      std::make_unique<TNxDebugger>("General", "All nonspecific messages", *channel);
  TempFolder config;
  ScopedEnv config_home{"XDG_CONFIG_HOME", config.path().string()};
  fs::path settings = config.path() / "verbaluce" / "debug-viewer";
};

TEST_F(SetActiveTest, WithoutSettingConnectsOnceAndCreatesTheSettingsFile) {
  channel->SetActive(true);
  EXPECT_EQ(Broadcasts(), 1u);
  EXPECT_FALSE(channel->IsConnected());
  EXPECT_TRUE(fs::is_regular_file(settings));
  EXPECT_EQ(fs::file_size(settings), 0u);
}

TEST_F(SetActiveTest, StartsTheViewerProgramAndConnectsAgainOnceItRuns) {
  const fs::path script = config.path() / "viewer.sh";
  const fs::path args = config.path() / "args";
  // The script writes its arguments to a .tmp file and renames it, so once args exists it is
  // complete and the polling loop below can't read half of it.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << args.string() << ".tmp\"\nmv \""
                        << args.string() << ".tmp\" \"" << args.string() << "\"\n";
  fs::permissions(script, fs::perms::owner_all);
  WriteSetting("# the log viewer\nviewer=" + script.string() + "\n");

  int rounds = 0;
  // The viewer counts as running from the third round on, so rounds == 3 shows that SetActive kept
  // processing notices until then and stopped at once. The two broadcasts are the failed first
  // attempt and the one after the start.
  viewer->SetProcessNoticesHook([&] {
    if (++rounds == 3) viewer->SetRunning(true);
  });
  channel->SetActive(true);
  EXPECT_EQ(rounds, 3);
  EXPECT_EQ(Broadcasts(), 2u);
  EXPECT_TRUE(channel->IsConnected());

  // The script runs in a process of its own and may finish after SetActive returns, hence up to
  // 1000 waits of 10 ms.
  for (int i = 0; i < 1000 && !fs::exists(args); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream recorded(args);
  std::stringstream content;
  content << recorded.rdbuf();
  EXPECT_EQ(content.str(), "--taskbar\n");
}

TEST_F(SetActiveTest, AViewerThatCannotBeStartedOnlyGivesASecondAttempt) {
  WriteSetting("Viewer=" + (config.path() / "missing-viewer").string() + "\n");
  int rounds = 0;
  viewer->SetProcessNoticesHook([&] { ++rounds; });
  channel->SetActive(true);
  // No round of notices means that SetActive didn't wait for a program that never started, yet it
  // still broadcast a second time.
  EXPECT_EQ(rounds, 0);
  EXPECT_EQ(Broadcasts(), 2u);
  EXPECT_FALSE(channel->IsConnected());
}

}  // namespace
