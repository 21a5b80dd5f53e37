// The debug log client over the in-memory viewer: first use, the viewer's notices, the debugger
// list, disconnection and destruction, SetActive where nothing is to be started, and the log
// capture of the process.
#include <gtest/gtest.h>

#include <memory>

#include "diag/DebugLog.h"
#include "support/log_capture.h"
#include "support/memory_viewer.h"

namespace {

using EventType = InMemoryViewer::EventType;

// Keeps the blocks' order and drops the rest, so a test can compare what was sent in one
// expression.
std::vector<std::string> Texts(const std::vector<TNxMessageBlock>& blocks) {
  std::vector<std::string> texts;
  for (const auto& block : blocks) texts.push_back(block.text);
  return texts;
}

class ChannelTest : public ::testing::Test {
 protected:
  // Connects through the first log call with a running viewer that enables what it is told of.
  void ConnectWithViewer() {
    // Both settings must come before the log call, since a debugger tries to connect on its first
    // use and not again. A failed ASSERT leaves this helper only, not the calling test.
    viewer->SetRunning(true);
    viewer->SetEnableAnnounced(true);
    debugger->LogMessage("first");
    ASSERT_TRUE(channel->IsConnected());
    ASSERT_TRUE(debugger->Enabled());
  }

  // Shared with the channel, so its events can still be read after the channel is destroyed.
  std::shared_ptr<InMemoryViewer> viewer = std::make_shared<InMemoryViewer>();
  // Held by pointer, like the debugger, so that a test can end either of them early and in the
  // order it needs.
  std::unique_ptr<TNxViewerChannel> channel = std::make_unique<TNxViewerChannel>(viewer);
  std::unique_ptr<TNxDebugger> debugger =
      std::make_unique<TNxDebugger>("General", "All nonspecific messages", *channel);
};

TEST_F(ChannelTest, WithoutViewerTheFirstCallBroadcastsOnceAndNothingElse) {
  EXPECT_TRUE(debugger->EnterMethod("Step"));
  auto events = viewer->Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, EventType::kBroadcast);
  // The broadcast carries 1 in wParam and the client's own window in lParam, which tells a viewer
  // where to answer.
  EXPECT_EQ(events[0].wparam, 1u);
  EXPECT_EQ(events[0].lparam, InMemoryViewer::kClientWindow);

  // Log calls report success even with nobody listening, and the count of one event shows that the
  // attempt is not repeated.
  EXPECT_TRUE(debugger->LogMessage("m"));
  EXPECT_TRUE(debugger->LogError("e"));
  EXPECT_TRUE(debugger->LogMessageData("d", "data"));
  EXPECT_TRUE(debugger->EnterMethod("s"));
  EXPECT_TRUE(debugger->LeaveMethod("s"));
  EXPECT_EQ(viewer->Events().size(), 1u);
  EXPECT_FALSE(channel->IsConnected());
}

// Four calls give two broadcasts: "a" and "b" are first uses, "c" and "d" are not.
TEST_F(ChannelTest, EachDebuggerMakesItsOwnOneAttempt) {
  TNxDebugger other("Other", "Another", *channel);
  debugger->LogMessage("a");
  other.LogMessage("b");
  debugger->LogMessage("c");
  other.LogMessage("d");
  EXPECT_EQ(viewer->Events().size(), 2u);
}

TEST_F(ChannelTest, AViewerThatAttachesLaterGetsOnlyWhatItEnables) {
  debugger->LogMessage("nobody listens");
  // Attaching sets the viewer's window but leaves the debuggers disabled, and no program or list
  // block follows. The next message is therefore dropped, not kept for later.
  viewer->Notify(TNxClientNotice::kAttach, InMemoryViewer::kViewerWindow);
  EXPECT_TRUE(channel->IsConnected());
  debugger->LogMessage("attached, not enabled");
  viewer->Notify(TNxClientNotice::kEnable, 0);
  debugger->LogMessage("enabled");
  EXPECT_EQ(Texts(viewer->Blocks()), std::vector<std::string>{"enabled"});
  EXPECT_EQ(viewer->Blocks()[0].debugger_index, 0);
}

