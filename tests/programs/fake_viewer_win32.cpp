// Stands in for the log viewer that a client starts (SetActive): writes its command line as it got
// it to the file named by VERBALUCE_FAKE_VIEWER_LOG, then shows a viewer window and appends a line
// for every client message ("ask", "leave", "block KIND"). With --attach it attaches when asked and
// enables what it is told of; without, it never answers an ask. It ends when its window is closed,
// or after 20 seconds.
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/codepage.h"
#include "base/process.h"
#include "diag/debug_transport_win32.h"
#include "diag/debug_wire.h"

namespace {

std::FILE* log_file = nullptr;

void Log(const std::string& line) {
  if (!log_file) return;
  std::fputs((line + "\n").c_str(), log_file);
  std::fflush(log_file);
}

}  // namespace

int main() {
  const std::optional<std::string> log = EnvironmentVariable("VERBALUCE_FAKE_VIEWER_LOG");
  if (!log) return 2;
  log_file = std::fopen(log->c_str(), "ab");
  if (!log_file) return 2;
  const wchar_t* command_line = ::GetCommandLineW();
  Log("command line: " + WideToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(command_line))));
  const bool attach = std::wstring(command_line).find(L" --attach") != std::wstring::npos;

  WindowDebugViewer* self = nullptr;
  bool closed = false;
  WindowDebugViewer viewer([&](const WindowDebugViewer::Event& event) {
    using Type = WindowDebugViewer::Event::Type;
    if (event.type == Type::kClose) {
      closed = true;
    } else if (event.type == Type::kViewerMessage) {
      const bool ask = event.wparam == WParam(TNxViewerRequest::kAsk);
      Log(ask ? "ask" : "leave");
      if (attach && self) {
        self->Notify(event.client, ask ? TNxClientNotice::kAttach : TNxClientNotice::kDetach,
                     ask ? self->Window() : 0);
      }
    } else if (const auto block = ParseMessageBlock(event.data)) {
      Log("block " + std::to_string(block->kind));
      if (attach && self && block->kind == kNxDebuggerList) self->Notify(event.client, TNxClientNotice::kEnable, 0);
    }
  });
  self = &viewer;
  const DWORD end = ::GetTickCount() + 20000;
  while (!closed && ::GetTickCount() < end) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
  }
  Log("end");
  std::fclose(log_file);
  return 0;
}
