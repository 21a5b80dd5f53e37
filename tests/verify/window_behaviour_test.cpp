// The status and wrong-CD windows' behaviour (TfrmStatusDialog, TfrmError) without a toolkit:
// fake views record what the windows show.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/autorun_resource.h"
#include "base/check_failed.h"
#include "base/shell_launcher.h"
#include "base/termination.h"
#include "fixtures/disc_sandbox.h"
#include "verify/autorun_check.h"
#include "verify/autorun_error.h"
#include "verify/autorun_status.h"
#include "verify/verify_helpers.h"

using namespace verify_test;

namespace {

// Drives the window forms directly and compares what they hand to recording views with the state
// the forms hold. Each fake view attaches itself to its form and then runs the form's creation, so
// creation's own output is the first thing recorded. A view refers to its form and detaches on
// destruction, so the form must be declared before the view. The status tests either send reports
// by hand or run a whole verification on the calling thread against a signed temporary disc. The
// wrong-CD tests call the click handlers and read back the launches and the termination request.
class FakeStatusView : public StatusWindowView {
 public:
  FakeStatusView(TfrmStatusDialog& form, DesktopArea desktop) : form_(form), desktop_(std::move(desktop)) {
    // The view must be attached before FormCreate, because creation already sends the caption, the
    // place and the first progress through it.
    form_.SetView(this);
    form_.FormCreate();
  }
  // Detaches first, so that the form keeps no pointer to a destroyed view.
  ~FakeStatusView() override { form_.SetView(nullptr); }
  FakeStatusView(const FakeStatusView&) = delete;
  FakeStatusView& operator=(const FakeStatusView&) = delete;

  DesktopArea Desktop() const override { return desktop_; }
  void ShowWindowLook() override { caption = form_.Window().caption; }
  void ShowProgress() override {
    // Reads both values from the form's looks, so each entry is a snapshot of the form at the
    // moment of the call.
    shown.emplace_back(form_.Look(StatusControl::Hinweis).text, form_.Look(StatusControl::Fortschritt).position);
  }
  void PlaceWindow(int left, int top) override { places.emplace_back(left, top); }
  void SetWindowShown(bool shown_now) override { visibility.push_back(shown_now); }

  std::u16string caption;
  std::vector<std::pair<std::u16string, int>> shown;  // Hinweis, Fortschritt
  std::vector<std::pair<int, int>> places;
  // One entry per call. Creation adds none, although the status form is visible afterwards, so an
  // empty list means that the form never changed its visibility.
  std::vector<bool> visibility;

 private:
  TfrmStatusDialog& form_;
  const DesktopArea desktop_;
};

// The work area is 40 pixels shorter than the screen, so a place worked out from the wrong
// rectangle shows up in the expected top edge.
const DesktopArea kDesktop{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}};

TEST(StatusWindowBehaviour, CreationPlacesTheWindowAtTheLowerLeftOfTheWorkArea) {
  TfrmStatusDialog form;
  FakeStatusView view(form, kDesktop);
  EXPECT_EQ(view.caption, u"Verifying CD....");
  // The window is 65 pixels high and keeps 16 pixels from the work area's bottom: 1040 - 65 - 16 =
  // 959.
  EXPECT_EQ(view.places, (std::vector<std::pair<int, int>>{{16, 1040 - 65 - 16}}));
  EXPECT_EQ(view.shown, (std::vector<std::pair<std::u16string, int>>{{u"", 0}}));
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(form.Look(StatusControl::Fortschritt).bounds, (Rect{8, 48, 300, 8}));
  EXPECT_EQ(form.Look(StatusControl::Hinweis).bounds, (Rect{8, 8, 300, 33}));

  // A task bar at the left: the left edge stays 16 pixels from the screen's edge.
  form.PlaceForWorkArea(Rect{60, 0, 1860, 1080}, Rect{0, 0, 1920, 1080});
  EXPECT_EQ(view.places.back(), (std::pair<int, int>{16, 1080 - 16 - 65}));
}

TEST(StatusWindowBehaviour, WithoutAWorkAreaTheWindowSitsAt50_50) {
  TfrmStatusDialog form;
  FakeStatusView view(form, DesktopArea{});
  EXPECT_EQ(view.places, (std::vector<std::pair<int, int>>{{50, 50}}));
  EXPECT_EQ(form.Left(), 50);
  EXPECT_EQ(form.Top(), 50);
}

