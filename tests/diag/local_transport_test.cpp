// The local transport: its private folder, the broadcast, sends that wait until the viewer has
// taken the block, notices while sending and on the main thread, and viewers that go away.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "diag/DebugLog.h"
#include "diag/socket_viewer_posix_helpers.h"
#include "diag/local_socket_posix.h"
#include "diag/local_transport_posix.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Type = LocalDebugViewer::Event::Type;

namespace {

// lstat looks at a link itself, not its target. The mask drops the file type bits, so a private
// folder gives 0700 and not 040700.
mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(DebugFolder, IsMadePrivateToTheUser) {
  TempFolder temp;
  const fs::path folder = temp.path() / "dbg";
  EXPECT_EQ(debug_socket::PreparePrivateFolder(folder), folder);
  EXPECT_EQ(ModeOf(folder), 0700u);
  // An existing folder with wider permissions is accepted, but narrowed back to 0700 by the next
  // call.
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(debug_socket::PreparePrivateFolder(folder), folder);
  EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST(DebugFolder, RefusesALinkAFileAndAFolderOfAnotherUser) {
  TempFolder temp;
  const fs::path target = temp.path() / "target";
  fs::create_directory(target);
  fs::create_directory_symlink(target, temp.path() / "link");
  EXPECT_TRUE(debug_socket::PreparePrivateFolder(temp.path() / "link").empty());
  std::ofstream(temp.path() / "file") << "x";
  EXPECT_TRUE(debug_socket::PreparePrivateFolder(temp.path() / "file").empty());

  const fs::path foreign = temp.path() / "foreign";
  fs::create_directory(foreign);
  if (chown(foreign.c_str(), geteuid() + 4242, getegid()) != 0)
    GTEST_SKIP() << "cannot give a folder to another user here";
  EXPECT_TRUE(debug_socket::PreparePrivateFolder(foreign).empty());
}

// Where someone else holds the meeting folder's name, each end listens in a fresh private folder
// beside it, and the ends find each other there; nothing is made in the refused place.
TEST(DebugFolder, ARefusedMeetingFolderGivesWayToFreshFoldersBesideItWhereTheEndsMeet) {
  TempFolder temp;
  const fs::path meeting = temp.path() / "verbaluce-dbg";
  const fs::path elsewhere = temp.path() / "elsewhere";
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a link", [&] { fs::create_directory_symlink(elsewhere, meeting); }},
      {"a file", [&] { std::ofstream(meeting) << "x"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(meeting);
    fs::remove_all(elsewhere);
    fs::create_directory(elsewhere);
    c.plant();

    const debug_socket::SocketFolders folders(meeting);
    ASSERT_FALSE(folders.Own().empty());
    EXPECT_EQ(folders.Own().parent_path(), temp.path());
    EXPECT_EQ(folders.Own().filename().string().rfind("verbaluce-dbg-", 0), 0u) << folders.Own();
    EXPECT_EQ(ModeOf(folders.Own()), 0700u);
    EXPECT_EQ(debug_socket::SocketFolders(meeting).Own(), folders.Own()) << "one fresh folder a process";

    // A viewer listening in another such folder, as one of another process would.
    const fs::path other = temp.path() / "verbaluce-dbg-Ab12Cd";
    fs::create_directory(other);
    chmod(other.c_str(), 0700);
    ViewerThread viewer(other, BehaveAsViewer);
    LocalDebugTransport client(meeting);
    std::vector<std::uint64_t> notices;
    const TWindowHandle window = client.CreateClientWindow([&](std::uint64_t wparam, std::uint64_t) {
      notices.push_back(wparam);
      return std::intptr_t{0};
    });
    EXPECT_EQ(client.SocketPath().parent_path(), folders.Own());
    client.BroadcastViewerMessage(TNxViewerRequest::kAsk, window);
    EXPECT_EQ(notices, std::vector<std::uint64_t>{WParam(TNxClientNotice::kAttach)});
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
}

// A folder beside it that is no private folder of this user is no place to look: its sockets are
// not asked.
TEST(DebugFolder, FoldersBesideItThatAreNotPrivateAreNotLookedIn) {
  TempFolder temp;
  const fs::path meeting = temp.path() / "verbaluce-dbg";
  const fs::path open_folder = temp.path() / "verbaluce-dbg-Ab12Cd";
  ViewerThread viewer(open_folder, BehaveAsViewer);
  chmod(open_folder.c_str(), 0755);
  const fs::path linked = temp.path() / "verbaluce-dbg-Ef34Gh";
  fs::create_directory_symlink(open_folder, linked);
  EXPECT_EQ(debug_socket::SocketsIn(open_folder, "v-").size(), 1u);
  EXPECT_TRUE(debug_socket::SocketFolders(meeting).Sockets("v-").empty());
  chmod(open_folder.c_str(), 0700);
  EXPECT_EQ(debug_socket::SocketFolders(meeting).Sockets("v-").size(), 1u) << "the folder itself; not the link";
}

TEST(DebugFolder, IsInTheRuntimeFolderElseInTmp) {
  TempFolder temp;
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path().string());
    EXPECT_EQ(DebugTransportFolder(), temp.path() / "verbaluce-dbg");
  }
  // The block above has put the variable back by now; nullopt removes it for the rest of the test.
  // As /tmp is shared between users, the fallback name ends in the effective user id, such as
  // -1000.
  ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(DebugTransportFolder(), fs::path("/tmp/verbaluce-dbg-" + std::to_string(geteuid())));
}

// A client transport with a recording client window procedure, in a private folder.
class LocalTransportTest : public ::testing::Test {
 protected:
  std::unique_ptr<LocalDebugTransport> MakeClient(std::chrono::milliseconds timeout = kDebugTransportTimeout,
                                                  std::chrono::milliseconds budget = kViewerWaitBudget) {
    auto transport = std::make_unique<LocalDebugTransport>(folder, timeout, kBroadcastTimeout, budget);
    client_window = transport->CreateClientWindow([this](std::uint64_t wparam, std::uint64_t lparam) {
      std::lock_guard lock(mutex);
      notices.emplace_back(wparam, lparam);
      return std::intptr_t{0};
    });
    return transport;
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> Notices() {
    std::lock_guard lock(mutex);
    return notices;
  }
  // The viewer window handle the client was given with the last attach.
  TWindowHandle AttachedViewer() {
    const auto all = Notices();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->first == 1) return it->second;
    return 0;
  }

  // Declared before folder, whose initializer uses it. The folder itself does not exist yet; the
  // transport or viewer that first needs it has to make it.
  TempFolder temp;
  fs::path folder = temp.path() / "dbg";
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> notices;
  TWindowHandle client_window = 0;
};

TEST_F(LocalTransportTest, TheBroadcastReachesEveryViewerAndTheOneThatAttachesIsKept) {
  // Replies without sending an attach notice, so the broadcast is answered but this viewer is not
  // chosen.
  ViewerThread silent(folder, [](LocalDebugViewer& viewer, const ViewerThread::Event& event) {
    if (event.type == Type::kViewerMessage) viewer.Reply(event.client);
  });
  ViewerThread attaching(folder, BehaveAsViewer);
  auto client = MakeClient();

  client->BroadcastViewerMessage(TNxViewerRequest::kAsk, client_window);
  // No waiting is needed: both viewers record the broadcast before they reply to it, and the
  // broadcast returns after those replies.
  for (ViewerThread* viewer : {&silent, &attaching}) {
    const auto events = viewer->Events();
    ASSERT_GE(events.size(), 1u);
    EXPECT_EQ(events[0].type, Type::kViewerMessage);
    EXPECT_EQ(events[0].wparam, 1u);
    EXPECT_EQ(events[0].lparam, client_window);
  }
  ASSERT_EQ(Notices().size(), 1u);
  const TWindowHandle viewer_window = AttachedViewer();
  EXPECT_NE(viewer_window, 0u);
  // The viewer that did not attach sees its connection end.
  EXPECT_TRUE(silent.WaitFor([](const auto& events) { return events.back().type == Type::kClosed; }));

  const std::uint8_t block[] = {1, 2, 3};
  client->SendCopyData(viewer_window, block);
  const auto events = attaching.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].type, Type::kCopyData);
  EXPECT_EQ(events[1].data, (std::vector<std::uint8_t>{1, 2, 3}));
  // Still only the broadcast and the closed connection: the block went to the attached viewer
  // alone.
  EXPECT_EQ(silent.Events().size(), 2u);
}

