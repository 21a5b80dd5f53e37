/*
 * Fills the message dialog's window and control descriptions and routes the button's click through
 * the control table to the attached view. ShowNoticeWith sets the texts before the modal show,
 * because a view reads them while it is built.
 */
#include "app/autorun_errorform_unicode.h"

#include "base/codepage.h"

TfrmErrorDialogUnicode::TfrmErrorDialogUnicode() : looks_(LooksOf(kControls)) {
  window_.width = kClientWidth;
  window_.height = kClientHeight;
  window_.font = PointFont("Tahoma", 8);
}

void TfrmErrorDialogUnicode::SetNotice(std::u16string_view text, std::u16string_view caption,
                                       std::u16string_view button) {
  looks_[IndexOf(NoticeControl::lblText)].text = text;
  window_.caption = NarrowToWide(WideToNarrow(caption));
  looks_[IndexOf(NoticeControl::btnClose)].text = button;
}

void TfrmErrorDialogUnicode::btnCloseClick() {
  if (view_) view_->CloseModal(kModalResultOk);
}

void TfrmErrorDialogUnicode::Click(NoticeControl control) { RunClick(*this, kControls, control); }

void ShowNoticeWith(std::u16string_view text, std::u16string_view caption, std::u16string_view button,
                    const ShowNoticeDialogFn& show_modal) {
  // The dialog lives only for this call, so show_modal must not return before its view is gone.
  TfrmErrorDialogUnicode dialog;
  dialog.SetNotice(text, caption, button);
  show_modal(dialog);
}