TEST(StatusWindowBehaviour, TheMeterShowsValuesClampedTo0To100) {
  TfrmStatusDialog form;
  FakeStatusView view(form, kDesktop);
  const std::pair<int, int> cases[] = {{-3, 0}, {0, 0}, {42, 42}, {100, 100}, {101, 100}, {103, 100}, {105, 100}};
  for (const auto& [value, shown] : cases) {
    form.ReportProgress(u"Verifying Installation....", value);
    // The clamp belongs to the form: its look already holds 100 for a report of 101, and the view
    // only copies it.
    EXPECT_EQ(form.Look(StatusControl::Fortschritt).position, shown) << value;
    EXPECT_EQ(view.shown.back(), (std::pair<std::u16string, int>{u"Verifying Installation....", shown}));
  }
}

TEST(StatusWindowBehaviour, AFileCheckShowsItsProgressOverTheVerificationsAndThenGivesItBack) {
  using Shown = std::pair<std::u16string, int>;
  TfrmStatusDialog form;
  FakeStatusView view(form, kDesktop);
  form.ReportProgress(u"Reading File Information....", 50);
  // The file check takes over both text and meter: the 50 reported before gives way to the check's
  // own 0.
  form.ReportFileCheck(0);
  EXPECT_EQ(view.shown.back(), (Shown{u"Verifying Installation....", 0}));
  // The verification's reports meanwhile are kept, not shown.
  form.ReportProgress(u"Verifying Installation....", 57);
  form.ReportFileCheck(140);
  EXPECT_EQ(view.shown.back(), (Shown{u"Verifying Installation....", 100}));
  form.ReportProgress(u"Verifying Installation....", 58);
  // Counted after the report of 58, so the one entry added below can only come from EndFileCheck.
  const std::size_t shown = view.shown.size();
  form.EndFileCheck();
  EXPECT_EQ(view.shown.size(), shown + 1);
  // The latest report kept during the check comes back, 58, not 57 or the 50 from before it.
  EXPECT_EQ(view.shown.back(), (Shown{u"Verifying Installation....", 58}));
  EXPECT_TRUE(form.Visible());
  EXPECT_TRUE(view.visibility.empty());
  form.EndFileCheck();  // none runs: nothing changes
  EXPECT_EQ(view.shown.size(), shown + 1);
}

TEST(StatusWindowBehaviour, AFileCheckShowsTheHiddenWindowAndHidesItAgain) {
  TfrmStatusDialog form;
  FakeStatusView view(form, kDesktop);
  // The verification hides the window while a file check shows it: it goes when the check ends.
  form.ReportFileCheck(10);
  // The request to hide is put off while the check runs; the view hears of it only from
  // EndFileCheck.
  form.HideStatus();
  EXPECT_TRUE(form.Visible());
  form.EndFileCheck();
  EXPECT_FALSE(form.Visible());
  // After the verification has ended, a file check shows the window for its read only.
  form.ReportFileCheck(0);
  EXPECT_TRUE(form.Visible());
  form.EndFileCheck();
  EXPECT_FALSE(form.Visible());
  // The first false is the delayed hide, then true from the second check's start and false from
  // its end.
  EXPECT_EQ(view.visibility, (std::vector<bool>{false, true, false}));
}

// A verification run on the caller's thread, with the reports that StartCDVerification gives the
// window layer's starter.
class StatusWindowRun : public ::testing::Test {
 protected:
  // The body runs after the members are built, so the global pointer is set to a form that has
  // already been created.
  StatusWindowRun() {
    CheckFailed = false;
    // Execute runs inside the starter, so StartCDVerification returns after the run has ended and
    // the tests can check results without waiting.
    SetVerificationStarter([](std::shared_ptr<VerificationProgress> main_thread, VerificationOptions options) {
      StopSignal stop;
      TCheckInstallation(*main_thread, std::move(options), stop).Execute();
    });
    frmStatusDialog = &form_;
  }
  // Clears the globals before the members are destroyed; otherwise frmStatusDialog would point to
  // a dead form in later tests.
  ~StatusWindowRun() override {
    frmStatusDialog = nullptr;
    SetVerificationStarter(nullptr);
    CheckFailed = false;
  }

  // The disc is signed with SigningKey, so passing OtherKey here makes the check fail.
  void Run(const TestKey& trusted) {
    VerificationOptions options;
    options.trusted_key = trusted.key.public_key;
    StartCDVerification(options);
  }

  ScopedTestDisc disc_;
  TfrmStatusDialog form_;
  // Must follow form_, which its initialiser uses and its destructor still calls.
  FakeStatusView view_{form_, kDesktop};
};

TEST_F(StatusWindowRun, APassingRunHidesTheStatusWindow) {
  disc_.Sign();
  Run(SigningKey());
  EXPECT_FALSE(CheckFailed);
  EXPECT_FALSE(form_.Visible());
  EXPECT_EQ(view_.visibility, std::vector<bool>{false});
  EXPECT_EQ(form_.Look(StatusControl::Hinweis).text, u"Verifying Installation....");
  EXPECT_EQ(form_.Look(StatusControl::Fortschritt).position, 100);
}

