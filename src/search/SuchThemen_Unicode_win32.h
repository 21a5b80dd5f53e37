// The Win32 view of the topic result window (TfrmSuchThemen, SuchThemen_Unicode.h), and the
// topic search command's window shown modally.
#pragma once

#include <windows.h>

#include <array>
#include <optional>

#include "search/SuchThemen_Unicode.h"
#include "ui/window_layout_win32.h"

class TopicWindowWin32 : public ControlWindow, private TopicWindowView {
 public:
  // The window of form (borrowed; it must outlive the view), owned by owner: attaches itself and
  // runs the form's FormCreate. Hidden until ShowModal.
  TopicWindowWin32(HWND owner, TfrmSuchThemen& form);
  ~TopicWindowWin32() override;

  TfrmSuchThemen& Form() const { return form_; }
  // Shows the window modally; returns when it has been closed.
  void ShowModal();

  HWND Control(TopicControl control) const { return controls_[IndexOf(control)]; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Command(HWND control, int code) override;
  // Escape: the same as the close box.
  void Escape() override { Close(); }
  ButtonGlyph GlyphOf(HWND button) const override;
  HBRUSH StaticColours(HWND control, HDC dc) override;

 private:
  void ShowWindowLook() override;
  void ShowLook(TopicControl control) override;
  std::optional<std::size_t> SelectedLine(TopicControl list) const override;
  void ShowErrorBox(std::u16string_view caption, std::u16string_view text) override;
  void Close() override;

  std::optional<TopicControl> ControlOf(HWND control) const;
  // The face of a control: its own, or the window's.
  HFONT FontOf(TopicControl control) const;

  TfrmSuchThemen& form_;
  GdiFont window_font_;
  std::array<HWND, kTopicControlCount> controls_{};     // made from TfrmSuchThemen::kControls
  std::array<GdiFont, kTopicControlCount> fonts_;         // of the controls with a face of their own
  std::array<GdiFont, kTopicControlCount> fitted_fonts_;  // where a label's face is too large for its text
  bool closed_ = false;
};

// Shows the window of form modally, owned by owner, and destroys it when it has been closed.
void ShowTopicWindow(HWND owner, TfrmSuchThemen& form);
