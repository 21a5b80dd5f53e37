/*
 * Holds the status window's text, meter, visibility and position, and pushes changes to the
 * attached view, if there is one. Two sources share the label and the meter: the verification, and
 * a file check that temporarily covers it. While kept_ is set, the verification's calls only
 * update that copy, and EndFileCheck puts it back on show. StartCDVerification hands the installed
 * starter a StatusWindowProgress, which forwards reports to frmStatusDialog.
 */
#include "verify/autorun_status.h"

#include <algorithm>
#include <utility>

#include "base/autorun_resource.h"

TfrmStatusDialog* frmStatusDialog = nullptr;

TfrmStatusDialog::TfrmStatusDialog() : looks_(LooksOf(kControls)) {
  // The client area is the outer size less the border on both sides: 316 - 4 = 312 by 65 - 4 = 61.
  window_.width = kOuterWidth - 2 * kBorderWidth;
  window_.height = kOuterHeight - 2 * kBorderWidth;
  window_.font = PixelFont("Tahoma", 11);
}

void TfrmStatusDialog::FormCreate() {
  // Without a view there is no work area either, so the window is placed at 50, 50.
  const DesktopArea desktop = view_ ? view_->Desktop() : DesktopArea{};
  looks_[IndexOf(StatusControl::Fortschritt)].position = 0;
  if (view_) view_->ShowProgress();
  PlaceForWorkArea(desktop.work_area, desktop.screen);
  window_.caption = sStatusVerifyingCD;
  if (view_) view_->ShowWindowLook();
}

void TfrmStatusDialog::PlaceForWorkArea(const std::optional<Rect>& work_area, const Rect& screen) {
  if (!work_area || work_area->Empty()) {
    left_ = 50;
    top_ = 50;
  } else {
    left_ = screen.left + 16;
    // With a work area ending at 1040, the top is 1040 - 65 - 16 = 959.
    top_ = work_area->Bottom() - kOuterHeight - 16;
  }
  if (view_) view_->PlaceWindow(left_, top_);
}

void TfrmStatusDialog::ShowReport(std::u16string_view text, int progress) {
  looks_[IndexOf(StatusControl::Hinweis)].text = text;
  looks_[IndexOf(StatusControl::Fortschritt)].position = std::clamp(progress, 0, 100);
  if (view_) view_->ShowProgress();
}

void TfrmStatusDialog::ReportProgress(std::u16string_view text, int progress) {
  if (kept_) {
    // Stored unclamped; ShowReport limits the value when EndFileCheck shows it.
    kept_->text = text;
    kept_->progress = progress;
    return;
  }
  ShowReport(text, progress);
}

void TfrmStatusDialog::HideStatus() {
  if (kept_) {
    kept_->visible = false;
    return;
  }
  visible_ = false;
  if (view_) view_->SetWindowShown(false);
}

void TfrmStatusDialog::ReportFileCheck(int progress) {
  // Only the first report of a file check takes the copy. A later one would save the file check's
  // own text and the window it has opened itself.
  if (!kept_) kept_ = KeptReport{Look(StatusControl::Hinweis).text, Look(StatusControl::Fortschritt).position, visible_};
  ShowReport(sStatusVerifyingInstallation, progress);
  if (!visible_) Show();
}

void TfrmStatusDialog::EndFileCheck() {
  if (!kept_) return;
  const KeptReport kept = std::move(*kept_);
  // Cleared before HideStatus is called, which would otherwise only change the kept copy and leave
  // the window on the screen.
  kept_.reset();
  ShowReport(kept.text, kept.progress);
  if (!kept.visible) HideStatus();
}

void TfrmStatusDialog::Show() {
  visible_ = true;
  if (view_) view_->SetWindowShown(true);
}

namespace {

// The main-thread side of the verification's reports: the status window as it is at the time.
class StatusWindowProgress : public VerificationProgress {
 public:
  void ReportProgress(std::u16string_view text, std::int32_t progress) override {
    if (frmStatusDialog) frmStatusDialog->ReportProgress(text, progress);
  }
  void HideStatus() override {
    if (frmStatusDialog) frmStatusDialog->HideStatus();
  }
  void ReportFileCheck(std::int32_t progress) override {
    if (frmStatusDialog) frmStatusDialog->ReportFileCheck(progress);
  }
  void EndFileCheck() override {
    if (frmStatusDialog) frmStatusDialog->EndFileCheck();
  }
};

VerificationStarter installed_starter;

}  // namespace

void SetVerificationStarter(VerificationStarter starter) { installed_starter = std::move(starter); }

void StartCDVerification() { StartCDVerification(VerificationOptions{}); }

void StartCDVerification(VerificationOptions options) {
  if (!installed_starter) return;
  // Set here whatever the caller's options say.
  options.lower_priority = true;
  installed_starter(std::make_shared<StatusWindowProgress>(), std::move(options));
}
