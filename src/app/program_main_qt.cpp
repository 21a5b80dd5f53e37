// The start program. It is started from the disc's root folder, takes no arguments and has no
// settings of its own.
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <utility>

#include "app/autorun_application_qt.h"
#include "app/autorun_main.h"
#include "app/autorun_main_qt.h"
#include "app/autorun_process.h"
#include "diag/debug_notices_qt.h"
#include "ui/font_setup.h"
#include "verify/autorun_check.h"
#include "verify/autorun_error.h"
#include "verify/autorun_error_qt.h"
#include "verify/autorun_status.h"
#include "verify/autorun_status_qt.h"

namespace {

// Calls a function once, when a shown window is first exposed (mapped on the screen).
class FirstExposeWatcher : public QObject {
 public:
  FirstExposeWatcher(QWindow* window, std::function<void()> exposed) : exposed_(std::move(exposed)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && exposed_ && static_cast<QWindow*>(watched)->isExposed()) {
      watched->removeEventFilter(this);
      std::exchange(exposed_, nullptr)();
    }
    return false;
  }

 private:
  std::function<void()> exposed_;
};

}  // namespace

int main(int argc, char** argv) {
  // The debug log, the container registrations, the search data and the booklet catalogue come
  // before the application object and any window.
  ProcessStart();
  PrepareFontsInBackground();
  int status = 0;
  {
    TAutorunApplication app(argc, argv);
    // A log viewer's notices are handled by the message loop.
    AttachDebugNoticesToEventLoop();

    // The windows in their order, each its behaviour and then its view: the start window (its
    // creation checks the archive and starts the verification), the status window shown, the
    // wrong-CD window hidden. The start window goes up first; the status window is made as the
    // message loop starts, before anything else it delivers (the verification's reports reach it
    // only through the loop), and the wrong-CD window, which the timer shows only after a failed
    // check and which costs the most to draw, once the start window is on the screen (at the
    // latest a quarter of a second after the loop has started).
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
        },
        Qt::QueuedConnection);
    const auto make_wrong_cd_window = [&] {
      if (error_window) return;
      error_window = std::make_unique<TfrmError>();
      error_view = std::make_unique<WrongCdWindowQt>(*error_window);
      frmError = error_window.get();
    };
    auto frmMain = std::make_unique<TfrmMain>();
    auto main_view = std::make_unique<MainWindowQt>(*frmMain);

    // Closing the start window ends the program, even while the status window is still shown.
    QObject::connect(main_view.get(), &MainWindowQt::Closed, &app, [] { QCoreApplication::exit(0); });
    main_view->show();
    FirstExposeWatcher exposed(main_view->windowHandle(), [&] {
      QMetaObject::invokeMethod(&app, make_wrong_cd_window, Qt::QueuedConnection);
    });
    QTimer::singleShot(250, &app, make_wrong_cd_window);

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
