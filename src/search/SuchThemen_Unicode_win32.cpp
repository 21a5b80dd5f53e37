#include "search/SuchThemen_Unicode_win32.h"

#include "search/result_window_win32.h"
#include "ui/artwork_win32.h"
#include "ui/widget_text_win32.h"

namespace {

// A sizeable border with a close box only.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

constexpr int kFirstControlId = 100;  // + the control's place in TopicControl

int IdOf(TopicControl control) { return kFirstControlId + static_cast<int>(control); }

bool IsButton(TopicControl control) {
  return control == TopicControl::btnClose || control == TopicControl::btnDisplay || control == TopicControl::btnPrint;
}

}  // namespace

TopicWindowWin32::TopicWindowWin32(HWND owner, TfrmSuchThemen& form) : form_(form) {
  using C = TopicControl;
  const WindowLook& look = form_.Window();
  // Centred on the desktop.
  const Rect desktop = WorkArea().value_or(ScreenArea());
  Create({L"TfrmSuchThemen"}, kStyle, kExStyle, CentredWindowRect(desktop, look.width, look.height, kStyle, kExStyle),
         owner);
  SetBackground(look.colour);
  window_font_ = MakeFont(look.font);
  title_font_ = MakeFont(form_.Look(C::txtTitle).font);
  list_font_ = MakeFont(form_.Look(C::BegriffBox).font);

  const auto at = [this](C control) -> HWND& { return controls_[static_cast<std::size_t>(control)]; };
  at(C::txtTitle) = MakeLabel(Handle(), form_.Look(C::txtTitle), title_font_.Get());
  at(C::txtNotify) = MakeLabel(Handle(), form_.Look(C::txtNotify), window_font_.Get());
  at(C::txtDef1) = MakeLabel(Handle(), form_.Look(C::txtDef1), window_font_.Get());
  at(C::Subtitle) = MakeControl(Handle(), L"EDIT", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
                                WS_EX_CLIENTEDGE, form_.Look(C::Subtitle), IdOf(C::Subtitle), {});
  SetControlFont(at(C::Subtitle), window_font_.Get());
  at(C::txtDef2) = MakeLabel(Handle(), form_.Look(C::txtDef2), window_font_.Get());
  at(C::BegriffBox) = MakeList(Handle(), form_.Look(C::BegriffBox), IdOf(C::BegriffBox), list_font_.Get());
  at(C::X) = MakeList(Handle(), form_.Look(C::X), IdOf(C::X), window_font_.Get());
  for (C control : {C::btnClose, C::btnDisplay, C::btnPrint})
    at(control) = MakeGlyphButton(Handle(), form_.Look(control), IdOf(control), window_font_.Get());

  for (std::size_t i = 0; i < kTopicControlCount; ++i) ShowLook(static_cast<C>(i));
  ShowWindowLook();
  form_.SetView(this);
  form_.FormCreate();
}

TopicWindowWin32::~TopicWindowWin32() {
  form_.SetView(nullptr);
  Destroy();
}

void TopicWindowWin32::ShowModal() {
  closed_ = false;
  ShowModalWindow(Handle(), [this] { return closed_; });
}

LRESULT TopicWindowWin32::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {  // the close box: the same as cmdClose
    Close();
    return 0;
  }
  return ControlWindow::WindowProc(message, wparam, lparam);
}

void TopicWindowWin32::Command(HWND control, int code) {
  using C = TopicControl;
  if (control == Control(C::BegriffBox)) {
    // Selecting a hit with the mouse or the keyboard.
    if (code == LBN_SELCHANGE) form_.cmdSyncExecute();
    return;
  }
  if (control == Control(C::X)) {
    if (code == LBN_DBLCLK) form_.cmdOpenExecute();
    return;
  }
  if (code != BN_CLICKED) return;
  if (control == Control(C::btnClose)) form_.cmdCloseExecute();
  else if (control == Control(C::btnDisplay)) form_.cmdOpenExecute();
  else if (control == Control(C::btnPrint)) form_.cmdPrintExecute();
}

ControlWindow::ButtonGlyph TopicWindowWin32::GlyphOf(HWND button) const {
  for (std::size_t i = 0; i < kTopicControlCount; ++i) {
    const auto control = static_cast<TopicControl>(i);
    if (IsButton(control) && Control(control) == button)
      return {&ImageList(), form_.Look(control).glyph, form_.Look(control).glyph_margin};
  }
  return {};
}

HBRUSH TopicWindowWin32::StaticColours(HWND control, HDC dc) {
  if (control == Control(TopicControl::Subtitle)) {
    // The read-only description keeps the colour of an edit field.
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    return ::GetSysColorBrush(COLOR_WINDOW);
  }
  return ControlWindow::StaticColours(control, dc);
}

void TopicWindowWin32::ShowWindowLook() { SetTextOf(Handle(), form_.Window().caption); }

void TopicWindowWin32::ShowLook(TopicControl control) {
  using C = TopicControl;
  const ControlLook& look = form_.Look(control);
  HWND target = Control(control);
  switch (control) {
    case C::txtTitle:
    case C::txtDef1:
    case C::txtDef2:
      ::SetWindowTextW(target, ToDisplayText(look.text).c_str());
      FitLabelToText(target);
      break;
    case C::txtNotify:
      ShowFittedText(target, look.text, window_font_.Get(), notify_font_);
      break;
    case C::Subtitle:
      ::SetWindowTextW(target, ToDisplayText(look.text).c_str());
      break;
    case C::BegriffBox:
    case C::X:
      ShowLines(target, look);
      break;
    case C::btnClose:
    case C::btnDisplay:
    case C::btnPrint:
      SetTextOf(target, look.text);
      ::InvalidateRect(target, nullptr, TRUE);
      break;
  }
}

std::optional<std::size_t> TopicWindowWin32::SelectedLine(TopicControl list) const {
  return SelectedRow(Control(list == TopicControl::X ? TopicControl::X : TopicControl::BegriffBox));
}

void TopicWindowWin32::ShowErrorBox(std::u16string_view caption, std::u16string_view text) {
  ShowOwnedErrorBox(Handle(), caption, text);
}

void TopicWindowWin32::Close() { closed_ = true; }

void ShowTopicWindow(HWND owner, TfrmSuchThemen& form) {
  TopicWindowWin32 window(owner, form);
  window.ShowModal();
}