TEST_F(ChannelTest, AViewerThatAttachesAgainAfterADetachGetsOnlyWhatItEnables) {
  ConnectWithViewer();
  viewer->Notify(TNxClientNotice::kDetach, 0);
  EXPECT_FALSE(channel->IsConnected());
  EXPECT_FALSE(debugger->Enabled());
  // Removes the blocks of the first connection, so that the comparison at the end sees the second
  // one alone.
  viewer->ClearEvents();

  // The detach cleared the enabled flag and attaching does not bring it back; the viewer has to
  // enable the debugger again.
  viewer->Notify(TNxClientNotice::kAttach, InMemoryViewer::kViewerWindow);
  debugger->LogMessage("attached again, not enabled");
  viewer->Notify(TNxClientNotice::kEnable, 0);
  debugger->LogMessage("enabled again");
  EXPECT_EQ(Texts(viewer->Blocks()), std::vector<std::string>{"enabled again"});
}

TEST_F(ChannelTest, TheViewersNoticesSwitchTheDebugger) {
  ConnectWithViewer();
  viewer->ClearEvents();

  // Of the five messages logged from here on, just "back" falls between an enable that counts and
  // the detach.
  EXPECT_EQ(viewer->Notify(TNxClientNotice::kDisable, 0), 0);
  debugger->LogMessage("silenced");
  EXPECT_EQ(viewer->Notify(TNxClientNotice::kEnable, 7), 0);      // no debugger 7: ignored
  EXPECT_EQ(viewer->Notify(TNxClientNotice::kEnable, ~0ull), 0);  // index -1: ignored
  debugger->LogMessage("still silenced");
  viewer->Notify(TNxClientNotice::kEnable, 0);
  debugger->LogMessage("back");
  viewer->Notify(TNxClientNotice::kDetach, 0);
  EXPECT_FALSE(channel->IsConnected());
  debugger->LogMessage("detached");

  EXPECT_EQ(Texts(viewer->Blocks()), std::vector<std::string>{"back"});
}

TEST_F(ChannelTest, TheClientWindowAnswersZeroToItsNoticesAndOneToAnythingElse) {
  // The notices are 1, 2, 4 and 5. The gaps 0 and 3 and the values above 5 are foreign to the
  // window procedure and get 1.
  const std::pair<std::uint64_t, std::intptr_t> answers[] = {
      {1, 0}, {2, 0}, {4, 0}, {5, 0}, {0, 1}, {3, 1}, {6, 1}, {100, 1}};
  for (const auto& [wparam, expected] : answers)
    EXPECT_EQ(channel->ClientWindowProc(wparam, 0), expected) << "wParam " << wparam;
}

TEST_F(ChannelTest, AttachRemembersTheViewerWindow) {
  // Being attached already, the debugger's first use needs no broadcast, and as it is not enabled
  // it sends no block either.
  channel->ClientWindowProc(1, 0x1234);
  EXPECT_EQ(channel->ViewerWindow(), 0x1234u);
  debugger->LogMessage("first use, connected: no broadcast");
  EXPECT_TRUE(viewer->Events().empty());
}

TEST_F(ChannelTest, DisconnectTellsTheViewerAndClearsTheFlags) {
  ConnectWithViewer();
  // The client clears the enabled flags itself, but its connection ends through the viewer's
  // detach, which arrives here during the call.
  channel->Disconnect();
  const auto events = viewer->Events();
  EXPECT_EQ(events.back().type, EventType::kViewerMessage);
  EXPECT_EQ(events.back().window, InMemoryViewer::kViewerWindow);
  EXPECT_EQ(events.back().wparam, 2u);
  EXPECT_EQ(events.back().lparam, InMemoryViewer::kClientWindow);
  EXPECT_FALSE(debugger->Enabled());
  EXPECT_FALSE(channel->IsConnected());  // the viewer answered with its detach
}

TEST_F(ChannelTest, AfterDisconnectTheViewerWindowStaysUntilTheViewerDetaches) {
  ConnectWithViewer();
  // Without the viewer's answer the window handle stays, so IsConnected remains true. The cleared
  // flags alone keep later messages from being sent.
  viewer->SetRunning(false);  // no longer answers
  channel->Disconnect();
  EXPECT_TRUE(channel->IsConnected());
  EXPECT_FALSE(debugger->Enabled());
  const std::size_t before = viewer->Events().size();
  debugger->LogMessage("disabled");
  EXPECT_EQ(viewer->Events().size(), before);
}

