#include "search/SuchVolltext_Unicode_win32.h"

#include "search/result_window_win32.h"
#include "ui/artwork_win32.h"
#include "ui/widget_text_win32.h"

namespace {

// A fixed dialog border and a close box only.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

constexpr int kFirstControlId = 100;  // + the control's place in FulltextControl

int IdOf(FulltextControl control) { return kFirstControlId + static_cast<int>(control); }

}  // namespace

FulltextWindowWin32::FulltextWindowWin32(HWND owner, TfrmSuchVolltext& form) : form_(form) {
  using C = FulltextControl;
  const WindowLook& look = form_.Window();
  // Centred on the screen.
  Create({L"TfrmSuchVolltext"}, kStyle, kExStyle, CentredWindowRect(ScreenArea(), look.width, look.height, kStyle, kExStyle),
         owner);
  SetBackground(look.colour);
  window_font_ = MakeFont(look.font);
  title_font_ = MakeFont(form_.Look(C::txtTitle).font);
  list_font_ = MakeFont(form_.Look(C::BegriffBox).font);

  txtTitle = MakeLabel(Handle(), form_.Look(C::txtTitle), title_font_.Get());
  txtNotify = MakeLabel(Handle(), form_.Look(C::txtNotify), window_font_.Get());
  BegriffBox = MakeList(Handle(), form_.Look(C::BegriffBox), IdOf(C::BegriffBox), list_font_.Get());
  btnDisplay = MakeGlyphButton(Handle(), form_.Look(C::btnDisplay), IdOf(C::btnDisplay), window_font_.Get());
  btnPrint = MakeGlyphButton(Handle(), form_.Look(C::btnPrint), IdOf(C::btnPrint), window_font_.Get());
  btnClose = MakeGlyphButton(Handle(), form_.Look(C::btnClose), IdOf(C::btnClose), window_font_.Get());

  for (C control : {C::txtTitle, C::txtNotify, C::BegriffBox, C::btnDisplay, C::btnPrint, C::btnClose})
    ShowLook(control);
  ShowWindowLook();
  form_.SetView(this);
  form_.FormCreate();
}

FulltextWindowWin32::~FulltextWindowWin32() {
  form_.SetView(nullptr);
  Destroy();
}

void FulltextWindowWin32::ShowModal() {
  closed_ = false;
  ShowModalWindow(Handle(), [this] { return closed_; });
}

HWND FulltextWindowWin32::Control(FulltextControl control) const {
  switch (control) {
    case FulltextControl::txtTitle: return txtTitle;
    case FulltextControl::txtNotify: return txtNotify;
    case FulltextControl::BegriffBox: return BegriffBox;
    case FulltextControl::btnDisplay: return btnDisplay;
    case FulltextControl::btnPrint: return btnPrint;
    case FulltextControl::btnClose: return btnClose;
  }
  return nullptr;
}

LRESULT FulltextWindowWin32::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {  // the close box: the same as cmdClose
    Close();
    return 0;
  }
  return ControlWindow::WindowProc(message, wparam, lparam);
}

void FulltextWindowWin32::Command(HWND control, int code) {
  if (control == BegriffBox) {
    if (code == LBN_DBLCLK) form_.cmdOpenRevelationExecute();
    return;
  }
  if (code != BN_CLICKED) return;
  if (control == btnDisplay) form_.cmdOpenRevelationExecute();
  else if (control == btnPrint) form_.cmdPrintRevelationExecute();
  else if (control == btnClose) form_.cmdCloseExecute();
}

ControlWindow::ButtonGlyph FulltextWindowWin32::GlyphOf(HWND button) const {
  for (FulltextControl control : {FulltextControl::btnDisplay, FulltextControl::btnPrint, FulltextControl::btnClose})
    if (Control(control) == button) return {&ImageList(), form_.Look(control).glyph, form_.Look(control).glyph_margin};
  return {};
}

void FulltextWindowWin32::ShowWindowLook() { SetTextOf(Handle(), form_.Window().caption); }

void FulltextWindowWin32::ShowLook(FulltextControl control) {
  const ControlLook& look = form_.Look(control);
  HWND target = Control(control);
  switch (control) {
    case FulltextControl::txtTitle:
      ::SetWindowTextW(target, ToDisplayText(look.text).c_str());
      FitLabelToText(target);
      break;
    case FulltextControl::txtNotify:
      ShowFittedText(target, look.text, window_font_.Get(), notify_font_);
      break;
    case FulltextControl::BegriffBox:
      ShowLines(target, look);
      break;
    case FulltextControl::btnDisplay:
    case FulltextControl::btnPrint:
    case FulltextControl::btnClose:
      SetTextOf(target, look.text);
      ::InvalidateRect(target, nullptr, TRUE);
      break;
  }
}

std::optional<std::size_t> FulltextWindowWin32::SelectedLine() const { return SelectedRow(BegriffBox); }

void FulltextWindowWin32::ShowErrorBox(std::u16string_view caption, std::u16string_view text) {
  ShowOwnedErrorBox(Handle(), caption, text);
}

void FulltextWindowWin32::Close() { closed_ = true; }

void ShowFulltextWindow(HWND owner, TfrmSuchVolltext& form) {
  FulltextWindowWin32 window(owner, form);
  window.ShowModal();
}
