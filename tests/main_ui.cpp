// Test main for the window tests: the process-wide objects and the start program's application
// object on the offscreen platform.
#include <gtest/gtest.h>

#include "test_process_tmpdir.h"

#include "app/autorun_application_qt.h"
#include "app/autorun_process.h"
#include "base/message_box.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ProcessTempDir temp_dir;
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  ProcessStart();
  int status = 0;
  {
    TAutorunApplication app(argc, argv);
    // A modal box nobody answers would stop the test: message boxes go to standard error unless
    // a test installs a handler of its own.
    SetMessageBoxHandler(nullptr);
    status = RUN_ALL_TESTS();
  }
  ProcessEnd();
  return status;
}
