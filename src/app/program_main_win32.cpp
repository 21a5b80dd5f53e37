// The start program, Windows edition. It is started from the disc's root folder, takes no
// arguments and has no settings of its own. The debug log's notices need no attaching: its client
// window belongs to this thread, whose message loop handles them.
#include <windows.h>

#include <memory>

#include "app/autorun_application_win32.h"
#include "app/autorun_main.h"
#include "app/autorun_main_win32.h"
#include "app/autorun_process.h"
#include "verify/autorun_error.h"
#include "verify/autorun_error_win32.h"
#include "verify/autorun_status.h"
#include "verify/autorun_status_win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The debug log, the container registrations, the search data and the booklet catalogue come
  // before the application object and any window.
  ProcessStart();
  int status = 0;
  {
    TAutorunApplication app;

    // The windows in their order, each its behaviour and then its view: the start window (its
    // creation opens the archive and starts the verification), the status window shown, the
    // wrong-CD window hidden.
    auto frmMain = std::make_unique<TfrmMain>();
    auto main_view = std::make_unique<MainWindowWin32>(*frmMain);
    auto status_dialog = std::make_unique<TfrmStatusDialog>();
    auto status_view = std::make_unique<StatusWindowWin32>(*status_dialog);
    frmStatusDialog = status_dialog.get();
    frmStatusDialog->Show();
    auto error_window = std::make_unique<TfrmError>();
    auto error_view = std::make_unique<WrongCdWindowWin32>(*error_window);
    frmError = error_window.get();
    main_view->Show();

    // Closing the start window ends the loop, even while the status window is still shown.
    status = app.Run();

    // Run has stopped the verification thread, which reaches the status window: the windows go
    // after it.
    frmError = nullptr;
    frmStatusDialog = nullptr;
    error_view.reset();
    error_window.reset();
    status_view.reset();
    status_dialog.reset();
    main_view.reset();
    frmMain.reset();
  }
  ProcessEnd();
  return status;
}
