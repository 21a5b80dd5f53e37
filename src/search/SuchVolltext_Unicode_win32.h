// The Win32 view of the full-text result window (TfrmSuchVolltext, SuchVolltext_Unicode.h), and
// the full-text search command with its window shown modally.
#pragma once

#include <windows.h>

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

  HWND txtTitle = nullptr;
  HWND txtNotify = nullptr;
  HWND BegriffBox = nullptr;
  HWND btnDisplay = nullptr;
  HWND btnPrint = nullptr;
  HWND btnClose = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Command(HWND control, int code) override;
  ButtonGlyph GlyphOf(HWND button) const override;

 private:
  void ShowWindowLook() override;
  void ShowLook(FulltextControl control) override;
  std::optional<std::size_t> SelectedLine() const override;
  void ShowErrorBox(std::u16string_view caption, std::u16string_view text) override;
  void Close() override;

  HWND Control(FulltextControl control) const;

  TfrmSuchVolltext& form_;
  GdiFont window_font_;
  GdiFont title_font_;
  GdiFont list_font_;
  GdiFont notify_font_;  // the explanation's where the window's face is too large
  bool closed_ = false;
};

// Shows the window of form modally, owned by owner, and destroys it when it has been closed.
void ShowFulltextWindow(HWND owner, TfrmSuchVolltext& form);
