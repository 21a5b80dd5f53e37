// Test main for the Qt-free tests: the process-wide objects exist as in the start program.
#include <gtest/gtest.h>

#include "app/autorun_process.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ProcessStart();
  const int status = RUN_ALL_TESTS();
  ProcessEnd();
  return status;
}
