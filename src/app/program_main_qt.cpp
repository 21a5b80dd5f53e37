// The start program. It is started from the disc's root folder, takes no arguments and has no
// settings of its own.
#include <memory>

#include "app/autorun_application_qt.h"
#include "app/autorun_main.h"
#include "app/autorun_main_qt.h"
#include "app/autorun_process.h"
#include "diag/debug_notices_qt.h"
#include "verify/autorun_check.h"
#include "verify/autorun_error.h"
#include "verify/autorun_error_qt.h"
#include "verify/autorun_status.h"
#include "verify/autorun_status_qt.h"

int main(int argc, char** argv) {
  // The debug log, the container registrations, the search data and the booklet catalogue come
  // before the application object and any window.
  ProcessStart();
  int status = 0;
  {
    TAutorunApplication app(argc, argv);
    // A log viewer's notices are handled by the message loop.
    AttachDebugNoticesToEventLoop();

    // The windows in their order, each its behaviour and then its view: the start window (its
    // creation checks the archive and starts the verification), the status window shown, the
    // wrong-CD window hidden. The start window goes up first; the other two are made as the
    // message loop starts, before anything else it delivers: the verification's reports and the
    // timer reach them only through the loop.
    std::unique_ptr<TfrmStatusDialog> status_dialog;
    std::unique_ptr<StatusWindowQt> status_view;
    std::unique_ptr<TfrmError> error_window;
    std::unique_ptr<WrongCdWindowQt> error_view;
    QMetaObject::invokeMethod(
        &app,
        [&] {
          status_dialog = std::make_unique<TfrmStatusDialog>();
          status_view = std::make_unique<StatusWindowQt>(*status_dialog);
          frmStatusDialog = status_dialog.get();
          frmStatusDialog->Show();
          error_window = std::make_unique<TfrmError>();
          error_view = std::make_unique<WrongCdWindowQt>(*error_window);
          frmError = error_window.get();
        },
        Qt::QueuedConnection);
    auto frmMain = std::make_unique<TfrmMain>();
    auto main_view = std::make_unique<MainWindowQt>(*frmMain);
    // Closing the start window ends the program, even while the status window is still shown.
    QObject::connect(main_view.get(), &MainWindowQt::Closed, &app, [] { QCoreApplication::exit(0); });
    main_view->show();

    status = app.Run();

    // The verification thread reaches the status window: it ends before the windows go.
    StopVerificationThread();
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