TEST_F(LocalTransportTest, ASendReturnsOnlyAfterTheViewerHasTakenTheBlock) {
  std::atomic<std::uint64_t> waiting_client{0};
  ViewerThread viewer(folder, [&](LocalDebugViewer& v, const ViewerThread::Event& event) {
    if (event.type == Type::kCopyData) waiting_client = event.client;  // no reply yet
    else BehaveAsViewer(v, event);
  });
  // Time enough for the test to look while the send waits.
  auto client = MakeClient(60s, 60s);
  client->BroadcastViewerMessage(TNxViewerRequest::kAsk, client_window);

  std::atomic<bool> returned{false};
  std::thread sender([&] {
    const std::uint8_t block[] = {42};
    client->SendCopyData(AttachedViewer(), block);
    returned = true;
  });
  ASSERT_TRUE(viewer.WaitFor([](const auto& events) { return events.back().type == Type::kCopyData; }));
  EXPECT_FALSE(returned);
  viewer.Run([&](LocalDebugViewer& v) { v.Reply(waiting_client); });
  sender.join();
  EXPECT_TRUE(returned);
}

TEST_F(LocalTransportTest, NoticesThatArriveWhileSendingAreHandledInOrder) {
  ViewerThread viewer(folder, [](LocalDebugViewer& v, const ViewerThread::Event& event) {
    if (event.type == Type::kCopyData) {
      v.Notify(event.client, TNxClientNotice::kDisable, 0);
      v.Notify(event.client, TNxClientNotice::kEnable, 3);
    }
    // Called last because it sends the reply that ends the client's wait; both notices are then
    // already on their way ahead of it.
    BehaveAsViewer(v, event);
  });
  auto client = MakeClient();
  client->BroadcastViewerMessage(TNxViewerRequest::kAsk, client_window);
  const TWindowHandle viewer_window = AttachedViewer();
  const std::uint8_t block[] = {0};
  client->SendCopyData(viewer_window, block);
  // The exact list also shows the order: the attach from the broadcast, then disable (5) before
  // enable (4) with its index 3. The one-byte block is no debugger list, so BehaveAsViewer adds no
  // notice of its own.
  EXPECT_EQ(Notices(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1, viewer_window}, {5, 0}, {4, 3}}));
}

