/*
 * Builds the wrong-CD window from Win32 controls and keeps them in step with the form. The
 * constructor makes the window, the fonts and the controls from the form's table, and only then
 * attaches itself and runs FormCreate. After that the form's state comes in through ShowLooks and
 * SetWindowShown, while clicks and the close box go back to the form as Click and FormClose. The
 * font and handle arrays share one index, the control's place in WrongCdControl.
 */
#include "verify/autorun_error_win32.h"

#include "ui/widget_text_win32.h"
#include "verify/wrong_cd_artwork_win32.h"

namespace {

// A tool window: a small title bar with a close box, fixed size.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT;

constexpr int kFirstControlId = 100;  // + the control's place in WrongCdControl

// The control at index 2 gets ID 102, for example, which stays clear of IDOK (1) and IDCANCEL (2).
int IdOf(WrongCdControl control) { return kFirstControlId + static_cast<int>(IndexOf(control)); }

}  // namespace

WrongCdWindowWin32::WrongCdWindowWin32(TfrmError& form) : form_(form) {
  const WindowLook& look = form_.Window();
  // Centred on the desktop.
  const Rect desktop = WorkArea().value_or(ScreenArea());
  Create({L"TfrmError"}, kStyle, kExStyle, CentredWindowRect(desktop, look.width, look.height, kStyle, kExStyle),
         nullptr);
  window_font_ = MakeFont(look.font);

  for (const TfrmError::ControlRow& row : TfrmError::kControls) {
    const ControlLook& control = form_.Look(row.id);
    // A control without a font family leaves its slot empty, and FontOf then falls back to the
    // window's font.
    if (!control.font.family.empty()) fonts_[IndexOf(row.id)] = MakeFont(control.font);
    if (row.kind == ControlKind::Label) {
      // A centred heading is one line.
      controls_[IndexOf(row.id)] =
          MakeLabel(Handle(), control, FontOf(row.id), row.centred ? SS_CENTER | SS_CENTERIMAGE : SS_LEFT);
    } else if (row.kind == ControlKind::Picture) {
      controls_[IndexOf(row.id)] = MakePictureControl(Handle(), control, &PortraitPicture());
    }
  }
  // The buttons are made in tab order, so that the window opens with the focus on btnClose.
  for (WrongCdControl id : TfrmError::kTabOrder)
    controls_[IndexOf(id)] = MakeGlyphButton(Handle(), form_.Look(id), IdOf(id), FontOf(id));

  // Attached only when the controls exist, because ShowLooks reads their handles from controls_.
  form_.SetView(this);
  form_.FormCreate();
}

WrongCdWindowWin32::~WrongCdWindowWin32() {
  // Detached first, so that the form makes no more calls into the closing view. Destroy runs in
  // the destructor's body, before the font members that the controls use are destroyed.
  form_.SetView(nullptr);
  Destroy();
}

LRESULT WrongCdWindowWin32::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  // Handled without the base class, since the default answer to WM_CLOSE destroys the window, and
  // the form could then not show it again.
  if (message == WM_CLOSE) {
    form_.FormClose();
    return 0;
  }
  return ControlWindow::WindowProc(message, wparam, lparam);
}

std::optional<WrongCdControl> WrongCdWindowWin32::ControlOf(HWND control) const {
  return ControlOfWindow<WrongCdControl>(controls_, control);
}

HFONT WrongCdWindowWin32::FontOf(WrongCdControl control) const {
  return FontOrWindowFont(fonts_[IndexOf(control)], window_font_);
}

void WrongCdWindowWin32::Command(HWND control, int code) {
  const std::optional<WrongCdControl> id = ControlOf(control);
  if (id && code == BN_CLICKED) form_.Click(*id);
}

ControlWindow::ButtonGlyph WrongCdWindowWin32::GlyphOf(HWND button) const {
  const std::optional<WrongCdControl> id = ControlOf(button);
  // Looking up the row by index relies on kControls standing in the enum's order.
  if (!id || TfrmError::kControls[IndexOf(*id)].kind != ControlKind::Button) return {};
  return {&ButtonPictures(), form_.Look(*id).glyph, form_.Look(*id).glyph_margin};
}

void WrongCdWindowWin32::ShowLooks() {
  const WindowLook& window = form_.Window();
  SetBackground(window.colour);
  SetTextOf(Handle(), window.caption);
  for (const TfrmError::ControlRow& row : TfrmError::kControls) {
    HWND control = Control(row.id);
    const ControlLook& look = form_.Look(row.id);
    ShowControlState(control, look);
    // Windows does not take over a font set on a control, so a reduced font needs its own slot in
    // fitted_fonts_ for as long as the label shows it.
    if (row.kind == ControlKind::Label)
      ShowFittedText(control, look.text, FontOf(row.id), fitted_fonts_[IndexOf(row.id)]);
    if (row.kind == ControlKind::Button) {
      SetTextOf(control, look.text);
      ::InvalidateRect(control, nullptr, TRUE);
    }
  }
}

void WrongCdWindowWin32::SetWindowShown(bool shown) {
  ::ShowWindow(Handle(), shown ? SW_SHOWNORMAL : SW_HIDE);
  if (shown) ::SetForegroundWindow(Handle());
}
