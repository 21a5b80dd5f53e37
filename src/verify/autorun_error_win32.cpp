#include "verify/autorun_error_win32.h"

#include "ui/widget_text_win32.h"
#include "verify/wrong_cd_artwork_win32.h"

namespace {

// A tool window: a small title bar with a close box, fixed size.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT;

constexpr int kFirstControlId = 100;  // + the control's place in WrongCdControl

int IdOf(WrongCdControl control) { return kFirstControlId + static_cast<int>(control); }

std::optional<ButtonPicture> PictureOf(WrongCdControl control) {
  switch (control) {
    case WrongCdControl::btnAcrobat: return ButtonPicture::InstallReader;
    case WrongCdControl::btnPrint: return ButtonPicture::PrintOrderForm;
    case WrongCdControl::btnClose: return ButtonPicture::CloseWindow;
    default: return std::nullopt;
  }
}

}  // namespace

WrongCdWindowWin32::WrongCdWindowWin32(TfrmError& form) : form_(form) {
  using C = WrongCdControl;
  const WindowLook& look = form_.Window();
  // Centred on the desktop.
  const Rect desktop = WorkArea().value_or(ScreenArea());
  Create({L"TfrmError"}, kStyle, kExStyle, CentredWindowRect(desktop, look.width, look.height, kStyle, kExStyle),
         nullptr);
  window_font_ = MakeFont(look.font);
  heading_font_ = MakeFont(form_.Look(C::TntLabel1).font);
  information_font_ = MakeFont(form_.Look(C::Information).font);

  const auto at = [this](C control) -> HWND& { return controls_[static_cast<std::size_t>(control)]; };
  // The heading is one line, centred.
  at(C::TntLabel1) = MakeLabel(Handle(), form_.Look(C::TntLabel1), heading_font_.Get(), SS_CENTER | SS_CENTERIMAGE);
  at(C::Image1) = MakePictureControl(Handle(), form_.Look(C::Image1), &PortraitPicture());
  at(C::Information) = MakeLabel(Handle(), form_.Look(C::Information), information_font_.Get());
  at(C::txtProblems) = MakeLabel(Handle(), form_.Look(C::txtProblems), window_font_.Get());
  // Made in tab order, so that the window opens with the focus on btnClose.
  for (C control : TfrmError::kTabOrder)
    at(control) = MakeGlyphButton(Handle(), form_.Look(control), IdOf(control), window_font_.Get());

  form_.SetView(this);
  form_.FormCreate();
}

WrongCdWindowWin32::~WrongCdWindowWin32() {
  form_.SetView(nullptr);
  Destroy();
}

LRESULT WrongCdWindowWin32::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    form_.FormClose();
    return 0;
  }
  return ControlWindow::WindowProc(message, wparam, lparam);
}

void WrongCdWindowWin32::Command(HWND control, int code) {
  if (code != BN_CLICKED) return;
  if (control == Control(WrongCdControl::btnClose)) form_.btnCloseClick();
  else if (control == Control(WrongCdControl::btnPrint)) form_.btnPrintClick();
  else if (control == Control(WrongCdControl::btnAcrobat)) form_.btnAcrobatClick();
}

ControlWindow::ButtonGlyph WrongCdWindowWin32::GlyphOf(HWND button) const {
  for (WrongCdControl control : TfrmError::kTabOrder)
    if (Control(control) == button)
      return {&ButtonPictures(), PictureIndex(*PictureOf(control)), form_.Look(control).glyph_margin};
  return {};
}

void WrongCdWindowWin32::ShowLooks() {
  using C = WrongCdControl;
  const WindowLook& window = form_.Window();
  SetBackground(window.colour);
  SetTextOf(Handle(), window.caption);
  const std::array<std::pair<C, HFONT>, 3> labels{{{C::TntLabel1, heading_font_.Get()},
                                                   {C::Information, information_font_.Get()},
                                                   {C::txtProblems, window_font_.Get()}}};
  for (std::size_t i = 0; i < labels.size(); ++i)
    ShowFittedText(Control(labels[i].first), form_.Look(labels[i].first).text, labels[i].second, fitted_fonts_[i]);
  for (C control : TfrmError::kTabOrder) {
    SetTextOf(Control(control), form_.Look(control).text);
    ::InvalidateRect(Control(control), nullptr, TRUE);
  }
}

void WrongCdWindowWin32::SetWindowShown(bool shown) {
  ::ShowWindow(Handle(), shown ? SW_SHOWNORMAL : SW_HIDE);
  if (shown) ::SetForegroundWindow(Handle());
}
