// .ci/run, in a copy of its place in the repository whose suites are stand-ins that record their
// calls: every suite runs whatever the others did, each one's result is printed, and the run
// fails when one failed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tools/tool_helpers.h"

namespace fs = std::filesystem;

namespace {

class CiRunTest : public ::testing::Test {
 protected:
  // A stand-in for a suite's command: it records its arguments and ends with the status that
  // FAIL_<NAME> names (0 when unset).
  void WriteSuite(const fs::path& relative) {
    const fs::path file = root() / relative;
    fs::create_directories(file.parent_path());
    WriteFileBytes(file, "#!/bin/sh\n"
                         "echo \"" + relative.string() + " $*\" >> \"$CALLS\"\n"
                         "name=$(echo \"" + relative.string() + " $*\" | tr -c 'a-z\\n' '_')\n"
                         "eval \"exit \\${FAIL_$name:-0}\"\n");
    fs::permissions(file, fs::perms::owner_all);
  }

  void SetUp() override {
    fs::create_directories(root() / ".ci");
    fs::copy_file(fs::path(VERBALUCE_TEST_SOURCE_DIR) / ".ci" / "run", root() / ".ci" / "run");
    WriteSuite("test");
    WriteSuite("fuzz/run.sh");
  }

  ProcessResult Run(std::map<std::string, std::string> environment) {
    environment["CALLS"] = (root() / "calls.log").string();
    ProcessOptions options;
    options.environment = environment;
    return RunProcess((root() / ".ci" / "run").string(), {}, options);
  }
  std::string Calls() { return ReadFileBytes(root() / "calls.log"); }

  fs::path root() const { return folder_.path(); }

 private:
  TempFolder folder_;
};

const std::string kEverySuite = "test \ntest --sanitize\nfuzz/run.sh 60\ntest --windows\n";

TEST_F(CiRunTest, RunsEverySuiteAndPassesWhenEachPasses) {
  // Empty counts as unset, whatever the environment of the test's own run holds.
  const ProcessResult run = Run({{"FUZZ_SECONDS", ""}});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(Calls(), kEverySuite);
  EXPECT_NE(run.out.find("passed: ./test\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("passed: ./test --sanitize\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("passed: fuzz/run.sh 60\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("passed: ./test --windows\n"), std::string::npos) << run.out;
}

TEST_F(CiRunTest, ASuiteThatFailsStopsNoOtherAndFailsTheRun) {
  const ProcessResult run = Run({{"FAIL_test___sanitize", "3"}, {"FUZZ_SECONDS", "5"}});
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_EQ(Calls(), "test \ntest --sanitize\nfuzz/run.sh 5\ntest --windows\n");
  EXPECT_NE(run.out.find("passed: ./test\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("FAILED (exit status 3): ./test --sanitize\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("passed: fuzz/run.sh 5\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("passed: ./test --windows\n"), std::string::npos) << run.out;
}

}  // namespace
