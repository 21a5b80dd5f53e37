// The verification thread with the status window: its reports reach the window through the
// application's event loop.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include "base/check_failed.h"
#include "publisher/signing_keys.h"
#include "ui/verify_windows_helpers.h"
#include "verify/autorun_check.h"
#include "verify/autorun_status.h"
#include "verify/autorun_status_qt.h"

using namespace verify_ui_test;

namespace {

// Holds a status form with its view and publishes the form through frmStatusDialog, where the
// verification finds it. Each test signs a disc, runs the verification on it and reads the final
// state from the window.
class VerificationWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CheckFailed = false;
    form_ = std::make_unique<TfrmStatusDialog>();
    window_ = std::make_unique<StatusWindowQt>(*form_);
    frmStatusDialog = form_.get();
    window_->show();
  }
  void TearDown() override {
    // The thread stops before the pointer is cleared and the window destroyed, because its reports
    // use them. The view goes before the form it refers to.
    StopVerificationThread();
    frmStatusDialog = nullptr;
    window_.reset();
    form_.reset();
    CheckFailed = false;
  }
  // Runs the event loop until the verification thread has finished and its reports have run.
  void RunVerification(const RsaPublicKey& trusted) {
    VerificationOptions options;
    options.trusted_key = trusted;
    StartCDVerification(options);
    QElapsedTimer timer;
    timer.start();
    while (VerificationThreadRunning() && timer.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The thread may end with its last reports still queued, so one more pass delivers them before
    // the window is checked.
    QCoreApplication::processEvents();
    ASSERT_FALSE(VerificationThreadRunning());
  }

  std::unique_ptr<TfrmStatusDialog> form_;
  std::unique_ptr<StatusWindowQt> window_;
};

TEST_F(VerificationWindowTest, PassingRunHidesTheStatusWindow) {
  ScopedDisc disc(TestKey().key);
  // The trusted key is the public half of the pair that signed the disc, so every step passes and
  // the progress reaches 100.
  RunVerification(TestKey().key.public_key);
  EXPECT_FALSE(CheckFailed);
  EXPECT_TRUE(window_->isHidden());
  EXPECT_EQ(window_->Hinweis->text(), QStringLiteral("Verifying Installation...."));
  EXPECT_EQ(window_->Fortschritt->value(), 100);
}

TEST_F(VerificationWindowTest, FailedDecryptionLeavesTheStatusShown) {
  ScopedDisc disc(TestKey().key);
  // A second pair that did not sign this disc: decryption fails, and the window keeps the text and
  // the value 35 of the step it had reached.
  const GeneratedKey other = GenerateSigningKey(512);
  RunVerification(other.key.public_key);
  EXPECT_TRUE(CheckFailed);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(window_->Hinweis->text(), QStringLiteral("Unpacking File Information...."));
  EXPECT_EQ(window_->Fortschritt->value(), 35);
}

}  // namespace
