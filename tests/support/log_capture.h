// For tests: while a ScopedLogCapture lives, DebugChannel is connected to an in-memory viewer with
// every debugger enabled, so every message logged through DefaultDebugger (or another debugger of
// the channel) in this process is recorded, in order, from any thread. Its destruction brings the
// channel's previous state back. Captures nest.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct LoggedMessage {
  int32_t debugger_index;  // index of the sending debugger, -1 for the channel's own messages
  uint32_t kind;           // 1 message, 3 error, 6 enter, 7 leave, 100 program path, 101 debugger list
  std::string text;
  std::string data;  // attached data text without its terminating zero byte
};

class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  // Messages of kinds 1, 3, 6 and 7 recorded so far.
  std::vector<LoggedMessage> Messages() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
