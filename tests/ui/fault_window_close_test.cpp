// The start window closes while the verification it started still runs; then the status window
// goes while the thread still reports to it, and the program's end stops the thread. Reports
// that find no window are dropped; nothing crashes, nothing is left behind.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/autorun_main.h"
#include "app/autorun_main_qt.h"
#include "base/cd_paths.h"
#include "base/check_failed.h"
#include "base/termination.h"
#include "ui/start_window_helpers.h"
#include "verify/autorun_check.h"
#include "verify/autorun_status.h"
#include "verify/autorun_status_qt.h"

namespace fs = std::filesystem;

namespace {

// A demo disc (made by the mastering tool, signed with the build's key) as the current
// directory, with a private TMPDIR and the launcher replaced by /bin/true.
class DemoDisc {
 public:
  DemoDisc() {
    std::string pattern = (fs::temp_directory_path() / "verbaluce-close-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    const std::string disc = (root_ / "disc").string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      execl(VERBALUCE_CD_TOOL, VERBALUCE_CD_TOOL, "demo", disc.c_str(), "--proclamations", "100",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("no demo disc");
    fs::create_directories(root_ / "tmp");
    for (const char* name : {"TMPDIR", "VERBALUCE_SHELL"})
      if (const char* value = std::getenv(name)) saved_env_.emplace_back(name, value);
    setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    setenv("VERBALUCE_SHELL", "/bin/true", 1);
    saved_cwd_ = fs::current_path();
    fs::current_path(disc);
  }
  ~DemoDisc() {
    std::error_code ec;
    fs::current_path(saved_cwd_, ec);
    unsetenv("TMPDIR");
    unsetenv("VERBALUCE_SHELL");
    for (const auto& [name, value] : saved_env_) setenv(name.c_str(), value.c_str(), 1);
    fs::remove_all(root_, ec);
  }
  fs::path TempFolder() const { return GetTempDir(); }

 private:
  fs::path root_, saved_cwd_;
  std::vector<std::pair<std::string, std::string>> saved_env_;
};

TEST(WindowCloseDuringVerification, StopsTheThreadAndLeavesNothingBehind) {
  DemoDisc disc;
  CheckFailed = false;
  auto status_dialog = std::make_unique<TfrmStatusDialog>();
  auto status_view = std::make_unique<StatusWindowQt>(*status_dialog);
  frmStatusDialog = status_dialog.get();
  frmStatusDialog->Show();
  auto frmMain = std::make_unique<TfrmMain>();
  auto main_view = std::make_unique<MainWindowQt>(*frmMain);  // opens the archive, starts the verification
  main_view->show();
  std::ofstream(disc.TempFolder() / "qz0182.pdf") << "an earlier run's copy";

  // The checks have begun; from here on the thread waits for a main loop that no longer turns.
  ASSERT_TRUE(uitest::WaitUntil(
      [&] { return status_view->Hinweis->text() == QStringLiteral("Verifying Installation...."); }));
  ASSERT_TRUE(VerificationThreadRunning());

  // The user closes the start window while the thread goes on; then the status window goes
  // too, with the thread still reporting; then the program's end stops the thread.
  main_view->close();
  main_view.reset();
  frmMain.reset();
  uitest::WaitUntil([&] { return status_view->Fortschritt->value() >= 60; });
  frmStatusDialog = nullptr;
  status_view.reset();
  status_dialog.reset();
  const int reports_after = 20;  // reports that arrive for a window that is gone
  for (int i = 0; i < reports_after && VerificationThreadRunning(); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  StopVerificationThread();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

  EXPECT_FALSE(VerificationThreadRunning());
  EXPECT_FALSE(CheckFailed);  // the disc is intact, whether the run ended or was stopped
  EXPECT_FALSE(TerminationRequested());
  EXPECT_TRUE(fs::exists(disc.TempFolder() / "qz0182.pdf"));  // an earlier run's copy is not this run's
  EXPECT_FALSE(fs::exists(disc.TempFolder() / "registry.zip"));
  EXPECT_FALSE(fs::exists(disc.TempFolder() / "registry.raw"));
}

}  // namespace
