// The Win32 view of the full-text result window (TfrmSuchVolltext, SuchVolltext_Unicode.h), and
// the full-text search command with its window shown modally.
#pragma once

#include <windows.h>

#include <array>
#include <optional>

#include "search/SuchVolltext_Unicode.h"
#include "ui/window_layout_win32.h"

class FulltextWindowWin32 : public ControlWindow, private FulltextWindowView {
 public:
  // The window of form (borrowed; it must outlive the view), owned by owner: attaches itself and
  // runs the form's FormCreate. Hidden until ShowModal.
  FulltextWindowWin32(HWND owner, TfrmSuchVolltext& form);
  ~FulltextWindowWin32() override;

  TfrmSuchVolltext& Form() const { return form_; }
  // Shows the window modally; returns when it has been closed.
  void ShowModal();

  // The controls, named as the window description names them.
  HWND txtTitle = nullptr;
  HWND txtNotify = nullptr;
  HWND BegriffBox = nullptr;
  HWND btnDisplay = nullptr;
  HWND btnPrint = nullptr;
  HWND btnClose = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Command(HWND control, int code) override;
  // Escape: the same as the close box.
  void Escape() override { Close(); }
  ButtonGlyph GlyphOf(HWND button) const override;

 private:
  void ShowWindowLook() override;
  void ShowLook(FulltextControl control) override;
  std::optional<std::size_t> SelectedLine() const override;
  void ShowErrorBox(std::u16string_view caption, std::u16string_view text) override;
  void Close() override;

  HWND Control(FulltextControl control) const { return controls_[IndexOf(control)]; }
  std::optional<FulltextControl> ControlOf(HWND control) const;
  // The face of a control: its own, or the window's.
  HFONT FontOf(FulltextControl control) const;

  TfrmSuchVolltext& form_;
  GdiFont window_font_;
  std::array<HWND, kFulltextControlCount> controls_{};  // made from TfrmSuchVolltext::kControls
  std::array<GdiFont, kFulltextControlCount> fonts_;         // of the controls with a face of their own
  std::array<GdiFont, kFulltextControlCount> fitted_fonts_;  // where a label's face is too large for its text
  bool closed_ = false;
};

// Shows the window of form modally, owned by owner, and destroys it when it has been closed.
void ShowFulltextWindow(HWND owner, TfrmSuchVolltext& form);
