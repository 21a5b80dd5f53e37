// The debug log client over the window-message transport, with viewer windows on threads of this
// process: the ask, the blocks a viewer gets, the viewer's notices, viewers that do not answer, the
// client window, and first log calls on another thread than the client window's.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>

#include "base/codepage.h"
#include "base/native_file.h"
#include "base/process.h"
#include "base/thread_join.h"
#include "diag/DebugLog.h"
#include "diag/two_threads_helpers.h"
#include "diag/window_viewer_win32_helpers.h"

using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Type = WindowDebugViewer::Event::Type;

// The transport's handle is an integer; going through uintptr_t gives it pointer width before the
// cast.
HWND AsWindow(TWindowHandle handle) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle)); }

// Each braced list among the arguments becomes a Bytes of its own, so {100, 0, 0, 0} adds four
// bytes. That lets an expected block be written field by field.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }
// Lowest byte first, whatever the machine's order: 300 (0x12C) gives 2C 01 00 00.
Bytes Le32(std::uint32_t value) {
  return {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
}

// 1.5 as an IEEE 754 double, little-endian.
const Bytes kTime = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F};
// Stands in the blocks below that carry no data: the program path, the debugger list and a plain
// message.
const Bytes kNullGuid(16, 0x00);
// Stands in the block that LogMessageData sends with its string.
const Bytes kTextGuid = {0x87, 0xC7, 0x06, 0x21, 0x28, 0xE5, 0xD1, 0x11,
                         0xA3, 0x11, 0xBE, 0xC8, 0xF3, 0x08, 0xCF, 0x9B};
// Closes each expected block, after the text and any data.
const Bytes kTail(5, 0x00);

// The text of the last block, "" when there is none.
std::string LastText(const std::vector<TNxMessageBlock>& blocks) { return blocks.empty() ? "" : blocks.back().text; }

// A client on the window transport whose window belongs to this (the test's main) thread.
class WindowChannelTest : public ::testing::Test {
 protected:
  // Declared before the debugger, which is built on a reference to it, and therefore destroyed
  // after it.
  std::unique_ptr<TNxViewerChannel> channel =
      std::make_unique<TNxViewerChannel>(std::make_shared<WindowDebugTransport>());
  std::unique_ptr<TNxDebugger> debugger =
      std::make_unique<TNxDebugger>("General", "All nonspecific messages", *channel);
};

// ---- the ask

TEST_F(WindowChannelTest, WithoutViewerTheFirstCallAsksEveryWindowOnceAndSendsNothingElse) {
  // Has to exist before the first log call, since that call is the one that asks.
  SpyWindow spy;
  std::chrono::milliseconds took{};
  // The lambda lets one call be both timed and checked for its result.
  EXPECT_TRUE([&] {
    bool result = false;
    took = TimeOf([&] { result = debugger->EnterMethod("Step"); });
    return result;
  }());
  std::cout << "first log call without a viewer: " << took.count() << " ms\n";
  // Its wait is bounded by the ask's time in all; a loaded machine gets room.
  EXPECT_LT(took, 1000ms);
  EXPECT_FALSE(channel->IsConnected());

  // Without a viewer the log calls still report success, so code that logs need not care whether
  // anybody listens.
  EXPECT_TRUE(debugger->LogMessage("m"));
  EXPECT_TRUE(debugger->LogError("e"));
  EXPECT_TRUE(debugger->LogMessageData("d", "data"));
  EXPECT_TRUE(debugger->LeaveMethod("Step"));
  const auto messages = spy.Messages();
  // The spy records WM_COPYDATA as well as the viewer message, so a size of one shows both that
  // the ask was not repeated by the later calls and that no block was sent.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, ViewerMessageId());
  EXPECT_EQ(messages[0].wparam, 1u);
  // The ask carries the client's window, which is where a viewer sends its answer.
  EXPECT_EQ(messages[0].lparam, channel->ClientWindow());
}

