// The socket transport with peers of the same user that misbehave: sockets that are dead, silent
// or belong to a stopped viewer, peers that do not read, flood, lie about their frames' length or
// open many connections. Logging must stay cheap for the client, and the viewer must keep serving
// a real client completely and in order without spending CPU while it waits.
//
// The bounds asserted here are generous: they tell the mechanism (one short wait for a whole
// broadcast, no wait on a peer that does not read, a budget for a slow viewer) from what it
// replaced (a timeout of seconds for each such peer). The tests run alone (label "timing") and
// print the figures they check; four runs at once on two cores with four busy processes beside
// them gave at most: a broadcast 410 ms (bound 800 ms), a first log call 17 ms (bound 1 s), the
// wait for a stopped viewer 105 ms (bound 1 s), ten calls to a viewer that is late 107 ms (bound
// 3 s), and no idle CPU time of the viewer (bound 300 ms).
// The costs themselves are measured in bench/debuglog_bench.cpp.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "diag/DebugLog.h"
#include "diag/socket_viewer_posix_helpers.h"
#include "diag/local_socket_posix.h"
#include "diag/local_transport_posix.h"
#include "diag/viewer_process_posix_helpers.h"
#include "fixtures/file_io.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using viewer_process::FileLines;
using viewer_process::FrameBytes;
using viewer_process::FrameHeader;
using viewer_process::RawPeer;
using viewer_process::ViewerOptions;
using viewer_process::ViewerProcess;
using viewer_process::WaitUntil;
using Bytes = std::vector<std::uint8_t>;
using Type = LocalDebugViewer::Event::Type;

namespace {

// A socket bound in the folder under the name. It listens and never accepts (a program that is
// no viewer, or one that hangs) or, when dead, is only bound: nobody listens on it any more.
class PlantedSocket {
 public:
  PlantedSocket(const fs::path& path, bool listening) : path_(path), fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    if (listening) {
      listen(fd_, 4);
    } else {
      close(fd_);
      fd_ = -1;
    }
  }
  PlantedSocket(const PlantedSocket&) = delete;
  PlantedSocket& operator=(const PlantedSocket&) = delete;
  ~PlantedSocket() {
    if (fd_ >= 0) close(fd_);
    std::error_code ec;
    fs::remove(path_, ec);
  }

 private:
  fs::path path_;
  int fd_;
};

// Prints a figure that a bound below is checked against, so that the margins can be read from the
// test's output on a loaded machine.
template <class Duration>
Duration Measured(const char* what, Duration value) {
  std::cout << "measured: " << what << ": " << std::chrono::duration_cast<std::chrono::milliseconds>(value).count()
            << " ms\n";
  return value;
}

