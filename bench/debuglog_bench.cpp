// The cost of a log call: with no viewer (after the first call), with the in-memory viewer, and
// with a viewer over the local socket transport. Heap allocations inside the timed loop are
// counted by a replaced operator new and reported per call.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <thread>

#include "diag/DebugLog.h"
#include "diag/local_transport_posix.h"
#include "support/memory_viewer.h"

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

}  // namespace

BENCHMARK_MAIN();
