// The cost of a log call: with no viewer (after the first call), with the in-memory viewer, and
// with a viewer over the local socket transport. Heap allocations inside the timed loop are
// counted by a replaced operator new and reported per call.
//
// What the socket folder costs a client: one broadcast, and a whole run of `verbaluce-cd search`
// (the mastering tool beside this program, or the one VERBALUCE_CD names, on a small demo disc),
// with 0, 3 and 30 dead sockets (bound, nobody listening: removed by the first client that finds
// them, so they are planted again before every run) or with silent ones (listening, never
// answering, as a stopped viewer does).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "diag/DebugLog.h"
#include "diag/local_socket_posix.h"
#include "diag/local_transport_posix.h"
#include "support/memory_viewer.h"

extern char** environ;

namespace {
std::atomic<std::size_t> allocations{0};
}  // namespace

// The replaced pair below is consistent (malloc and free); GCC cannot see that once it inlines
// them into callers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

const std::string kData = "5d41402abc4b2a76b9719d911017c592";

template <typename Body>
void Measure(benchmark::State& state, Body&& body) {
  const std::size_t before = allocations.load();
  for (auto _ : state) body();
  state.counters["allocs/call"] =
      benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
}

std::shared_ptr<InMemoryViewer> MakeViewer(bool running) {
  auto viewer = std::make_shared<InMemoryViewer>();
  if (running) {
    viewer->SetRunning(true);
    viewer->SetEnableAnnounced(true);
    viewer->SetRecording(false);
  }
  return viewer;
}

// A debugger on the in-memory viewer after its first call. Without a running viewer that call
// is the one broadcast that finds none; with one, it attaches the viewer and enables the
// debugger, and the viewer then leaves the blocks unread (its own reading is not measured).
struct InMemoryLog {
  explicit InMemoryLog(bool running) : viewer(MakeViewer(running)) {
    debugger.LogMessage(running ? "connect" : "first call: the one broadcast");
    if (running) viewer->SetEnableAnnounced(false);
  }

  std::shared_ptr<InMemoryViewer> viewer;
  TNxViewerChannel channel{viewer};
  TNxDebugger debugger{"General", "All nonspecific messages", channel};
};

void BM_LogMessage_NoViewer(benchmark::State& state) {
  InMemoryLog log(false);
  Measure(state, [&] { benchmark::DoNotOptimize(log.debugger.LogMessage("Checking 09_data\\qz.od")); });
}
BENCHMARK(BM_LogMessage_NoViewer);

void BM_LogMessageData_NoViewer(benchmark::State& state) {
  InMemoryLog log(false);
  Measure(state, [&] { benchmark::DoNotOptimize(log.debugger.LogMessageData("Digest", kData)); });
}
BENCHMARK(BM_LogMessageData_NoViewer);

void BM_LogMessage_NoViewer_TwoThreads(benchmark::State& state) {
  static std::shared_ptr<InMemoryViewer> viewer;
  static std::unique_ptr<TNxViewerChannel> channel;
  static std::unique_ptr<TNxDebugger> debugger;
  if (state.thread_index() == 0) {
    viewer = std::make_shared<InMemoryViewer>();
    channel = std::make_unique<TNxViewerChannel>(viewer);
    debugger = std::make_unique<TNxDebugger>("General", "All nonspecific messages", *channel);
    debugger->LogMessage("first call: the one broadcast");
  }
  for (auto _ : state) benchmark::DoNotOptimize(debugger->LogMessage("Checking 09_data\\qz.od"));
  if (state.thread_index() == 0) {
    debugger.reset();
    channel.reset();
    viewer.reset();
  }
}
BENCHMARK(BM_LogMessage_NoViewer_TwoThreads)->Threads(2);

void BM_LogMessage_InMemoryViewer(benchmark::State& state) {
  InMemoryLog log(true);
  Measure(state, [&] { benchmark::DoNotOptimize(log.debugger.LogMessage("Checking 09_data\\qz.od")); });
}
BENCHMARK(BM_LogMessage_InMemoryViewer);

void BM_LogMessageData_InMemoryViewer(benchmark::State& state) {
  InMemoryLog log(true);
  Measure(state, [&] { benchmark::DoNotOptimize(log.debugger.LogMessageData("Digest", kData)); });
}
BENCHMARK(BM_LogMessageData_InMemoryViewer);