TEST_F(StatusWindowRun, AFailedRunLeavesTheStatusShown) {
  disc_.Sign();
  Run(OtherKey());
  EXPECT_TRUE(CheckFailed);
  EXPECT_TRUE(form_.Visible());
  EXPECT_TRUE(view_.visibility.empty());
}

TEST_F(StatusWindowRun, WithoutAStarterNothingStarts) {
  // Replaces the starter that the fixture installed.
  SetVerificationStarter(nullptr);
  disc_.Sign();
  Run(SigningKey());
  EXPECT_TRUE(form_.Visible());
  EXPECT_EQ(view_.shown.size(), 1u);  // only creation's
}

// ---- the wrong-CD window ----------------------------------------------------------------------

class FakeWrongCdView : public WrongCdWindowView {
 public:
  explicit FakeWrongCdView(TfrmError& form) : form_(form) {
    form_.SetView(this);
    form_.FormCreate();
  }
  ~FakeWrongCdView() override { form_.SetView(nullptr); }
  FakeWrongCdView(const FakeWrongCdView&) = delete;
  FakeWrongCdView& operator=(const FakeWrongCdView&) = delete;

  void ShowLooks() override { ++looks_shown; }
  void SetWindowShown(bool shown) override { visibility.push_back(shown); }

  int looks_shown = 0;
  std::vector<bool> visibility;

 private:
  TfrmError& form_;
};

class WrongCdWindowBehaviour : public AppSandbox {
 protected:
  // The folders are the working directories that the button launches are expected to name.
  WrongCdWindowBehaviour() {
    fs::create_directories(disc() / "02_Contents");
    fs::create_directories(disc() / "01_Readme");
  }
  TfrmError form_;
  FakeWrongCdView view_{form_};
};

TEST_F(WrongCdWindowBehaviour, CreationSetsTheColourAndTheProgramTexts) {
  using C = WrongCdControl;
  EXPECT_EQ(view_.looks_shown, 1);
  EXPECT_FALSE(form_.Visible());
  EXPECT_EQ(form_.Window().colour, (Rgb{250, 239, 216}));
  EXPECT_EQ(form_.Window().caption, sWrongCDCaption);
  EXPECT_EQ(form_.Look(C::TntLabel1).text, sWrongCDHeading);
  EXPECT_EQ(form_.Look(C::Information).text, sWrongCDInformation);
  EXPECT_EQ(form_.Look(C::txtProblems).text, sOrderFormHint);
  EXPECT_EQ(form_.Look(C::btnAcrobat).text, sInstallAcrobat);
  // The reader's installer, a Windows program, is offered only where it starts.
  EXPECT_EQ(form_.Look(C::btnAcrobat).visible, StartsOnThisSystem(sAcrobatInstaller));
  EXPECT_TRUE(form_.Look(C::btnPrint).visible);
  EXPECT_TRUE(form_.Look(C::btnClose).visible);
  EXPECT_EQ(form_.Look(C::btnPrint).text, sPrintOrderForm);
  EXPECT_EQ(form_.Look(C::btnClose).text, sCloseWindow);
  EXPECT_EQ(form_.Look(C::btnClose).bounds, (Rect{608, 400, 153, 28}));
  EXPECT_EQ(TfrmError::kTabOrder.front(), C::btnClose);
}

TEST_F(WrongCdWindowBehaviour, ButtonsOpenTheirDocumentsWithoutTheVerificationTest) {
  // Set to show that the buttons work even after a failed verification.
  CheckFailed = true;
  form_.Show();
  form_.btnPrintClick();
  form_.btnAcrobatClick();
  // Each launch holds the working directory, the verb and a file name relative to that directory.
  EXPECT_EQ(Launches(), (std::vector<Launch>{{(disc() / "02_Contents").string(), "open", "OrderForm.IT.pdf"},
                                             {(disc() / "01_Readme").string(), "open", "AdbeRdr812_it_IT.exe"}}));
  EXPECT_FALSE(TerminationRequested());
  form_.btnCloseClick();
  EXPECT_TRUE(TerminationRequested());
}

TEST_F(WrongCdWindowBehaviour, TheCloseBoxOnlyHides) {
  form_.Show();
  EXPECT_TRUE(form_.Visible());
  // Hiding is all the close box does, while btnCloseClick requests termination.
  form_.FormClose();
  EXPECT_FALSE(form_.Visible());
  EXPECT_EQ(view_.visibility, (std::vector<bool>{true, false}));
  EXPECT_FALSE(TerminationRequested());
  EXPECT_TRUE(Launches().empty());
}

}  // namespace
