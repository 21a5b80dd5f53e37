/*
 * Holds the message dialog's fixed layout and its texts, and runs one showing of it:
 * ShowNoticeWith builds the dialog, fills it and hands it to the toolkit's show function, and a
 * button click comes back through btnCloseClick to the attached view.
 */
#include "app/autorun_errorform_unicode.h"

#include "base/codepage.h"

TfrmErrorDialogUnicode::TfrmErrorDialogUnicode() {
  window_.width = kClientWidth;
  window_.height = kClientHeight;
  window_.font = PointFont("Tahoma", 8);
  // Fixed size, no layout: a long text is cut off at the label's lower edge.
  looks_[static_cast<std::size_t>(NoticeControl::lblText)] = {.name = "lblText", .bounds = {8, 8, 345, 81}};
  looks_[static_cast<std::size_t>(NoticeControl::btnClose)] = {.name = "btnClose", .bounds = {144, 96, 81, 25}};
}

void TfrmErrorDialogUnicode::SetNotice(std::u16string_view text, std::u16string_view caption,
                                       std::u16string_view button) {
  looks_[static_cast<std::size_t>(NoticeControl::lblText)].text = text;
  window_.caption = NarrowToWide(WideToNarrow(caption));
  looks_[static_cast<std::size_t>(NoticeControl::btnClose)].text = button;
}

void TfrmErrorDialogUnicode::btnCloseClick() {
  // Without an attached view there is nothing to close and the click is ignored.
  if (view_) view_->CloseModal(kModalResultOk);
}

void ShowNoticeWith(std::u16string_view text, std::u16string_view caption, std::u16string_view button,
                    const ShowNoticeDialogFn& show_modal) {
  TfrmErrorDialogUnicode dialog;
  dialog.SetNotice(text, caption, button);
  // The dialog is a local object, so show_modal must not return while a view still refers to it.
  show_modal(dialog);
}