std::size_t ResidentBytesOfThisProcess() {
  std::istringstream status(test_fixtures::ReadFileOrEmpty("/proc/self/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

class MisbehavingPeers : public ::testing::Test {
 protected:
  MisbehavingPeers() { debug_socket::PreparePrivateFolder(folder); }

  // The viewer program on this folder, its output in a file (so that it never waits on the test),
  // listening once this returns.
  ViewerProcess StartViewer(ViewerOptions options = {}) {
    const std::string name = "viewer" + std::to_string(++viewers_);
    options.output_file = temp.path() / (name + ".out");
    const std::size_t before = debug_socket::SocketsIn(folder, "v-").size();
    ViewerProcess viewer(temp.path(), temp.path() / (name + ".err"), options);
    EXPECT_TRUE(WaitUntil([&] { return debug_socket::SocketsIn(folder, "v-").size() > before; }))
        << "the viewer does not listen: " << test_fixtures::ReadFileOrEmpty(temp.path() / (name + ".err"));
    return viewer;
  }
  fs::path OutputOf(int viewer) const { return temp.path() / ("viewer" + std::to_string(viewer) + ".out"); }

  // A real client in this process logs "message 1" to "message 8"; the time its first log call
  // took, which includes finding the viewer.
  std::chrono::milliseconds LogEightMessages() {
    TNxViewerChannel channel(std::make_shared<LocalDebugTransport>(folder));
    TNxDebugger debugger("General", "All nonspecific messages", channel);
    const auto start = Clock::now();
    debugger.LogMessage("message 1");
    const auto first = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    for (int i = 2; i <= 8; ++i) debugger.LogMessage("message " + std::to_string(i));
    return first;
  }

  // The messages of the real client that the viewer printed, in its order.
  std::vector<std::string> MessagesShown(int viewer) const {
    std::vector<std::string> shown;
    WaitUntil([&] {
      shown.clear();
      for (const std::string& line : FileLines(OutputOf(viewer), 0)) {
        const std::size_t at = line.find(" message General ");
        if (at != std::string::npos) shown.push_back(line.substr(at + 17));
      }
      return shown.size() >= 8;
    });
    return shown;
  }

  // The CPU time the viewer uses in a second in which nothing arrives.
  static std::chrono::milliseconds IdleCpu(const ViewerProcess& viewer) {
    const auto before = viewer.CpuTime();
    std::this_thread::sleep_for(1s);
    return viewer.CpuTime() - before;
  }

  const std::vector<std::string> kEightMessages = {"message 1", "message 2", "message 3", "message 4",
                                                   "message 5", "message 6", "message 7", "message 8"};
  TempFolder temp;
  const fs::path folder = temp.path() / "verbaluce-dbg";

 private:
  int viewers_ = 0;
};

// Three silent sockets, a stopped viewer and thirty dead sockets cost one short wait in all, and
// the real viewer among them is found and served.
TEST_F(MisbehavingPeers, ABroadcastCostsOneShortWaitWhateverTheFolderHolds) {
  std::vector<std::unique_ptr<PlantedSocket>> planted;
  for (int i = 1; i <= 3; ++i)
    planted.push_back(std::make_unique<PlantedSocket>(folder / ("v-900000-" + std::to_string(i)), true));
  for (int i = 1; i <= 30; ++i)
    planted.push_back(std::make_unique<PlantedSocket>(folder / ("v-910000-" + std::to_string(i)), false));
  ViewerProcess stopped = StartViewer();
  stopped.Suspend();
  ViewerThread real(folder, BehaveAsViewer);

  std::vector<std::pair<std::uint64_t, std::uint64_t>> notices;
  // A broadcast time ample for a loaded machine; waiting on each silent peer in turn would cost it
  // four times.
  constexpr auto kBroadcastTime = 400ms;
  LocalDebugTransport client(folder, kDebugTransportTimeout, kBroadcastTime);
  const TWindowHandle window = client.CreateClientWindow([&](std::uint64_t wparam, std::uint64_t lparam) {
    notices.emplace_back(wparam, lparam);
    return std::intptr_t{0};
  });
  const auto start = Clock::now();
  client.BroadcastViewerMessage(TNxViewerRequest::kAsk, window);
  const auto took = Measured("broadcast among silent, stopped and dead sockets", Clock::now() - start);
  EXPECT_LT(took, 2 * kBroadcastTime) << "the broadcast took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                      << " ms";
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].first, WParam(TNxClientNotice::kAttach));
  // The dead sockets are gone; the living ones stay.
  EXPECT_EQ(debug_socket::SocketsIn(folder, "v-").size(), 5u);

  const std::uint8_t block[] = {1, 2, 3};
  client.SendCopyData(notices[0].second, block);
  const auto events = real.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].type, ViewerThread::Event::Type::kCopyData);
}

TEST_F(MisbehavingPeers, AViewerThatIsStoppedLaterIsDroppedAfterOneBoundedWait) {
  ViewerProcess viewer = StartViewer();
  TNxViewerChannel channel(std::make_shared<LocalDebugTransport>(folder));
  TNxDebugger debugger("General", "All nonspecific messages", channel);
  debugger.LogMessage("before the stop");
  ASSERT_TRUE(debugger.Enabled());

  viewer.Suspend();
  const auto start = Clock::now();
  debugger.LogMessage("while stopped");
  const auto first = Measured("log call to a viewer stopped since", Clock::now() - start);
  EXPECT_FALSE(channel.IsConnected());
  // The viewer's budget, not the timeout, bounds the wait.
  EXPECT_LT(first, kDebugTransportTimeout);
  // From then on nothing is sent, so nothing waits.
  const auto rest_start = Clock::now();
  for (int i = 0; i < 8; ++i) debugger.LogMessage("after the drop");
  EXPECT_LT(Measured("eight log calls after the drop", Clock::now() - rest_start), kDebugTransportTimeout);
  viewer.Resume();
}

