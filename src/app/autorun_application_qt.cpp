#include "app/autorun_application_qt.h"

#include "app/autorun_errorform_unicode_qt.h"

#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>

#include "base/message_box.h"
#include "base/termination.h"
#include "ui/artwork_qt.h"
#include "ui/design_faces_qt.h"
#include "ui/widget_text_qt.h"
#include "verify/autorun_status.h"
#include "verify/autorun_status_qt.h"

TAutorunApplication::TAutorunApplication(int& argc, char** argv) : QApplication(argc, argv) {
  artwork_ = PrepareArtworkInBackground();
  setApplicationName(ToQString(kApplicationTitle));
  // The windows name the faces they were designed with: faces made to their metrics where they
  // are installed; where those are missing, faces of about the same metrics stand in before the
  // general fallback (for "MS Sans Serif" first the scalable "Tahoma", which a scaled screen
  // gets in place of the bitmap face).
  LoadDesignFaces();
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Tahoma"), QStringLiteral("Microsoft Sans Serif"),
                              QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                             {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"),
                              QStringLiteral("Liberation Sans")});
  font_database_ = std::jthread([] { QFontDatabase::families(); });
  setWindowIcon(ProgramIcon());
  setQuitOnLastWindowClosed(false);
  // Called from any thread: the request reaches the loop as a queued call.
  SetTerminationHandler([this] { QueueTermination(); });
  SetMessageBoxHandler(&TAutorunApplication::ShowErrorBox);
  SetNoticeHandler(&ShowNoticeDialog);
  SetVerificationStarter(&StartVerificationWithEventLoop);
}

TAutorunApplication::~TAutorunApplication() {
  SetTerminationHandler(nullptr);
  SetMessageBoxHandler(nullptr);
  SetNoticeHandler(nullptr);
  SetVerificationStarter(nullptr);
}

void TAutorunApplication::QueueTermination() {
  QMetaObject::invokeMethod(this, &TAutorunApplication::ExitIfRequested, Qt::QueuedConnection);
}

// Before the main loop runs, exit() would not end it: it only makes every loop started
// meanwhile (a modal box shown during the windows' creation) return at once. Such a box also
// consumes the queued call. So the request stays recorded (TerminationRequested) and Run acts
// on it when it starts the loop.
void TAutorunApplication::ExitIfRequested() {
  if (loop_running_ && TerminationRequested()) QCoreApplication::exit(0);
}

int TAutorunApplication::Run() {
  loop_running_ = true;
  if (TerminationRequested())
    QMetaObject::invokeMethod(this, &TAutorunApplication::ExitIfRequested, Qt::QueuedConnection);
  const int status = exec();
  loop_running_ = false;
  return status;
}

bool TAutorunApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowApplicationError(error);
    return false;
  }
}

void TAutorunApplication::ShowApplicationError(const std::exception& error) {
  ShowErrorMessageBox(kApplicationTitle, ToWide(ErrorMessageText(error.what())));
}

void TAutorunApplication::ShowErrorBox(std::u16string_view caption, std::u16string_view text) {
  QMessageBox box(QMessageBox::Critical, ToQString(caption), ToDisplayText(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}
