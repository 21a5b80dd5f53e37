// Test main for the window tests: the process-wide objects and a QApplication on the offscreen
// platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/autorun_process.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  ProcessStart();
  int status = 0;
  {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Verbaluce Autorun Application");
    status = RUN_ALL_TESTS();
  }
  ProcessEnd();
  return status;
}