TEST_F(LocalTransportTest, AViewerStartedLaterAttachesThroughTheClientsSocket) {
  auto client = MakeClient();
  ASSERT_TRUE(fs::is_socket(client->SocketPath()));
  ViewerThread viewer(folder, BehaveAsViewer);
  std::vector<std::uint64_t> attached;
  // Run returns only when the task is done, so attached can be read afterwards without a lock. The
  // task sends only the enable; the attach notice expected first below comes from
  // AttachRunningClients.
  viewer.Run([&](LocalDebugViewer& v) {
    attached = v.AttachRunningClients();
    for (std::uint64_t id : attached) v.Notify(id, TNxClientNotice::kEnable, 0);
  });
  ASSERT_EQ(attached.size(), 1u);
  // No send is in progress, so notices are heard only through ProcessNotices. The loop ends at the
  // second notice or after 100 rounds of 100 ms, about ten seconds, instead of hanging.
  for (int i = 0; i < 100 && Notices().size() < 2; ++i) client->ProcessNotices(100ms);
  ASSERT_EQ(Notices().size(), 2u);
  EXPECT_EQ(Notices()[0].first, 1u);
  EXPECT_EQ(Notices()[1], (std::pair<std::uint64_t, std::uint64_t>{4, 0}));

  const std::uint8_t block[] = {7};
  client->SendCopyData(AttachedViewer(), block);
  const auto events = viewer.Events();
  // Just the block: this client never broadcast, so no viewer message comes before it.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, Type::kCopyData);
}

