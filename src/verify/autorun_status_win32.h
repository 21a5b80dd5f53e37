// The Win32 view of the status window (TfrmStatusDialog, autorun_status.h), and the start of the
// verification with its reports handed to the message loop.
#pragma once

#include <windows.h>

#include <memory>

#include "ui/window_layout_win32.h"
#include "verify/autorun_status.h"

class StatusWindowWin32 : public ControlWindow, private StatusWindowView {
 public:
  // The window of form (borrowed; it must outlive the view): attaches itself and runs the form's
  // FormCreate. Shown without being activated when the form shows it.
  explicit StatusWindowWin32(TfrmStatusDialog& form);
  ~StatusWindowWin32() override;

  TfrmStatusDialog& Form() const { return form_; }

  HWND Hinweis = nullptr;
  HWND Fortschritt = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  DesktopArea Desktop() const override;
  void ShowWindowLook() override;
  void ShowProgress() override;
  void PlaceWindow(int left, int top) override;
  void SetWindowShown(bool shown) override;

  TfrmStatusDialog& form_;
  GdiFont font_;
};

// The VerificationStarter of the Win32 window layer: the verification thread's reports reach the
// main thread as calls posted to a hidden window of it (the thread waits for each; a stop request
// releases it).
void StartVerificationWithMessageLoop(std::shared_ptr<VerificationProgress> main_thread, VerificationOptions options);

// The message loop has ended: no report is handed over any more, and the verification thread is
// stopped and waited for while the messages other threads send to this thread's windows are
// still handled (the debug log's sender may be waiting on them). Main thread.
void EndVerificationWithMessageLoop();