TEST_F(ChannelTest, DestroyingTheChannelClosesItsWindowThenDisconnects) {
  ConnectWithViewer();
  // The farewell still names the client window although that window is already closed; the viewer
  // needs the value to know which client left.
  channel.reset();
  EXPECT_FALSE(viewer->ClientWindowAlive());
  const auto events = viewer->Events();
  EXPECT_EQ(events.back().type, EventType::kViewerMessage);
  EXPECT_EQ(events.back().wparam, 2u);
  EXPECT_EQ(events.back().lparam, InMemoryViewer::kClientWindow);
  EXPECT_FALSE(debugger->Enabled());
  // The debugger outlives its channel: it logs nothing and its end touches nothing.
  EXPECT_TRUE(debugger->LogMessage("after"));
  debugger.reset();
  // The count was taken before the debugger's last log call and its destruction, so neither may
  // add an event.
  EXPECT_EQ(viewer->Events().size(), events.size());
}

TEST_F(ChannelTest, ADebuggerDestroyedBeforeTheProcessEndsSaysSo) {
  ConnectWithViewer();
  // Takes index 1 after the fixture's debugger. Its destructor sends the error under that index
  // while still enabled, and then the count falls back to 1.
  auto extra = std::make_unique<TNxDebugger>("Extra", "Extra messages", *channel);
  EXPECT_TRUE(extra->Enabled());  // registered while connected
  extra.reset();
  const auto blocks = viewer->Blocks();
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.back().kind, kNxError);
  EXPECT_EQ(blocks.back().debugger_index, 1);
  EXPECT_EQ(blocks.back().text, "Debugger destroyed too early.");
  EXPECT_EQ(channel->DebuggerCount(), 1u);
}

// The debuggers are created in the order given, and expected is the whole list text with one line
// for each name left.
struct ListCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> debuggers;
  std::string expected;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class DebuggerList : public ::testing::TestWithParam<ListCase> {};

// Declared after the channel, the debuggers are destroyed before it. The list must be the same
// whether asked for as text or sent as a block.
TEST_P(DebuggerList, IsKeyedByNameWithoutRegardToCase) {
  auto viewer = std::make_shared<InMemoryViewer>();
  TNxViewerChannel channel(viewer);
  std::vector<std::unique_ptr<TNxDebugger>> debuggers;
  for (const auto& [name, description] : GetParam().debuggers)
    debuggers.push_back(std::make_unique<TNxDebugger>(name, description, channel));
  EXPECT_EQ(channel.DebuggerListText(), GetParam().expected);

  // Attaches directly, without a log call, so no connection blocks precede the list and exactly
  // one is expected.
  channel.ClientWindowProc(1, InMemoryViewer::kViewerWindow);
  channel.SendDebuggerList();
  const auto blocks = viewer->Blocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].kind, kNxDebuggerList);
  EXPECT_EQ(blocks[0].debugger_index, -1);
  EXPECT_EQ(blocks[0].text, GetParam().expected);
  // Notice 2 is the detach, so the debuggers and the channel end with no viewer attached.
  channel.ClientWindowProc(2, 0);
}

