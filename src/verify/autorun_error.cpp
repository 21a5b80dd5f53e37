#include "verify/autorun_error.h"

#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/message_box.h"
#include "base/shell_launcher.h"
#include "base/termination.h"

TfrmError* frmError = nullptr;

TfrmError::TfrmError() : looks_(LooksOf(kControls)) {
  window_.width = kClientWidth;
  window_.height = kClientHeight;
  window_.font = PixelFont("Arial", 11);
}

Rect TfrmError::PlaceOnDesktop(const Rect& screen) {
  // On a 1024 by 768 screen at 0, 0 this gives left (1024 - 775) / 2 = 124 and top (768 - 446) / 2
  // = 161. A screen narrower than the client area puts the left edge outside it.
  return {screen.left + (screen.width - kClientWidth) / 2, screen.top + (screen.height - kClientHeight) / 2,
          kClientWidth, kClientHeight};
}

void TfrmError::FormCreate() {
  window_.colour = Rgb{250, 239, 216};
  window_.caption = sWrongCDCaption;
  for (const ControlRow& row : kControls) MutableLook(row.id).text = row.text;
  // The reader's installer is offered only where this system can start it.
  MutableLook(WrongCdControl::btnAcrobat).visible = StartsOnThisSystem(sAcrobatInstaller);
  if (view_) view_->ShowLooks();
}

void TfrmError::btnCloseClick() { RequestTermination(); }

namespace {

// The window is shown because the disc has been changed: its documents, too, are opened only when
// they match the registry. One that does not is not opened, and a notice points to the address in
// the window instead of one that a changed document may give.
void OpenUnlessChanged(std::string_view disc_relative) {
  OpenVerifiedDocument(disc_relative, [] { ShowNotice(sChangedFileNotice); });
}

}  // namespace

void TfrmError::btnPrintClick() { OpenUnlessChanged(sOrderFormPdf); }

void TfrmError::btnAcrobatClick() { OpenUnlessChanged(sAcrobatInstaller); }

void TfrmError::Click(WrongCdControl control) { RunClick(*this, kControls, control); }

void TfrmError::FormClose() {
  visible_ = false;
  if (view_) view_->SetWindowShown(false);
}

void TfrmError::Show() {
  visible_ = true;
  if (view_) view_->SetWindowShown(true);
}