// A viewer on a thread of its own that attaches, enables the debugger and takes every block. Its
// allocations (one per block received) count too, as it runs in this process.
void BM_LogMessage_SocketViewer(benchmark::State& state) {
  char pattern[] = "/tmp/vdbg-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = std::filesystem::path(pattern) / "dbg";
  std::atomic<bool> stop{false};
  {
    LocalDebugViewer endpoint(folder);
    std::thread viewer([&] {
      using Type = LocalDebugViewer::Event::Type;
      while (!stop) {
        auto event = endpoint.Next(std::chrono::milliseconds(10));
        if (!event) continue;
        if (event->type == Type::kViewerMessage && event->wparam == WParam(TNxViewerRequest::kAsk)) {
          endpoint.Notify(event->client, TNxClientNotice::kAttach, endpoint.Window());
          endpoint.Notify(event->client, TNxClientNotice::kEnable, 0);
        }
        if (event->type != Type::kClosed) endpoint.Reply(event->client);
      }
    });
    {
      TNxViewerChannel channel(std::make_shared<LocalDebugTransport>(folder));
      TNxDebugger debugger("General", "All nonspecific messages", channel);
      debugger.LogMessage("connect");
      Measure(state, [&] { benchmark::DoNotOptimize(debugger.LogMessage("Checking 09_data\\qz.od")); });
    }
    stop = true;
    viewer.join();
  }
  std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_LogMessage_SocketViewer);

// ---- the socket folder

namespace fs = std::filesystem;

// A folder under /tmp (short, so that socket paths fit), removed at the end.
class BenchFolder {
 public:
  BenchFolder() {
    char pattern[] = "/tmp/vdbg-bench-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Binds a socket in the folder. A silent one listens and never accepts; a dead one is closed at
// once. The descriptor of a silent socket, or -1.
int PlantSocket(const fs::path& path, bool silent) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !silent || listen(fd, 64) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The planted sockets of one run: dead ones are planted again for every run, silent ones stay.
class PlantedSockets {
 public:
  PlantedSockets(const fs::path& folder, int count, bool silent) : folder_(folder), count_(count), silent_(silent) {
    if (silent_)
      for (int i = 0; i < count_; ++i) silent_fds_.push_back(PlantSocket(Name(i), true));
  }
  ~PlantedSockets() {
    for (const int fd : silent_fds_)
      if (fd >= 0) close(fd);
  }
  void Replant() {
    if (silent_) return;
    for (int i = 0; i < count_; ++i) {
      std::error_code ec;
      fs::remove(Name(i), ec);
      PlantSocket(Name(i), false);
    }
  }

 private:
  fs::path Name(int i) const { return folder_ / ("v-" + std::to_string(900000 + i) + "-1"); }
  fs::path folder_;
  int count_;
  bool silent_;
  std::vector<int> silent_fds_;
};

// Arguments: the number of planted sockets and whether they are silent (1) or dead (0).
void BM_Broadcast(benchmark::State& state) {
  BenchFolder temp;
  const fs::path folder = temp.path() / "dbg";
  debug_socket::PreparePrivateFolder(folder);
  PlantedSockets planted(folder, int(state.range(0)), state.range(1) != 0);
  LocalDebugTransport transport(folder);
  const TWindowHandle window = transport.CreateClientWindow([](std::uint64_t, std::uint64_t) { return 0; });
  for (auto _ : state) {
    state.PauseTiming();
    planted.Replant();
    state.ResumeTiming();
    transport.BroadcastViewerMessage(TNxViewerRequest::kAsk, window);
  }
}
BENCHMARK(BM_Broadcast)->Args({0, 0})->Args({3, 0})->Args({30, 0})->Args({3, 1})->Args({30, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

fs::path ToolPath() {
  if (const char* tool = std::getenv("VERBALUCE_CD"); tool && *tool) return tool;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "verbaluce-cd";
}

// Runs the tool with XDG_RUNTIME_DIR set to runtime; its exit status, -1 when it could not run.
int RunTool(const std::vector<std::string>& args, const fs::path& runtime) {
  const std::string tool = ToolPath().string();
  std::vector<char*> argv = {const_cast<char*>(tool.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> variables = {"XDG_RUNTIME_DIR=" + runtime.string()};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) variables.push_back(*e);
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A whole client run: `verbaluce-cd search` on a demo disc, which logs its search.
void BM_SearchRun(benchmark::State& state) {
  BenchFolder temp;
  const fs::path disc = temp.path() / "disc";
  if (RunTool({"demo", disc.string(), "--proclamations", "20"}, temp.path()) != 0) {
    state.SkipWithError("cannot make the demo disc");
    return;
  }
  const fs::path folder = temp.path() / "verbaluce-dbg";
  debug_socket::PreparePrivateFolder(folder);
  PlantedSockets planted(folder, int(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    planted.Replant();
    state.ResumeTiming();
    if (RunTool({"search", disc.string(), "amore"}, temp.path()) < 0) state.SkipWithError("the search did not run");
  }
}
BENCHMARK(BM_SearchRun)->Args({0, 0})->Args({3, 0})->Args({30, 0})->Args({3, 1})->Args({30, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