// A viewer that takes each block half a second late (within the timeout) would make every log
// call cost that much: it is detached at its first block, once the client has waited its budget,
// and neither asked again nor taken when it attaches again. A viewer that answers at once is found
// afterwards as before.
TEST_F(MisbehavingPeers, AViewerThatTakesEachBlockLateIsDetachedAndNotAskedAgain) {
  auto slow = std::make_unique<ViewerThread>(folder, [](LocalDebugViewer& v, const ViewerThread::Event& event) {
    if (event.type == Type::kCopyData) std::this_thread::sleep_for(500ms);
    BehaveAsViewer(v, event);
  });
  auto transport = std::make_shared<LocalDebugTransport>(folder);
  TNxViewerChannel channel(transport);
  TNxDebugger debugger("General", "All nonspecific messages", channel);
  const auto start = Clock::now();
  for (int i = 0; i < 10; ++i) debugger.LogMessage("message");
  const auto took = Measured("ten log calls to a viewer that takes each block half a second late", Clock::now() - start);
  EXPECT_FALSE(channel.IsConnected());
  // Before, the program's path, the debugger list and the ten messages cost half a second each.
  EXPECT_LT(took, 3s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  const auto kinds = [&] {
    std::vector<Type> seen;
    for (const auto& event : slow->Events()) seen.push_back(event.type);
    return seen;
  };
  ASSERT_TRUE(slow->WaitFor([](const auto& events) { return events.back().type == Type::kClosed; }));
  EXPECT_EQ(kinds(), (std::vector<Type>{Type::kViewerMessage, Type::kCopyData, Type::kClosed}));

  // The next attempt to connect (another debugger's first call) passes it over.
  TNxDebugger second("Second", "Another debugger", channel);
  second.LogMessage("not for the slow viewer");
  EXPECT_FALSE(channel.IsConnected());
  // Nor is it taken when it attaches through the client's socket.
  std::vector<std::uint64_t> attached;
  slow->Run([&](LocalDebugViewer& v) { attached = v.AttachRunningClients(); });
  ASSERT_EQ(attached.size(), 1u);
  // The client's event loop, until the connection has ended.
  for (int i = 0; i < 1000 && slow->Events().size() < 4; ++i) transport->ProcessNotices(10ms);
  EXPECT_FALSE(channel.IsConnected());
  EXPECT_EQ(kinds(), (std::vector<Type>{Type::kViewerMessage, Type::kCopyData, Type::kClosed, Type::kClosed}));
  slow.reset();

  ViewerThread fast(folder, BehaveAsViewer);
  TNxDebugger third("Third", "Yet another debugger", channel);
  third.LogMessage("for the viewer that answers at once");
  EXPECT_TRUE(channel.IsConnected());
}

// Connections to the client's socket that do not attach with their first frame end at once: a
// frame that claims a payload, or any other notice. Before, each of up to 16 such peers could make
// the client buffer a frame of up to 64 MiB.
TEST_F(MisbehavingPeers, PeersThatHaveNotAttachedCannotMakeTheClientBuffer) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> notices;
  LocalDebugTransport client(folder);
  client.CreateClientWindow([&](std::uint64_t wparam, std::uint64_t lparam) {
    notices.emplace_back(wparam, lparam);
    return std::intptr_t{0};
  });
  const fs::path socket = client.SocketPath();
  const std::size_t resident_before = ResidentBytesOfThisProcess();

  const Bytes oversized = FrameHeader(debug_socket::kClientMessage, 64u << 20);
  const Bytes enable = FrameBytes(debug_socket::kClientMessage, WParam(TNxClientNotice::kEnable), 0);
  const Bytes junk(64 * 1024, 0x5A);
  std::vector<RawPeer> peers;
  for (int i = 0; i < 32; ++i) {
    peers.emplace_back(socket);
    ASSERT_TRUE(peers.back().connected());
    peers.back().WriteSome(i % 2 == 0 ? oversized : enable);
  }
  // The peers write all they can while the client handles what arrives, as its event loop would.
  for (int round = 0; round < 200; ++round) {
    for (std::size_t i = 0; i < peers.size(); ++i)
      peers[i].WriteRepeated(i % 2 == 0 ? junk : enable, junk.size());
    client.ProcessNotices(0ms);
    EXPECT_LE(client.PendingConnections(), 16u);
  }
  for (std::size_t i = 0; i < peers.size(); ++i) EXPECT_TRUE(peers[i].dropped()) << "peer " << i;
  EXPECT_EQ(client.PendingConnections(), 0u);
  EXPECT_LT(ResidentBytesOfThisProcess(), resident_before + (16u << 20));
  EXPECT_TRUE(notices.empty());

  // A viewer that attaches properly still can.
  ViewerThread viewer(folder, BehaveAsViewer);
  viewer.Run([](LocalDebugViewer& v) { v.AttachRunningClients(); });
  EXPECT_TRUE(WaitUntil([&] {
    client.ProcessNotices(10ms);
    return !notices.empty();
  }));
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices[0].first, WParam(TNxClientNotice::kAttach));
}