TEST_F(LocalTransportTest, AViewerThatStopsAnsweringIsTreatedAsGone) {
  ViewerThread viewer(folder, [](LocalDebugViewer& v, const ViewerThread::Event& event) {
    if (event.type == Type::kViewerMessage) BehaveAsViewer(v, event);  // never takes a block
  });
  // A short timeout, since the send below has to use it up in full before the client gives the
  // viewer up.
  auto client = MakeClient(200ms);
  client->BroadcastViewerMessage(TNxViewerRequest::kAsk, client_window);
  const TWindowHandle viewer_window = AttachedViewer();
  const std::uint8_t block[] = {1};
  client->SendCopyData(viewer_window, block);
  // The client's own window procedure gets this notice, the same 2 that a viewer sends to detach,
  // although this viewer sent nothing.
  EXPECT_EQ(Notices().back(), (std::pair<std::uint64_t, std::uint64_t>{2, 0}));
  // Nothing more goes to it.
  client->SendCopyData(viewer_window, block);
  client->SendViewerMessage(viewer_window, TNxViewerRequest::kLeave, client_window);
  EXPECT_TRUE(viewer.WaitFor([](const auto& events) { return events.back().type == Type::kClosed; }));
  const auto events = viewer.Events();
  ASSERT_EQ(events.size(), 3u);  // the broadcast, the one block, the end
  EXPECT_EQ(events[1].type, Type::kCopyData);
}

TEST_F(LocalTransportTest, AViewerWhoseConnectionEndsIsForgottenOnTheMainThread) {
  auto viewer = std::make_unique<ViewerThread>(folder, BehaveAsViewer);
  auto client = MakeClient();
  client->BroadcastViewerMessage(TNxViewerRequest::kAsk, client_window);
  ASSERT_EQ(Notices().size(), 1u);
  // Joins the viewer thread and destroys its viewer, which ends the connection without a detach
  // notice. The 2 expected below therefore comes from the client noticing the end.
  viewer.reset();
  for (int i = 0; i < 100 && Notices().size() < 2; ++i) client->ProcessNotices(100ms);
  EXPECT_EQ(Notices().back(), (std::pair<std::uint64_t, std::uint64_t>{2, 0}));
}

TEST_F(LocalTransportTest, AStaleViewerSocketIsRemovedAndSkipped) {
  // The folder has to exist before a socket can be bound in it, and no transport or viewer has
  // been made yet.
  debug_socket::PreparePrivateFolder(folder);
  // The "v-" prefix is what marks a viewer's socket in the folder; under another name the client
  // would not try it.
  const fs::path stale = folder / "v-1-1";
  {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, stale.c_str());
    // bind creates the socket file, and closing the descriptor does not remove it. That leaves the
    // file a crashed viewer would leave.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);  // bound, never listening: refuses connections
  }
  ViewerThread viewer(folder, BehaveAsViewer);
  auto client = MakeClient();
  EXPECT_TRUE(client->ViewerWindowExists());
  client->BroadcastViewerMessage(TNxViewerRequest::kAsk, client_window);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_NE(AttachedViewer(), 0u);
}

TEST_F(LocalTransportTest, NoViewerMeansNothingToReach) {
  auto client = MakeClient();
  EXPECT_FALSE(client->ViewerWindowExists());
  client->BroadcastViewerMessage(TNxViewerRequest::kAsk, client_window);
  EXPECT_TRUE(Notices().empty());
}

