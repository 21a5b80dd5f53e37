// The Win32 view of the wrong-CD window (TfrmError, autorun_error.h): a tool window with the
// portrait, the texts and three buttons with pictures.
#pragma once

#include <windows.h>

#include <array>
#include <optional>

#include "ui/window_layout_win32.h"
#include "verify/autorun_error.h"

class WrongCdWindowWin32 : public ControlWindow, private WrongCdWindowView {
 public:
  // The window of form (borrowed; it must outlive the view): attaches itself and runs the form's
  // FormCreate. Hidden until the form is shown.
  explicit WrongCdWindowWin32(TfrmError& form);
  ~WrongCdWindowWin32() override;

  TfrmError& Form() const { return form_; }
  HWND Control(WrongCdControl control) const { return controls_[IndexOf(control)]; }

 protected:
  // The close box: the form decides (it only hides the window).
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Command(HWND control, int code) override;
  ButtonGlyph GlyphOf(HWND button) const override;

 private:
  void ShowLooks() override;
  void SetWindowShown(bool shown) override;

  std::optional<WrongCdControl> ControlOf(HWND control) const;
  // The face of a control: its own, or the window's.
  HFONT FontOf(WrongCdControl control) const;

  TfrmError& form_;
  GdiFont window_font_;
  std::array<GdiFont, kWrongCdControlCount> fonts_;  // of the controls with a face of their own
  // The fonts the labels are shown in where their own faces are too large.
  std::array<GdiFont, kWrongCdControlCount> fitted_fonts_;
  std::array<HWND, kWrongCdControlCount> controls_{};  // made from TfrmError::kControls
};