TEST_F(WindowChannelTest, WindowsThatDoNotAnswerCostTheAskTimeInAllNotEach) {
  // Each thread's windows cost the ask time when they are waited for one by one; together they
  // would cost many times that.
  std::vector<std::unique_ptr<SilentWindow>> silent;
  // Two rounds of two windows, and two more below, make six threads that do not answer. Both ways
  // of not answering are covered, each with and without the viewer's window class.
  for (const bool viewer_class : {true, false}) {
    silent.push_back(std::make_unique<SilentWindow>(SilentWindow::Kind::kHandlerNeverReturns, viewer_class));
    silent.push_back(std::make_unique<SilentWindow>(SilentWindow::Kind::kThreadNeverLooks, viewer_class));
  }
  silent.push_back(std::make_unique<SilentWindow>(SilentWindow::Kind::kHandlerNeverReturns, false));
  silent.push_back(std::make_unique<SilentWindow>(SilentWindow::Kind::kThreadNeverLooks, false));
  const auto took = TimeOf([&] { debugger->LogMessage("first"); });
  std::cout << "first log call with " << silent.size() << " windows that do not answer: " << took.count() << " ms\n";
  // Covers the whole call with all six windows, so waiting for each in turn would show up here.
  EXPECT_LT(took, 500ms);
  EXPECT_FALSE(channel->IsConnected());
}

TEST_F(WindowChannelTest, AViewerIsAskedBeforeOtherWindowsThatDoNotAnswer) {
  SpyWindow spy;
  ViewerWindowThread viewer(BehaveAsViewer);
  std::vector<std::unique_ptr<SilentWindow>> silent;
  for (int i = 0; i < 4; ++i)
    silent.push_back(std::make_unique<SilentWindow>(SilentWindow::Kind::kThreadNeverLooks, false));
  // The silent windows take the whole ask time: the spy, asked after them, is told without a wait.
  debugger->LogMessage("first");
  EXPECT_TRUE(channel->IsConnected());
  // The message that set off the ask is not lost: it reaches the viewer within the same call that
  // connected.
  EXPECT_EQ(LastText(viewer.Blocks()), "first");
  // Polled because the spy is told without a wait, so its message may arrive after the log call
  // has returned.
  EXPECT_TRUE(WaitUntil([&] { return AsksFrom(spy.Messages(), channel->ClientWindow()) == 1; }));
}

// ---- a viewer that answers

