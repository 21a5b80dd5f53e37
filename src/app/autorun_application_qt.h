// The application object of the start program: its title, the error box for errors that
// escape an event handler, and the platform handlers for termination requests, message boxes,
// notices and the verification's reports to the message loop.
#pragma once

#include <QApplication>

#include <exception>
#include <string_view>
#include <thread>

inline constexpr std::u16string_view kApplicationTitle = u"Verbaluce Autorun Application";

class TAutorunApplication : public QApplication {
  Q_OBJECT
 public:
  // Sets the title and installs the handlers of termination requests, message boxes, notices
  // and the verification's start; the destructor removes them. The program ends when the start
  // window closes or termination is requested, not when some window happens to be the last one
  // closed. Meanwhile, each on a thread of its own, as each takes a good part of the start: the
  // pictures are decoded (the start window takes them from there); and the font database is
  // filled (the windows' first text waits for it; its functions are safe for any thread).
  TAutorunApplication(int& argc, char** argv);
  ~TAutorunApplication() override;

  // The message loop. A termination requested before it runs (during the windows' creation,
  // even while a modal box had a loop of its own) ends it as soon as it starts.
  int Run();

  // Delivers the event; an error escaping the receiver's handler is shown in the error box and
  // the program goes on.
  bool notify(QObject* receiver, QEvent* event) override;

  // The error box: the error's message under the application title, with the error icon.
  static void ShowApplicationError(const std::exception& error);

  // Shows caption and text in a modal message box with the error icon (the handler installed
  // for ShowErrorMessageBox).
  static void ShowErrorBox(std::u16string_view caption, std::u16string_view text);

 private:
  void QueueTermination();
  void ExitIfRequested();

  bool loop_running_ = false;
  // Joined before the application object goes.
  std::jthread artwork_;
  std::jthread font_database_;
};
