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

using namespace verify_ui_test;

namespace {

class VerificationWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CheckFailed = false;
    frmStatusDialog = new TfrmStatusDialog;
    frmStatusDialog->show();
  }
  void TearDown() override {
    StopVerificationThread();
    delete frmStatusDialog;
    frmStatusDialog = nullptr;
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
    QCoreApplication::processEvents();
    ASSERT_FALSE(VerificationThreadRunning());
  }
};

TEST_F(VerificationWindowTest, PassingRunHidesTheStatusWindow) {
  ScopedDisc disc(TestKey().key);
  RunVerification(TestKey().key.public_key);
  EXPECT_FALSE(CheckFailed);
  EXPECT_TRUE(frmStatusDialog->isHidden());
  EXPECT_EQ(frmStatusDialog->Hinweis->text(), QStringLiteral("Verifying Installation...."));
  EXPECT_EQ(frmStatusDialog->Fortschritt->value(), 100);
}

TEST_F(VerificationWindowTest, FailedDecryptionLeavesTheStatusShown) {
  ScopedDisc disc(TestKey().key);
  const GeneratedKey other = GenerateSigningKey(512);
  RunVerification(other.key.public_key);
  EXPECT_TRUE(CheckFailed);
  EXPECT_TRUE(frmStatusDialog->isVisible());
  EXPECT_EQ(frmStatusDialog->Hinweis->text(), QStringLiteral("Unpacking File Information...."));
  EXPECT_EQ(frmStatusDialog->Fortschritt->value(), 35);
}

}  // namespace
