// The application object of the start program's Windows edition: the common controls and the
// DPI awareness, the message loop, and the platform handlers for termination requests, message
// boxes, notices and the verification's start.
#pragma once

#include <windows.h>

#include <exception>
#include <string_view>

#include "ui/window_layout_win32.h"

class TAutorunApplication {
 public:
  // Installs the handlers of termination requests, message boxes, notices and the verification's
  // start; the destructor removes them. The program ends when the start window closes or
  // termination is requested, not when some window happens to be the last one closed.
  TAutorunApplication();
  ~TAutorunApplication();
  TAutorunApplication(const TAutorunApplication&) = delete;
  TAutorunApplication& operator=(const TAutorunApplication&) = delete;

  // The message loop, until the quit message; returns its code. A termination requested before
  // it runs (during the windows' creation, even while a modal box had a loop of its own) ends it
  // as soon as it starts. When the loop has ended the verification is stopped and waited for.
  int Run();

  // Shows caption and text in a modal message box with the error icon (the handler installed for
  // ShowErrorMessageBox; an error that escapes a handler is shown so, under kApplicationTitle).
  static void ShowErrorBox(std::u16string_view caption, std::u16string_view text);

 private:
  void QueueTermination();
  void QuitIfRequested();

  MainThreadCalls calls_;
  bool loop_running_ = false;
};
