// Test main for the Qt-free tests: the process-wide objects exist as in the start program.
#include <gtest/gtest.h>

#include "test_process_tmpdir.h"

#include "app/autorun_process.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ProcessTempDir temp_dir;
  ProcessStart();
  const int status = RUN_ALL_TESTS();
  ProcessEnd();
  return status;
}
