// The start program itself, run as a child process in a temporary disc folder.
#include <gtest/gtest.h>

#include <QProcess>

#include <fstream>

#include "base/cd_paths.h"
#include "ui/start_window_helpers.h"

namespace fs = std::filesystem;

namespace {

TEST(ProgramStart, WithoutRegistrySignatureTheProgramEndsAsItsLoopStarts) {
  uitest::TempDisc disc;
  disc.Remove("registry.sig");
  // A printed copy left by an earlier run: an end by termination skips the close clean-up.
  const fs::path temp = GetTempDir();
  ASSERT_FALSE(temp.empty());
  std::ofstream(temp / "qz0001.pdf") << "x";

  QProcess program;
  program.setProgram(QStringLiteral(VERBALUCE_TEST_BINARY_DIR "/verbaluce-autorun"));
  program.setWorkingDirectory(QString::fromStdString(disc.Root().string()));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(environment);
  program.start();
  ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
  const bool finished = program.waitForFinished(30000);
  if (!finished) {
    program.kill();
    program.waitForFinished();
  }
  ASSERT_TRUE(finished) << "the program is still running";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  EXPECT_TRUE(fs::exists(temp / "qz0001.pdf"));
  EXPECT_TRUE(disc.Launches().empty());
}

}  // namespace