TEST_F(WindowChannelTest, AnAttachedViewerGetsTheBlocksByteForByte) {
  ViewerWindowThread viewer(BehaveAsViewer);
  // Set before the first log call because the program and debugger list blocks carry the time too.
  // With a fixed 1.5 the time bytes of all four blocks are kTime.
  channel->SetClock([] { return 1.5; });
  debugger->LogMessageData("Hi", "abc");
  // A single byte above 0x7F has to pass unchanged: the last expected block has text length 5 and
  // ends its text with 0xE8, not with a UTF-8 pair.
  debugger->LogMessage("Caff\xE8");
  ASSERT_TRUE(channel->IsConnected());
  EXPECT_EQ(channel->ViewerWindow(), viewer.Window());

  const auto events = viewer.Events();
  ASSERT_EQ(events.size(), 5u);  // the ask, the program path, the debugger list, two messages
  EXPECT_EQ(events[0].type, Type::kViewerMessage);
  EXPECT_EQ(events[0].wparam, 1u);
  EXPECT_EQ(events[0].client, channel->ClientWindow());
  // The program path travels in the narrow code page, so its length field counts narrow bytes and
  // not those of the UTF-8 form.
  const std::string path = Utf8ToNarrow(PathToUtf8(ExecutablePath()));
  // After a first zero word come the debugger index (all FF when the block belongs to no single
  // debugger), the kind, the text length, the time, the GUID, the data length, the text, the data
  // and the tail. "General=All nonspecific messages" has 32 characters and its line end 2, hence
  // 34. The data "abc" is sent with its terminating zero, hence 4.
  const Bytes expected[] = {
      Concat({{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, {100, 0, 0, 0}, Le32(std::uint32_t(path.size())), kTime,
              kNullGuid, {0, 0, 0, 0}, Text(path), kTail}),
      Concat({{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, {101, 0, 0, 0}, {34, 0, 0, 0}, kTime, kNullGuid, {0, 0, 0, 0},
              Text("General=All nonspecific messages\r\n"), kTail}),
      Concat({{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, kTime, kTextGuid, {4, 0, 0, 0}, Text("Hi"),
              {'a', 'b', 'c', 0}, kTail}),
      Concat({{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {5, 0, 0, 0}, kTime, kNullGuid, {0, 0, 0, 0},
              {'C', 'a', 'f', 'f', 0xE8}, kTail}),
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    // Event 0 is the ask, so expected block i is compared with event i + 1.
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i + 1].type, Type::kCopyData);
    EXPECT_EQ(events[i + 1].tag, 0u);
    EXPECT_EQ(events[i + 1].client, channel->ClientWindow());
    EXPECT_EQ(events[i + 1].data, expected[i]);
  }
}

TEST_F(WindowChannelTest, TheViewerEnablesAndDisablesDebuggersByIndex) {
  // Registered after the fixture's debugger, so its index is 1 and that of "General" is 0. It must
  // exist before the first log call to be in the list that the viewer gets.
  TNxDebugger search("Search", "Queries", *channel);
  ViewerWindowThread viewer(BehaveAsViewer);
  debugger->LogMessage("connect");
  // Holds because BehaveAsViewer enables each debugger of the list as soon as it arrives.
  ASSERT_TRUE(search.Enabled());
  const TWindowHandle client = channel->ClientWindow();

  EXPECT_TRUE(viewer.Viewer().Notify(client, TNxClientNotice::kDisable, 1));
  search.LogMessage("search off");
  debugger->LogMessage("general on");
  EXPECT_TRUE(viewer.Viewer().Notify(client, TNxClientNotice::kDisable, 7));  // names none: ignored
  EXPECT_TRUE(viewer.Viewer().Notify(client, TNxClientNotice::kEnable, 1));
  search.LogMessage("search on");
  EXPECT_TRUE(viewer.Viewer().Notify(client, TNxClientNotice::kDisable, 0));
  debugger->LogMessage("general off");

  std::vector<std::pair<std::int32_t, std::string>> received;
  // The program and debugger list blocks are left out, so only messages are compared. "search off"
  // and "general off" must be missing, because their debugger was disabled when they were logged.
  for (const auto& block : viewer.Blocks())
    if (block.kind == kNxMessage) received.emplace_back(block.debugger_index, block.text);
  EXPECT_EQ(received, (std::vector<std::pair<std::int32_t, std::string>>{
                          {0, "connect"}, {0, "general on"}, {1, "search on"}}));
}

TEST_F(WindowChannelTest, LeavingTellsTheViewerWhichDetaches) {
  ViewerWindowThread viewer(BehaveAsViewer);
  debugger->LogMessage("connect");
  const TWindowHandle client = channel->ClientWindow();
  channel->Disconnect();
  EXPECT_FALSE(channel->IsConnected());  // the viewer's detach came while the leave waited
  // A debugger counts as enabled only while there is a viewer, so the detach also switches it off.
  EXPECT_FALSE(debugger->Enabled());
  const auto events = viewer.Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().type, Type::kViewerMessage);
  // wParam 2 is the leave, as 1 is the ask. It has to be the last thing the viewer hears from this
  // client.
  EXPECT_EQ(events.back().wparam, 2u);
  EXPECT_EQ(events.back().client, client);
}

// ---- viewers that stop answering

TEST_F(WindowChannelTest, AnAttachedViewerThatStopsAnsweringIsDroppedAfterOneBoundedWait) {
  // Lives outside the inner block because the viewer's thread waits on it. It is set before that
  // block ends: the viewer's destructor joins the thread, which would otherwise hang in the
  // handler for good. It is closed only once the thread is gone.
  HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  {
    ViewerWindowThread viewer([release](const WindowDebugViewer& v, const WindowDebugViewer::Event& event) {
      const auto block = event.type == Type::kCopyData ? ParseMessageBlock(event.data) : std::nullopt;
      // Blocks inside the handling of the copied block, so the client's send gets no answer.
      // Everything before "hang" is handled normally, which lets the client connect first.
      if (block && block->text == "hang") ::WaitForSingleObject(release, INFINITE);
      else BehaveAsViewer(v, event);
    });
    debugger->LogMessage("connect");
    ASSERT_TRUE(channel->IsConnected());
    // The call returns true even though its viewer is dropped on the way.
    const auto took = TimeOf([&] { EXPECT_TRUE(debugger->LogMessage("hang")); });
    std::cout << "log call to a viewer that stopped answering: " << took.count() << " ms\n";
    EXPECT_LT(took, 5000ms);
    EXPECT_FALSE(channel->IsConnected());
    EXPECT_FALSE(debugger->Enabled());
    const auto after = TimeOf([&] { debugger->LogMessage("after"); });
    // With the viewer dropped, the next call must neither wait for it again nor start another
    // round of asking.
    EXPECT_LT(after, 100ms);
    ::SetEvent(release);
  }
  ::CloseHandle(release);
}

// A viewer that takes each block half a second late (within the timeout) would make every log
// call cost that much: it is detached at its first block, once the client has waited its budget,
// and neither asked again nor taken when it attaches again. A viewer that answers at once is found
// afterwards as before.
TEST_F(WindowChannelTest, AViewerThatTakesEachBlockLateIsDetachedAndNotAskedAgain) {
  auto slow = std::make_unique<ViewerWindowThread>([](const WindowDebugViewer& v, const WindowDebugViewer::Event& event) {
    if (event.type == Type::kCopyData) ::Sleep(500);
    BehaveAsViewer(v, event);
  });
  const auto took = TimeOf([&] {
    for (int i = 0; i < 10; ++i) debugger->LogMessage("message");
  });
  std::cout << "ten log calls to a viewer that takes each block half a second late: " << took.count() << " ms\n";
  EXPECT_FALSE(channel->IsConnected());
  // Before, the program's path, the debugger list and the ten messages cost half a second each.
  EXPECT_LT(took, 3000ms);
  const auto count = [&](Type type) {
    const auto events = slow->Events();
    return std::count_if(events.begin(), events.end(), [type](const auto& event) { return event.type == type; });
  };
  EXPECT_EQ(count(Type::kCopyData), 1);

  // The next attempt to connect (another debugger's first call) passes it over.
  TNxDebugger second("Second", "Another debugger", *channel);
  second.LogMessage("not for the slow viewer");
  EXPECT_FALSE(channel->IsConnected());
  EXPECT_EQ(count(Type::kViewerMessage), 1);
  // Nor is it taken when it attaches by itself.
  EXPECT_TRUE(slow->Viewer().Notify(channel->ClientWindow(), TNxClientNotice::kAttach, slow->Window()));
  EXPECT_FALSE(channel->IsConnected());
  slow.reset();

  ViewerWindowThread fast(BehaveAsViewer);
  TNxDebugger third("Third", "Yet another debugger", *channel);
  third.LogMessage("for the viewer that answers at once");
  EXPECT_TRUE(channel->IsConnected());
}

TEST_F(WindowChannelTest, AViewerWhoseWindowIsGoneIsDropped) {
  {
    // The destructor ends the window's thread without sending a detach, so the client can only
    // find out by trying to send.
    ViewerWindowThread viewer(BehaveAsViewer);
    debugger->LogMessage("connect");
    ASSERT_TRUE(channel->IsConnected());
  }  // the window goes without a detach
  debugger->LogMessage("nobody there");
  EXPECT_FALSE(channel->IsConnected());
  EXPECT_FALSE(debugger->Enabled());
}

// ---- the client window

TEST_F(WindowChannelTest, TheClientWindowIsAHiddenTopLevelWindowOfThisThread) {
  const HWND window = AsWindow(channel->ClientWindow());
  ASSERT_TRUE(::IsWindow(window));
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  EXPECT_EQ(std::wstring(name), L"TDebuggerClientWindow");
  EXPECT_FALSE(::IsWindowVisible(window));
  EXPECT_EQ(::GetParent(window), nullptr);
  // Asked for separately, since GetParent reports an owner only for popup windows.
  EXPECT_EQ(::GetWindow(window, GW_OWNER), nullptr);
  EXPECT_EQ(::GetWindowTextLengthW(window), 0);
  // Messages sent from other threads are handled only when the owning thread looks for them, which
  // is why the tests with workers further down care about what this thread does.
  EXPECT_EQ(::GetWindowThreadProcessId(window, nullptr), ::GetCurrentThreadId());
}

TEST_F(WindowChannelTest, TheClientWindowAnswersZeroToItsNoticesAndOneToAnythingElse) {
  const HWND window = AsWindow(channel->ClientWindow());
  // The notices are 1, 2, 4 and 5; the other values must get 1. The attach (1) and the detach (2)
  // stand last and in this order, so the loop leaves no viewer behind.
  const std::pair<WPARAM, LRESULT> answers[] = {{0, 1}, {3, 1}, {6, 1}, {100, 1}, {4, 0}, {5, 0}, {1, 0}, {2, 0}};
  for (const auto& [wparam, expected] : answers)
    EXPECT_EQ(::SendMessageW(window, ClientMessageId(), wparam, wparam == 1 ? 0x4321 : 0), expected)
        << "wParam " << wparam;
  // The attach was remembered until the detach after it.
  EXPECT_FALSE(channel->IsConnected());
  ::SendMessageW(window, ClientMessageId(), 1, 0x4321);
  // The handle is kept just as it was sent, even though 0x4321 need not be a window.
  EXPECT_EQ(channel->ViewerWindow(), 0x4321u);
  ::SendMessageW(window, ClientMessageId(), 2, 0);
  EXPECT_EQ(channel->ViewerWindow(), 0u);
}

TEST(ClientWindowClass, OfAnotherWindowProcedureIsReplaced) {
  // A window class cannot be unregistered while a window of it exists, so the log and its client
  // window go first.
  DestroyDebugLog();
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  ASSERT_TRUE(::UnregisterClassW(L"TDebuggerClientWindow", module));
  // Takes the class name before the log does. Registering a name twice in one module fails, so the
  // log has to notice the foreign procedure and replace the class, not merely register its own.
  WNDCLASSW other{};
  other.lpfnWndProc = ::DefWindowProcW;
  other.hInstance = module;
  other.lpszClassName = L"TDebuggerClientWindow";
  ASSERT_TRUE(::RegisterClassW(&other));
  CreateDebugLog();
  WNDCLASSW now{};
  ASSERT_TRUE(::GetClassInfoW(module, L"TDebuggerClientWindow", &now));
  EXPECT_NE(now.lpfnWndProc, ::DefWindowProcW);
  // The client window procedure answers: 1 for a wParam that is no notice (DefWindowProc: 0).
  EXPECT_EQ(::SendMessageW(AsWindow(DebugChannel->ClientWindow()), ClientMessageId(), 3, 0), 1);
}

// ---- first log calls on another thread than the client window's

// The first log call on a worker thread, while this thread (the client window's) does what the
// function says; the viewer must have what the call logged.
class FirstCallOnAnotherThread : public WindowChannelTest {
 protected:
  // Returns only after the worker has ended, so the captured references stay valid for it. `done`
  // turns true only when the log call has returned.
  void LogOnWorkerWhile(const std::function<void(std::thread&, const std::atomic<bool>&)>& main_thread) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      debugger->LogMessage("from the worker");
      done = true;
    });
    main_thread(worker, done);
    // The callback may already have joined the worker itself, and a second join would throw.
    if (worker.joinable()) worker.join();
  }
  // Up before the test body runs, so the worker's first ask finds it.
  ViewerWindowThread viewer{BehaveAsViewer};
};