// A later debugger of the same name takes the earlier one's line with its own spelling: A, B, a
// give a=3 and then B=2. An empty description removes the line. The literals are split after the
// hex escapes because "be" would otherwise be read as further hex digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, DebuggerList,
    ::testing::Values(
        ListCase{"Default", {{"General", "All nonspecific messages"}}, "General=All nonspecific messages\r\n"},
        ListCase{"InListOrder", {{"General", "All"}, {"Search", "Queries"}}, "General=All\r\nSearch=Queries\r\n"},
        ListCase{"SameNameReplacesInItsPlace", {{"A", "1"}, {"B", "2"}, {"a", "3"}}, "a=3\r\nB=2\r\n"},
        ListCase{"CaseOfTheCodePage", {{"\xDC" "ber", "1"}, {"\xFC" "ber", "2"}}, "\xFC" "ber=2\r\n"},
        ListCase{"EmptyDescriptionRemoves", {{"A", "1"}, {"B", "2"}, {"A", ""}}, "B=2\r\n"},
        ListCase{"EmptyDescriptionAlone", {{"A", ""}}, ""},
        ListCase{"NoDebuggers", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelTest, SetActiveDoesNothingInTheStateAskedFor) {
  // Inactive already, so nothing is sent; once connected, asking for active is equally without
  // effect, and asking for inactive sends the farewell with 2.
  channel->SetActive(false);
  EXPECT_TRUE(viewer->Events().empty());
  ConnectWithViewer();
  const std::size_t before = viewer->Events().size();
  channel->SetActive(true);
  EXPECT_EQ(viewer->Events().size(), before);
  channel->SetActive(false);
  EXPECT_EQ(viewer->Events().back().wparam, 2u);
  EXPECT_FALSE(channel->IsConnected());
}

// ---- the process-wide objects

TEST(DefaultDebugger, IsTheGeneralDebuggerOfTheChannel) {
  ASSERT_NE(DebugChannel, nullptr);
  EXPECT_EQ(DefaultDebugger->Name(), "General");
  EXPECT_EQ(DefaultDebugger->Description(), "All nonspecific messages");
  EXPECT_EQ(DebugChannel->IndexOf(DefaultDebugger), 0);
}

TEST(DefaultDebugger, IsDestroyedAtTheProcessEndWithoutComplaint) {
  {
    ScopedLogCapture capture;
    // Runs inside the capture, which would record an error logged by the dying debugger. The
    // capture then ends with the channel already gone.
    DestroyDebugLog();
    EXPECT_TRUE(capture.Messages().empty());  // no "Debugger destroyed too early."
  }
  // Restores the process-wide objects, which the other tests use.
  CreateDebugLog();
  ASSERT_NE(DebugChannel, nullptr);
}

TEST(DefaultDebugger, LogsNothingAndDoesNotFailOnceTheLogObjectsAreGone) {
  DestroyDebugLog();
  EXPECT_EQ(DebugChannel, nullptr);
  // The pointer stays usable without a channel, so code that logs late needs no check of its own.
  ASSERT_NE(DefaultDebugger, nullptr);
  EXPECT_TRUE(DefaultDebugger->LogMessage("after the end"));
  EXPECT_TRUE(DefaultDebugger->LogMessageData("after the end", "data"));
  { ScopedLogCapture capture; EXPECT_TRUE(capture.Messages().empty()); }
  CreateDebugLog();
  // The same pointer must be registered with the new channel, again in first place.
  EXPECT_EQ(DebugChannel->IndexOf(DefaultDebugger), 0);
}

using Logged = std::tuple<std::int32_t, std::uint32_t, std::string, std::string>;

// Reduces each message to index, kind, text and data, so that whole recordings compare as values.
std::vector<Logged> Recorded(const ScopedLogCapture& capture) {
  std::vector<Logged> recorded;
  for (const LoggedMessage& m : capture.Messages()) recorded.emplace_back(m.debugger_index, m.kind, m.text, m.data);
  return recorded;
}

TEST(LogCapture, RecordsTheFourMessageKindsInOrder) {
  ScopedLogCapture capture;
  DefaultDebugger->LogMessage("message");
  DefaultDebugger->LogError("error");
  DefaultDebugger->LogMessageData("with data", "abc");
  DefaultDebugger->LogMessageData("empty data", "");
  DefaultDebugger->EnterMethod("step");
  DefaultDebugger->LeaveMethod("step");
  // Goes out under index -1, and the capture leaves it out.
  DebugChannel->SendDebuggerList();  // the channel's own: not recorded
  // The kinds are 1 message, 3 error, 6 enter and 7 leave. Data are recorded without their
  // terminating zero, so empty data look the same as none.
  EXPECT_EQ(Recorded(capture), (std::vector<Logged>{{0, 1, "message", ""},
                                                    {0, 3, "error", ""},
                                                    {0, 1, "with data", "abc"},
                                                    {0, 1, "empty data", ""},
                                                    {0, 6, "step", ""},
                                                    {0, 7, "step", ""}}));
}

TEST(LogCapture, BringsThePreviousStateBackAndNests) {
  // The state is noted before any capture, whatever earlier tests left, because the captures must
  // bring back exactly this and not some default.
  const auto transport = DebugChannel->Transport();
  const bool first_use = DefaultDebugger->FirstUse();
  const bool enabled = DefaultDebugger->Enabled();
  const TWindowHandle viewer = DebugChannel->ViewerWindow();
  {
    ScopedLogCapture outer;
    DefaultDebugger->LogMessage("outer 1");
    {
      // While it lives, messages go to the inner capture alone; its end hands recording back to
      // the outer one, whose earlier message is kept.
      ScopedLogCapture inner;
      DefaultDebugger->LogMessage("inner");
      EXPECT_EQ(Recorded(inner), (std::vector<Logged>{{0, 1, "inner", ""}}));
    }
    DefaultDebugger->LogMessage("outer 2");
    EXPECT_EQ(Recorded(outer), (std::vector<Logged>{{0, 1, "outer 1", ""}, {0, 1, "outer 2", ""}}));
  }
  EXPECT_EQ(DebugChannel->Transport(), transport);
  EXPECT_EQ(DefaultDebugger->FirstUse(), first_use);
  EXPECT_EQ(DefaultDebugger->Enabled(), enabled);
  EXPECT_EQ(DebugChannel->ViewerWindow(), viewer);
}

}  // namespace