// Two peers ask and ask but never read the answers. The viewer does not wait on them: it drops
// them once their answers pile up, and meanwhile serves a real client at once and completely.
TEST_F(MisbehavingPeers, APeerThatDoesNotReadDelaysNoOtherAndCostsNoMessage) {
  ViewerProcess viewer = StartViewer();
  const fs::path socket = debug_socket::SocketsIn(folder, "v-").at(0);
  const Bytes ask = FrameBytes(debug_socket::kViewerMessage, WParam(TNxViewerRequest::kAsk), 1);
  std::vector<RawPeer> stuck;
  for (int i = 0; i < 2; ++i) stuck.emplace_back(socket);
  // As many asks as their sockets take: more answers than the sockets can hold for them.
  for (RawPeer& peer : stuck) peer.WriteRepeated(ask, 20000 * ask.size());
  std::this_thread::sleep_for(200ms);  // the viewer is answering them

  const auto first = Measured("first log call beside peers that do not read", LogEightMessages());
  // Waiting on each stuck peer cost the client's first call seconds, and then its messages.
  EXPECT_LT(first, 1s) << "the first log call took " << first.count() << " ms";
  EXPECT_EQ(MessagesShown(1), kEightMessages);
  for (RawPeer& peer : stuck) {
    EXPECT_TRUE(WaitUntil([&] {
      peer.WriteRepeated(ask, 1000 * ask.size());
      return peer.dropped();
    }));
  }
  EXPECT_LT(Measured("viewer's idle CPU beside peers that do not read", IdleCpu(viewer)), 300ms);
  EXPECT_EQ(viewer.Stop(), 0);
}

// Far more connections than descriptors: the viewer holds a bounded number, makes room by dropping
// the ones that have said nothing, does not spin on its listening socket, and a real client that
// comes then is served.
TEST_F(MisbehavingPeers, AtTheDescriptorLimitTheViewerNeitherSpinsNorTurnsClientsAway) {
  ViewerOptions options;
  options.descriptor_limit = 32;
  ViewerProcess viewer = StartViewer(options);
  const fs::path socket = debug_socket::SocketsIn(folder, "v-").at(0);
  std::vector<RawPeer> idle;
  for (int i = 0; i < 200; ++i) {
    idle.emplace_back(socket);
    if (!idle.back().connected()) {  // the backlog is full for a moment
      idle.pop_back();
      std::this_thread::sleep_for(1ms);
    }
  }
  EXPECT_GT(idle.size(), 32u);
  EXPECT_LT(Measured("viewer's idle CPU at its descriptor limit", IdleCpu(viewer)), 300ms);

  EXPECT_LT(Measured("first log call to a viewer at its descriptor limit", LogEightMessages()), 1s);
  EXPECT_EQ(MessagesShown(1), kEightMessages);
  EXPECT_LT(Measured("viewer's idle CPU at its descriptor limit, after a client", IdleCpu(viewer)), 300ms);
  EXPECT_EQ(viewer.Stop(), 0);
}

// Frames that claim 60 MiB end their connection at the header; a peer that floods small frames
// without reading is dropped; the viewer's memory stays small, and a real client is served.
TEST_F(MisbehavingPeers, FloodsAndOversizedFramesDoNotGrowTheViewer) {
  ViewerProcess viewer = StartViewer();
  const fs::path socket = debug_socket::SocketsIn(folder, "v-").at(0);
  const Bytes oversized = FrameHeader(debug_socket::kCopyData, 60u << 20);
  const Bytes junk(256 * 1024, 0x5A);
  std::vector<RawPeer> liars;
  for (int i = 0; i < 8; ++i) {
    liars.emplace_back(socket);
    liars.back().WriteSome(oversized);
  }
  RawPeer flood(socket);
  const Bytes block = BuildMessageBlock(0, TNxDebugMessageDesc{kNxMessage, "flood"}, 1.0);
  const Bytes frame = FrameBytes(debug_socket::kCopyData, 0, 0, block);
  std::size_t flooded = 0;
  EXPECT_TRUE(WaitUntil([&] {
    for (RawPeer& liar : liars) liar.WriteRepeated(junk, 60u << 20);
    flooded += flood.WriteRepeated(frame, 1u << 20);
    bool all = flood.dropped();
    for (RawPeer& liar : liars) all = all && liar.dropped();
    return all;
  })) << flooded << " bytes flooded";

  EXPECT_LT(Measured("first log call to a flooded viewer", LogEightMessages()), 1s);
  EXPECT_EQ(MessagesShown(1), kEightMessages);
  // Before, 8 frames of 60 MiB made the viewer hold 589 MB.
  EXPECT_LT(viewer.PeakResident(), std::size_t(100) << 20);
  EXPECT_LT(Measured("flooded viewer's idle CPU", IdleCpu(viewer)), 300ms);
  EXPECT_EQ(viewer.Stop(), 0);
}

}  // namespace