TEST_F(LocalTransportTest, ADestroyedClientWindowTakesNoMoreNotices) {
  ViewerThread viewer(folder, BehaveAsViewer);  // answers the leave with a detach
  auto client = MakeClient();
  const fs::path socket = client->SocketPath();
  client->BroadcastViewerMessage(TNxViewerRequest::kAsk, client_window);
  const TWindowHandle viewer_window = AttachedViewer();
  // Removes the socket file, so no viewer started from now on can find this client, but the
  // connection already attached stays usable.
  client->DestroyClientWindow();
  EXPECT_FALSE(fs::exists(socket));
  // Messages still go out (the channel's last Disconnect); the answer is not heard.
  client->SendViewerMessage(viewer_window, TNxViewerRequest::kLeave, client_window);
  // The viewer got the leave (2) and answered it with a detach; the count below stays at the one
  // attach notice because that answer is no longer delivered.
  EXPECT_EQ(viewer.Events().back().wparam, 2u);
  EXPECT_EQ(Notices().size(), 1u);
}

// A frame that claims more than one block ends the stream as soon as its header arrives: the
// reader never waits for, nor holds, its payload. The frames before it still count.
TEST(FrameConnection, AFrameLongerThanABlockEndsTheStreamAtItsHeader) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
  debug_socket::FrameConnection writer(fds[0], 0);
  debug_socket::FrameConnection reader(fds[1], debug_socket::kMaxPayload);
  // Exactly the largest payload allowed, so the test covers both sides of the limit: this frame
  // must arrive and one byte more must not.
  const std::vector<std::uint8_t> block(debug_socket::kMaxPayload, 7);
  const auto soon = debug_socket::Clock::now() + 5s;
  // Writes from a second thread because a block this large need not fit in the socket's buffer;
  // the writer may have to wait until the loop below reads.
  std::thread feed([&] {
    writer.Write(debug_socket::kCopyData, 1, 0, block, soon);
    writer.Write(debug_socket::kViewerMessage, 2, 0, {}, soon);
    // Built by hand and sent past the writer: the frame type in the first byte, the payload length
    // at offset 4, the rest zero. No payload follows, so a reader that waited for one would sit
    // until its deadline.
    std::uint8_t header[debug_socket::kHeaderSize] = {debug_socket::kCopyData, 0, 0, 0};
    const std::uint32_t too_long = debug_socket::kMaxPayload + 1;
    std::memcpy(header + 4, &too_long, 4);
    send(fds[0], header, sizeof header, MSG_NOSIGNAL);
  });
  std::vector<std::uint64_t> wparams;
  while (!reader.closed()) {
    // A false result is fine when the stream has ended; while it is still open it means that the
    // five seconds ran out. Frames already read are popped before closed() is looked at again.
    ASSERT_TRUE(reader.WaitFrame(soon) || reader.closed());
    while (auto frame = reader.Pop()) wparams.push_back(frame->wparam);
  }
  feed.join();
  EXPECT_EQ(wparams, (std::vector<std::uint64_t>{1, 2}));
}

