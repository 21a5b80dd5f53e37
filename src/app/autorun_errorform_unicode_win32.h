// The Win32 view of the message dialog (TfrmErrorDialogUnicode, autorun_errorform_unicode.h), and
// ShowNotice as the window layer installs it.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string_view>

#include "app/autorun_errorform_unicode.h"
#include "ui/window_layout_win32.h"

class NoticeDialogWin32 : public ControlWindow, private NoticeDialogView {
 public:
  // The dialog of form (borrowed; it must outlive the view), with no owner window; it stays on
  // top and is centred on the desktop. Hidden until ShowModal.
  explicit NoticeDialogWin32(TfrmErrorDialogUnicode& form);
  ~NoticeDialogWin32() override;

  // Shows the dialog modally; returns its modal result when it has been closed (0 by the close
  // box).
  int ShowModal();

  // The controls, named as the dialog's description names them.
  HWND lblText = nullptr;
  HWND btnClose = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Command(HWND control, int code) override;
  // Escape: the same as the close box (no modal result).
  void Escape() override { CloseModal(0); }

 private:
  void CloseModal(int result) override;

  TfrmErrorDialogUnicode& form_;
  GdiFont font_;
  std::array<HWND, kNoticeControlCount> controls_{};  // made from TfrmErrorDialogUnicode::kControls
  std::optional<int> result_;
};

// ShowNotice's handler: a new dialog, shown modally and destroyed.
void ShowNoticeDialog(std::u16string_view text, std::u16string_view caption, std::u16string_view button);