TEST_F(FirstCallOnAnotherThread, ConnectsWhileTheWindowThreadRunsItsLoop) {
  // ProcessNotices lets this thread take in the viewer's attach while the worker is still inside
  // its log call.
  LogOnWorkerWhile([&](std::thread&, const std::atomic<bool>& done) {
    while (!done) channel->Transport()->ProcessNotices(10ms);
  });
  EXPECT_TRUE(channel->IsConnected());
  EXPECT_EQ(viewer.Blocks().size(), 3u);  // program, debugger list, the message
  EXPECT_EQ(LastText(viewer.Blocks()), "from the worker");
}

TEST_F(FirstCallOnAnotherThread, ConnectsWhileTheWindowThreadWaitsForIt) {
  std::chrono::milliseconds took{};
  LogOnWorkerWhile([&](std::thread& worker, const std::atomic<bool>&) {
    // This thread owns the client window, so a plain join would leave the viewer's attach
    // unhandled until the worker was done. The helper takes sent messages while it waits.
    took = TimeOf([&] { JoinHandlingSentMessages(worker); });
  });
  std::cout << "the wait for a worker whose first log call connects: " << took.count() << " ms\n";
  EXPECT_TRUE(channel->IsConnected());
  EXPECT_EQ(LastText(viewer.Blocks()), "from the worker");
}

