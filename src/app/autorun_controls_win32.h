// Win32 controls of the start window's view (autorun_main_win32.h): an edit field that reports
// entering, leaving, clicks and typed characters, and a hyperlink label. What they show and what
// their events do is the behaviour's (autorun_main.h); the glyph buttons are owner-drawn and the
// labels drawn as graphic controls (window_layout_win32.h).
#pragma once

#include <windows.h>

#include <functional>

#include "base/window_layout.h"
#include "ui/window_layout_win32.h"

// A single-line edit field of Unicode text. Enter reaches the field as a typed carriage return
// instead of being taken as a dialog key. The events are reported until the object goes, which
// leaves the control to its parent.
class TUnicodeEdit {
 public:
  TUnicodeEdit(HWND parent, const ControlLook& look, int id, HFONT font);
  ~TUnicodeEdit();
  TUnicodeEdit(const TUnicodeEdit&) = delete;
  TUnicodeEdit& operator=(const TUnicodeEdit&) = delete;

  HWND Handle() const { return edit_; }

  std::function<void()> Entered;
  std::function<void()> Exited;
  // After the field has handled a mouse click (caret placed).
  std::function<void()> Clicked;
  // Before the field handles a typed character; carriage return (13) for either Enter key.
  std::function<void(char16_t)> KeyPressed;

 private:
  static LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                   DWORD_PTR self);
  LRESULT Receive(UINT message, WPARAM wparam, LPARAM lparam);

  HWND edit_ = nullptr;
};

// A hyperlink label, a graphic control drawn by its parent: navy and underlined, red while the
// pointer is over it, transparent (what lies below shows through). It holds no link target; its
// parent gives it the hand cursor and reports a click to the window.
class TUrlLabel {
 public:
  // The face is the window's, underlined.
  explicit TUrlLabel(const FontSpec& window_face);

  void Paint(HDC dc, const ControlLook& look) const;
  bool Hot() const { return hot_; }
  // True when the state changed (the label must be drawn again).
  bool SetHot(bool hot);
  COLORREF TextColour() const { return hot_ ? RGB(255, 0, 0) : RGB(0, 0, 128); }

 private:
  GdiFont font_;
  bool hot_ = false;
};
