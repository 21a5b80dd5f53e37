// The Win32 view of the start window (TfrmMain, autorun_main.h): a borderless fixed window whose
// Panel1 carries the controls placed from the behaviour's description, the booklet popup with its
// six submenus and Timer1; it shows what the behaviour says and forwards focus, clicks, typed
// keys, the timer, activation and closing to its handlers.
//
// The picture, the labels and the hyperlink label are drawn by Panel1 itself, as graphic controls
// without a window of their own: they lie on the cover and show it through. The edit fields and
// the buttons are windows.
#pragma once

#include <windows.h>

#include <array>
#include <memory>

#include "app/autorun_controls_win32.h"
#include "app/autorun_main.h"
#include "ui/window_layout_win32.h"

class MainWindowWin32 : public ControlWindow, private MainWindowView {
 public:
  // Builds the window for form (borrowed; it must outlive the view), attaches itself and runs
  // the form's FormCreate. An error of FormCreate (the archive cannot be opened) is shown in the
  // application's error box; the window is still made. Hidden until Show.
  explicit MainWindowWin32(TfrmMain& form);
  ~MainWindowWin32() override;

  TfrmMain& Form() const { return form_; }
  void Show();

  // The window of a control; none for the controls that Panel1 draws.
  HWND Control(MainControl control) const { return controls_[IndexOf(control)]; }
  HMENU ThemeBookletPopup() const { return popup_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Command(HWND control, int code) override;
  void MenuCommand(int id) override;
  ButtonGlyph GlyphOf(HWND button) const override;
  HBRUSH StaticColours(HWND control, HDC dc) override;

 private:
  class Panel;

  // MainWindowView.
  void ShowLook(MainControl control) override;
  std::u16string FieldText(MainControl field) const override;
  void SelectAll(MainControl field) override;
  void TriggerAction(MainAction action) override;
  void StopTimer1() override;
  void AddBookletMenuEntry(int submenu, const std::u16string& caption, int tag) override;
  ScreenPoint WindowOrigin() const override;
  void PopupBookletMenu(ScreenPoint at) override;
  void Close() override;
  void ShowModal(TfrmSuchVolltext& window) override;
  void ShowModal(TfrmSuchThemen& window) override;

  void CreateControls();
  void CreateMenu();
  std::optional<MainControl> ControlOf(HWND control) const;
  // The face of a control: its own, or the window's.
  HFONT FontOf(MainControl control) const;

  TfrmMain& form_;
  GdiFont window_font_;
  std::array<GdiFont, kMainControlCount> fonts_;  // of the controls with a face of their own
  std::unique_ptr<Panel> panel_;
  std::array<HWND, kMainControlCount> controls_{};
  std::array<std::unique_ptr<TUnicodeEdit>, kMainControlCount> fields_;  // of the edit fields
  HMENU popup_ = nullptr;
  std::array<HMENU, BookletSubmenuCount> submenus_{};
  bool timer1_running_ = false;
};
