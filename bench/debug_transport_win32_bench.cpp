// What the window-message transport costs a client on Windows (run by hand under Wine or on
// Windows): the first log call, which asks every top-level window, with no viewer and with windows
// that do not answer; an enabled log call to a viewer window on another thread; a disabled call.
// Prints the best, the median and the worst of each in microseconds. Google Benchmark has no
// build for this toolchain here, so it is a plain program:
//   debug_transport_win32_bench [ROUNDS]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diag/DebugLog.h"
#include "diag/debug_transport_win32.h"
#include "diag/window_viewer_win32_helpers.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the body `rounds` times (each after its own setup) and prints the spread of one call,
// divided by `calls` per round.
void Report(const char* name, int rounds, int calls, const std::function<std::function<void()>()>& setup) {
  std::vector<double> micros;
  for (int round = 0; round < rounds; ++round) {
    const std::function<void()> body = setup();
    const auto start = Clock::now();
    body();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls);
  }
  std::sort(micros.begin(), micros.end());
  std::printf("%-56s best %11.3f  median %11.3f  worst %11.3f us  (%d rounds)\n", name, micros.front(),
              micros[micros.size() / 2], micros.back(), rounds);
}

// A client of its own, its window on this thread.
struct Client {
  TNxViewerChannel channel{std::make_shared<WindowDebugTransport>()};
  TNxDebugger debugger{"General", "All nonspecific messages", channel};
};

void FirstCall(const char* name, int rounds, std::size_t silent_windows) {
  std::vector<std::unique_ptr<SilentWindow>> silent;
  for (std::size_t i = 0; i < silent_windows; ++i)
    silent.push_back(std::make_unique<SilentWindow>(
        i % 2 ? SilentWindow::Kind::kThreadNeverLooks : SilentWindow::Kind::kHandlerNeverReturns, i % 4 < 2));
  std::unique_ptr<Client> client;
  Report(name, rounds, 1, [&] {
    client = std::make_unique<Client>();
    return [&] { client->debugger.LogMessage("first"); };
  });
  client.reset();
}

// Counts the windows that EnumWindows passes. A function of the system's calling convention: a
// lambda's function pointer has another one on 32-bit x86.
BOOL CALLBACK CountWindow(HWND, LPARAM count) { return ++*reinterpret_cast<int*>(count) > 0; }

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  int windows = 0;
  ::EnumWindows(&CountWindow, reinterpret_cast<LPARAM>(&windows));
  std::printf("top-level windows on the desktop before the runs: %d\n", windows);
  if (windows == 0) {
    // Without a display Wine makes no windows to talk to, and every figure would be meaningless.
    std::fprintf(stderr, "no windows on the desktop here (is DISPLAY set?)\n");
    return 1;
  }
  FirstCall("first log call, no viewer", rounds, 0);
  FirstCall("first log call, 2 windows that do not answer", std::max(1, rounds / 4), 2);
  FirstCall("first log call, 8 windows that do not answer", std::max(1, rounds / 4), 8);

  {
    ViewerWindowThread viewer(BehaveAsViewer);
    Client client;
    client.debugger.LogMessage("connect");
    if (!client.debugger.Enabled()) {
      std::fprintf(stderr, "the viewer did not enable the debugger\n");
      return 1;
    }
    const std::string text(40, 'x');
    constexpr int kCalls = 500;
    Report("enabled log call, 40 bytes, viewer on another thread", rounds, kCalls, [&] {
      return [&] {
        for (int i = 0; i < kCalls; ++i) client.debugger.LogMessage(text);
      };
    });
    Report("enabled log call with 32 bytes of data", rounds, kCalls, [&] {
      return [&] {
        for (int i = 0; i < kCalls; ++i) client.debugger.LogMessageData(text, "5d41402abc4b2a76b9719d911017c592");
      };
    });
  }
  {
    Client client;
    client.debugger.LogMessage("first: nobody answers");
    constexpr int kCalls = 1000000;
    Report("disabled log call", rounds, kCalls, [&] {
      return [&] {
        for (int i = 0; i < kCalls; ++i) client.debugger.LogMessage("nobody listens");
      };
    });
  }
  return 0;
}