TEST_F(FirstCallOnAnotherThread, NeverWaitsLongOnAWindowThreadThatDoesNotLook) {
  std::chrono::milliseconds took{};
  LogOnWorkerWhile([&](std::thread& worker, const std::atomic<bool>&) {
    // A plain join handles no messages, so the worker's call has to give up on its own after a
    // bounded time.
    took = TimeOf([&] { worker.join(); });
  });
  std::cout << "a worker's first log call while the window thread does not look: " << took.count() << " ms\n";
  EXPECT_LT(took, 2000ms);
  // The viewer's attach waits for this thread; once it looks, the client has its viewer.
  EXPECT_TRUE(WaitUntil([&] {
    // The notice that could not be delivered during the join is still pending. It is picked up
    // here, so the connection comes late but is not lost.
    channel->Transport()->ProcessNotices(10ms);
    return channel->IsConnected();
  }));
}

TEST_F(WindowChannelTest, TwoThreadsLoseOrCorruptNoMessage) {
  // 800 messages as fast as the threads can log them make the client wait for the viewer longer
  // than a viewer's budget allows on a slow machine: this test is about their order, so the viewer
  // may cost what it does.
  debugger.reset();
  channel = std::make_unique<TNxViewerChannel>(
      std::make_shared<WindowDebugTransport>(kDebugTransportTimeout, kBroadcastTimeout, 60s));
  debugger = std::make_unique<TNxDebugger>("General", "All nonspecific messages", *channel);
  ViewerWindowThread viewer(BehaveAsViewer);
  debugger->LogMessage("connect");
  ASSERT_TRUE(debugger->Enabled());
  std::atomic<int> running{2};
  std::thread main_like([&] {
    LogFrom(*debugger, "T1");
    --running;
  });
  std::thread verification_like([&] {
    LogFrom(*debugger, "T2");
    --running;
  });
  while (running > 0) channel->Transport()->ProcessNotices(1ms);
  main_like.join();
  verification_like.join();
  ExpectEveryMessageInOrder(LoggedTexts(viewer.Blocks(), "connect"));
}

}  // namespace
