// The Qt view of the status window (TfrmStatusDialog, autorun_status.h), and the start of the
// verification with its reports handed to Qt's event loop.
#pragma once

#include <QWidget>

#include <memory>

#include "verify/autorun_status.h"

class QLabel;
class QProgressBar;

class StatusWindowQt : public QWidget, private StatusWindowView {
  Q_OBJECT
 public:
  // The window of form (borrowed; it must outlive the view): attaches itself and runs the form's
  // FormCreate. Shown when the form is visible and the caller shows it (the program does so at
  // its start).
  explicit StatusWindowQt(TfrmStatusDialog& form);
  ~StatusWindowQt() override;

  TfrmStatusDialog& Form() const { return form_; }

  QLabel* Hinweis = nullptr;
  QProgressBar* Fortschritt = nullptr;

 private:
  DesktopArea Desktop() const override;
  void ShowWindowLook() override;
  void ShowProgress() override;
  void PlaceWindow(int left, int top) override;
  void SetWindowShown(bool shown) override;

  TfrmStatusDialog& form_;
};

// The VerificationStarter of the Qt window layer: the verification thread's reports reach the
// main thread through the application's event loop; when the loop ends or the application goes,
// no report is handed over any more and the thread is stopped and waited for. Does nothing
// without an application object.
void StartVerificationWithEventLoop(std::shared_ptr<VerificationProgress> main_thread, VerificationOptions options);
