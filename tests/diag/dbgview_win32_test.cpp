// verbaluce-dbgview.exe as a process and a client in this process (its window on this thread): a
// viewer that runs before the client, its commands, one that attaches to a client already running,
// and its end. The process's own log objects are put away meanwhile, so that the client of a test
// is the only one the viewer finds.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/native_file.h"
#include "base/process.h"
#include "diag/DebugLog.h"
#include "diag/window_viewer_win32_helpers.h"
#include "fixtures/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ThisProgram() { return PathToUtf8(ExecutablePath()); }

HWND ViewerWindow() { return ::FindWindowW(L"TfrmDebugger", nullptr); }

class DbgviewTest : public ::testing::Test {
 protected:
  DbgviewTest() { DestroyDebugLog(); }
  ~DbgviewTest() override {
    client.reset();
    CreateDebugLog();
  }

  // The client, its window on this thread.
  void StartClient() {
    client = std::make_unique<Client>();
  }
  // Handles the viewer's notices until the debugger's flag is as wanted (at most 10 s).
  bool WaitUntilEnabled(bool enabled) {
    return WaitUntil([&] {
      client->channel.Transport()->ProcessNotices(10ms);
      return client->debugger.Enabled() == enabled;
    });
  }
  std::string Errors() const { return ReadFileText(errors); }

  struct Client {
    TNxViewerChannel channel{std::make_shared<WindowDebugTransport>()};
    TNxDebugger debugger{"General", "All nonspecific messages", channel};
  };
  test_fixtures::TempFolder temp;
  fs::path errors = temp.path() / "viewer.err";
  std::unique_ptr<Client> client;
};

TEST_F(DbgviewTest, ShowsAClientThatStartsWhileItRuns) {
  ViewerProcess viewer({}, errors);
  ASSERT_TRUE(viewer.Started());
  ASSERT_TRUE(WaitUntil([] { return ViewerWindow() != nullptr; })) << Errors();

  StartClient();
  TNxDebugger& log = client->debugger;
  log.EnterMethod("Verification");
  log.LogMessage("Caff\xE8 e t\xE8");
  log.LogMessageData("Digest", "0123abc");
  log.LogError("Line one\nline two");
  log.LogMessage("Escape \x1B[2J, C1 \x9D");
  log.LeaveMethod("Verification");
  EXPECT_EQ(WithoutTime(viewer.ReadLines(8)), (std::vector<std::string>{
                                                  "#1 program - " + ThisProgram(),
                                                  "#1 debuggers - General=All nonspecific messages",
                                                  "#1 enter General Verification",
                                                  "#1 message General Caff\u00E8 e t\u00E8",
                                                  "#1 message General Digest | 0123abc",
                                                  "#1 error General Line one\\nline two",
                                                  "#1 message General Escape \\x1B[2J, C1 \\x9D",
                                                  "#1 leave General Verification",
                                              }));
  // The client's end leaves the viewer properly; the viewer sees its window go.
  client.reset();
  EXPECT_TRUE(WaitUntil([&] { return Errors().find("#1 client gone") != std::string::npos; })) << Errors();
  EXPECT_NE(Errors().find("#1 client left"), std::string::npos);
  ASSERT_TRUE(viewer.Command("quit"));
  EXPECT_EQ(viewer.WaitExit(), 0);
}

TEST_F(DbgviewTest, WithNoEnableShowsOnlyWhatItIsToldToEnableByIndex) {
  ViewerProcess viewer({"--no-enable"}, errors);
  ASSERT_TRUE(WaitUntil([] { return ViewerWindow() != nullptr; })) << Errors();

  StartClient();
  client->debugger.LogMessage("connects, not enabled");
  EXPECT_FALSE(client->debugger.Enabled());
  EXPECT_EQ(WithoutTime(viewer.ReadLines(2)),
            (std::vector<std::string>{"#1 program - " + ThisProgram(),
                                      "#1 debuggers - General=All nonspecific messages"}));
  ASSERT_TRUE(viewer.Command("enable 1 0"));
  ASSERT_TRUE(WaitUntilEnabled(true));
  client->debugger.LogMessage("enabled by index");
  EXPECT_EQ(WithoutTime(viewer.ReadLines(1)), std::vector<std::string>{"#1 message General enabled by index"});
  ASSERT_TRUE(viewer.Command("disable 0"));
  ASSERT_TRUE(WaitUntilEnabled(false));
  client->debugger.LogMessage("disabled again");
  ASSERT_TRUE(viewer.Command("enable 2 0"));  // no such client
  EXPECT_TRUE(WaitUntil([&] { return Errors().find("no client #2") != std::string::npos; })) << Errors();
  ASSERT_TRUE(viewer.Command("quit"));
  EXPECT_EQ(viewer.WaitExit(), 0);
  EXPECT_EQ(viewer.ReadLines(1), std::vector<std::string>{});  // nothing after the disable
}

TEST_F(DbgviewTest, AttachesToAClientThatWasAlreadyRunning) {
  StartClient();
  client->debugger.LogMessage("before any viewer");  // the one attempt: nobody answers
  ViewerProcess viewer({}, errors);
  ASSERT_TRUE(WaitUntilEnabled(true)) << Errors();
  client->debugger.LogMessage("after the viewer came");
  // A client found running announced no debugger names: the index stands in for the name.
  EXPECT_EQ(WithoutTime(viewer.ReadLines(1)), std::vector<std::string>{"#1 message #0 after the viewer came"});
  EXPECT_NE(Errors().find("#1 attached to a running client (pid " + std::to_string(ProcessId()) + "): " +
                          ThisProgram()),
            std::string::npos)
      << Errors();
  ASSERT_TRUE(viewer.Command("quit"));
  EXPECT_EQ(viewer.WaitExit(), 0);
}

TEST_F(DbgviewTest, DetachesFromItsClientsWhenItEnds) {
  const struct {
    const char* name;
    std::function<void(ViewerProcess&)> end;
  } ends[] = {
      {"quit", [](ViewerProcess& viewer) { ASSERT_TRUE(viewer.Command("quit")); }},
      {"its window closed", [](ViewerProcess&) { ::PostMessageW(ViewerWindow(), WM_CLOSE, 0, 0); }},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.name);
    ViewerProcess viewer({}, errors);
    ASSERT_TRUE(WaitUntil([] { return ViewerWindow() != nullptr; })) << Errors();
    StartClient();
    client->debugger.LogMessage("connect");
    ASSERT_TRUE(client->channel.IsConnected());
    end.end(viewer);
    EXPECT_TRUE(WaitUntil([&] {
      client->channel.Transport()->ProcessNotices(10ms);
      return !client->channel.IsConnected();
    }));
    EXPECT_EQ(viewer.WaitExit(), 0);
    client.reset();
  }
}

}  // namespace