// A viewer takes a bounded number of frames from a connection per round and keeps the rest it
// has read. Those make its descriptor no longer readable, so an event loop asks HasPending
// before it waits on the descriptor (a viewer that waited then kept a client's message unanswered
// until the client gave it up).
TEST_F(LocalTransportTest, FramesReadButNotYetHandedOutLeaveTheViewerPendingWithoutAReadableDescriptor) {
  // Used directly instead of through a ViewerThread, so that nothing takes events between the
  // checks.
  LocalDebugViewer viewer(folder);
  debug_socket::FrameConnection peer(debug_socket::ConnectTo(viewer.SocketPath()), 0);
  ASSERT_GE(peer.fd(), 0);
  constexpr std::uint64_t kAsks = 200;
  const auto soon = debug_socket::Clock::now() + 5s;
  // Each frame carries its number as wparam, so the final comparison catches a lost, repeated or
  // reordered frame.
  for (std::uint64_t i = 0; i < kAsks; ++i) ASSERT_TRUE(peer.Write(debug_socket::kViewerMessage, i, 0, {}, soon));

  std::vector<std::uint64_t> wparams;
  // This one call accepts the connection and reads from it, yet hands out only frame 0; the other
  // 199 stay inside the viewer.
  const auto first = viewer.Next(5s);
  ASSERT_TRUE(first);
  wparams.push_back(first->wparam);
  pollfd ready{viewer.Descriptor(), POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 0), 0) << "every frame has been read from the socket";
  EXPECT_TRUE(viewer.HasPending());
  // A zero wait must yield an event each time, as HasPending promises one that needs no more
  // input.
  while (viewer.HasPending()) {
    const auto event = viewer.Next(0ms);
    ASSERT_TRUE(event);
    wparams.push_back(event->wparam);
  }
  std::vector<std::uint64_t> expected(kAsks);
  for (std::uint64_t i = 0; i < kAsks; ++i) expected[i] = i;
  EXPECT_EQ(wparams, expected);
  EXPECT_FALSE(viewer.Next(0ms));
}

// Out of descriptors, the client cannot take a viewer's connection; it refuses it rather than
// leave its notice descriptor readable, which would keep an event loop busy for nothing.
TEST_F(LocalTransportTest, OutOfDescriptorsAConnectionIsRefusedAndTheLoopStaysQuiet) {
  auto client = MakeClient();
  std::vector<int> peers;
  // These connect while descriptors are still free and wait in the listening socket's queue, since
  // the client has not accepted anything yet.
  for (int i = 0; i < 3; ++i) peers.push_back(debug_socket::ConnectTo(client->SocketPath()));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  std::vector<int> filler;
  {
    // open returns the lowest free number, so every number below probe is in use. If probe is 12,
    // the limit becomes 13 and 12 is the last one left, which the filler loop then takes.
    const int probe = open("/dev/null", O_RDONLY);
    rlimit low = saved;
    // Only the soft limit is lowered; the hard limit stays, so the saved value can be set again
    // without privileges.
    low.rlim_cur = rlim_t(probe) + 1;  // no descriptor beyond the ones open now
    close(probe);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) filler.push_back(fd);
  }
  client->ProcessNotices(0ms);
  pollfd notices{client->NoticeDescriptor(), POLLIN, 0};
  // Polled while descriptors are still exhausted, but checked only after the filler is closed and
  // the limit restored, so that the checks do not run without descriptors.
  const int readable = poll(&notices, 1, 0);
  for (const int fd : filler) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(readable, 0);
  EXPECT_EQ(client->PendingConnections(), 0u);
  for (const int fd : peers) {
    char byte;
    // Zero means that the other end has closed. A connection still open would give -1 here,
    // because MSG_DONTWAIT does not wait for data.
    EXPECT_EQ(recv(fd, &byte, 1, MSG_DONTWAIT), 0) << "the connection was refused";
    close(fd);
  }
}

