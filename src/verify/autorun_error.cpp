#include "verify/autorun_error.h"

#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/message_box.h"
#include "base/termination.h"

TfrmError* frmError = nullptr;

TfrmError::TfrmError() {
  window_.width = kClientWidth;
  window_.height = kClientHeight;
  window_.font = PixelFont("Arial", 11);
  using C = WrongCdControl;
  MutableLook(C::TntLabel1) = {.name = "TntLabel1", .bounds = {0, 4, 775, 36}, .font = PixelFont("Arial", 32)};
  MutableLook(C::Image1) = {.name = "Image1", .bounds = {16, 48, 241, 297}, .accessible_name = u"Ritratto"};
  FontSpec bold = PixelFont("Arial", 16);
  bold.bold = true;
  MutableLook(C::Information) = {.name = "Information", .bounds = {272, 48, 489, 305}, .font = bold};
  MutableLook(C::txtProblems) = {.name = "txtProblems", .bounds = {16, 352, 241, 41}};
  MutableLook(C::btnAcrobat) = {.name = "btnAcrobat", .bounds = {64, 400, 153, 28}};
  MutableLook(C::btnPrint) = {.name = "btnPrint", .bounds = {448, 400, 153, 28}};
  MutableLook(C::btnClose) = {.name = "btnClose", .bounds = {608, 400, 153, 28}};
}

Rect TfrmError::PlaceOnDesktop(const Rect& screen) {
  return {screen.left + (screen.width - kClientWidth) / 2, screen.top + (screen.height - kClientHeight) / 2,
          kClientWidth, kClientHeight};
}

void TfrmError::FormCreate() {
  window_.colour = Rgb{250, 239, 216};
  using C = WrongCdControl;
  MutableLook(C::Information).text = sWrongCDInformation;
  MutableLook(C::txtProblems).text = sOrderFormHint;
  MutableLook(C::TntLabel1).text = sWrongCDHeading;
  window_.caption = sWrongCDCaption;
  MutableLook(C::btnAcrobat).text = sInstallAcrobat;
  MutableLook(C::btnPrint).text = sPrintOrderForm;
  MutableLook(C::btnClose).text = sCloseWindow;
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

void TfrmError::FormClose() {
  visible_ = false;
  if (view_) view_->SetWindowShown(false);
}

void TfrmError::Show() {
  visible_ = true;
  if (view_) view_->SetWindowShown(true);
}
