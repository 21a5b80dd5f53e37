#include "app/autorun_application_win32.h"

#include <commctrl.h>

#include "app/autorun_errorform_unicode_win32.h"
#include "base/message_box.h"
#include "base/termination.h"
#include "ui/widget_text_win32.h"
#include "verify/autorun_status.h"
#include "verify/autorun_status_win32.h"

TAutorunApplication::TAutorunApplication() {
  // The windows are laid out in the design's pixels and scaled to the screen's (the program's
  // manifest declares the same).
  ::SetProcessDPIAware();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);
  // Called from any thread: the request reaches the loop as a posted call.
  SetTerminationHandler([this] { QueueTermination(); });
  SetMessageBoxHandler(&TAutorunApplication::ShowErrorBox);
  SetNoticeHandler(&ShowNoticeDialog);
  SetVerificationStarter(&StartVerificationWithMessageLoop);
}

TAutorunApplication::~TAutorunApplication() {
  SetTerminationHandler(nullptr);
  SetMessageBoxHandler(nullptr);
  SetNoticeHandler(nullptr);
  SetVerificationStarter(nullptr);
  EndVerificationWithMessageLoop();
}

void TAutorunApplication::QueueTermination() {
  calls_.Post([this] { QuitIfRequested(); });
}

// Before the main loop runs, a quit message would end the first loop that takes it instead: a
// modal box shown during the windows' creation. Such a box may also run the posted call. So the
// request stays recorded (TerminationRequested) and Run acts on it when it starts the loop.
void TAutorunApplication::QuitIfRequested() {
  if (loop_running_ && TerminationRequested()) ::PostQuitMessage(0);
}

int TAutorunApplication::Run() {
  loop_running_ = true;
  if (TerminationRequested()) ::PostQuitMessage(0);
  const std::optional<int> quit = RunMessages({});
  loop_running_ = false;
  EndVerificationWithMessageLoop();
  return quit.value_or(0);
}

void TAutorunApplication::ShowErrorBox(std::u16string_view caption, std::u16string_view text) {
  // Without an owner the box is modal for every window of the program.
  ::MessageBoxW(nullptr, ToDisplayText(text).c_str(), ToWinString(caption).c_str(),
                MB_ICONERROR | MB_OK | MB_TASKMODAL);
}