// A message longer than the largest block goes out cut; the viewer stays attached and gets the
// messages after it and the client's leave.
TEST_F(LocalTransportTest, AnOverLongMessageIsCutAndNothingAfterItIsLost) {
  ViewerThread viewer(folder, BehaveAsViewer);
  {
    TNxViewerChannel channel(std::make_shared<LocalDebugTransport>(folder));
    TNxDebugger debugger("General", "All nonspecific messages", channel);
    debugger.LogMessage("before");
    // 70 << 20 is 73,400,320 bytes of text. With its closing zero byte the data has 73,400,321,
    // the total that the cut mark names below.
    debugger.LogMessageData("Huge", std::string(70u << 20, 'x'));
    debugger.LogMessage("after one");
    debugger.LogMessage("after two");
    // The scope ends after this: the debugger goes first and still logs its last message through
    // the channel, then the channel leaves and the connection closes.
    EXPECT_TRUE(channel.IsConnected());
  }
  ASSERT_TRUE(viewer.WaitFor([](const auto& events) { return events.back().type == Type::kClosed; }));
  const auto events = viewer.Events();
  const auto blocks = BlocksOf(events);
  // The program, the debugger list, the four messages and the debugger's own at its end.
  ASSERT_EQ(blocks.size(), 7u);
  EXPECT_EQ(blocks[3].text, "Huge");
  // The 4 is the length of "Huge". Overhead, text and cut data together fill the largest block to
  // the byte.
  EXPECT_EQ(kNxBlockOverhead + blocks[3].data.size() + 4, kNxMaxBlockSize);
  EXPECT_TRUE(blocks[3].data.ends_with(" [cut: " + std::to_string((70u << 20) + 1) + " bytes in all]" + '\0'));
  EXPECT_EQ(blocks[4].text, "after one");
  EXPECT_EQ(blocks[5].text, "after two");
  EXPECT_EQ(blocks[6].text, "Debugger destroyed too early.");
  // The last event is the closed connection, so the leave is the one before it.
  EXPECT_EQ(events[events.size() - 2].type, Type::kViewerMessage);
  EXPECT_EQ(events[events.size() - 2].wparam, WParam(TNxViewerRequest::kLeave));
}

// The whole client over sockets: a channel whose first log call finds the viewer.
TEST_F(LocalTransportTest, AChannelDeliversItsMessagesToASocketViewer) {
  ViewerThread viewer(folder, BehaveAsViewer);
  {
    TNxViewerChannel channel(std::make_shared<LocalDebugTransport>(folder));
    TNxDebugger debugger("General", "All nonspecific messages", channel);
    debugger.EnterMethod("Step");
    debugger.LogMessageData("Data", "abc");
    // Run returns once the notice has been sent, so the disable is waiting in the client's socket
    // before the next log call. Index 0 is the only debugger in the list, "General".
    viewer.Run([](LocalDebugViewer& v) {
      for (std::uint64_t id : v.Clients()) v.Notify(id, TNxClientNotice::kDisable, 0);
    });
    // Goes out because the client still counts the debugger as enabled. It reads the disable while
    // it waits for the reply to this block, which silences the calls after it.
    debugger.LogMessage("sent before the disable is read");
    debugger.LogMessage("silenced");
    debugger.LeaveMethod("Step");
  }
  ASSERT_TRUE(viewer.WaitFor([](const auto& events) { return events.back().type == Type::kClosed; }));
  const auto blocks = BlocksOf(viewer.Events());
  std::vector<std::pair<std::uint32_t, std::string>> seen;
  for (const auto& block : blocks) seen.emplace_back(block.kind, block.text);
  // Neither "silenced", nor the leaving of the method, nor a message at the debugger's end arrives
  // after the disable.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].first, kNxProgramPath);
  EXPECT_EQ(seen[1], (std::pair<std::uint32_t, std::string>{kNxDebuggerList, "General=All nonspecific messages\r\n"}));
  EXPECT_EQ(seen[2], (std::pair<std::uint32_t, std::string>{kNxEnterMethod, "Step"}));
  EXPECT_EQ(seen[3], (std::pair<std::uint32_t, std::string>{kNxMessage, "Data"}));
  // The length 4 takes in the literal's closing zero byte, which is sent as part of the data.
  EXPECT_EQ(blocks[3].data, std::string("abc", 4));
  EXPECT_EQ(seen[4], (std::pair<std::uint32_t, std::string>{kNxMessage, "sent before the disable is read"}));
  // The channel's end said goodbye.
  const auto events = viewer.Events();
  EXPECT_EQ(events[events.size() - 2].type, Type::kViewerMessage);
  EXPECT_EQ(events[events.size() - 2].wparam, 2u);
}

}  // namespace
