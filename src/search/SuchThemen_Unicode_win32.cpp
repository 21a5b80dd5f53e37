/*
 * Shows the topic result window with plain Win32 controls made from the form's table. A control's
 * notification is looked up in that table and run as a form command, which calls back into this
 * view for the selected line and for showing changed looks. Closing only sets a flag that ends the
 * modal loop; the window itself goes with the object.
 */
#include "search/SuchThemen_Unicode_win32.h"

#include "search/result_window_win32.h"
#include "ui/artwork_win32.h"
#include "ui/widget_text_win32.h"

namespace {

// A sizeable border with a close box only.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

constexpr int kFirstControlId = 100;  // + the control's place in TopicControl

// Gives txtTitle 100 and X, at place 6, 106, clear of the system's small ids such as IDOK (1) and
// IDCANCEL (2).
int IdOf(TopicControl control) { return kFirstControlId + static_cast<int>(IndexOf(control)); }

}  // namespace

TopicWindowWin32::TopicWindowWin32(HWND owner, TfrmSuchThemen& form) : form_(form) {
  const WindowLook& look = form_.Window();
  // Centred on the desktop.
  const Rect desktop = WorkArea().value_or(ScreenArea());
  Create({L"TfrmSuchThemen"}, kStyle, kExStyle, CentredWindowRect(desktop, look.width, look.height, kStyle, kExStyle),
         owner);
  SetBackground(look.colour);
  // Made before the controls, since FontOf falls back on it for a control whose look names no font
  // of its own.
  window_font_ = MakeFont(look.font);
  for (const TfrmSuchThemen::ControlRow& row : TfrmSuchThemen::kControls) {
    const ControlLook& control = form_.Look(row.id);
    if (!control.font.family.empty()) fonts_[IndexOf(row.id)] = MakeFont(control.font);
    controls_[IndexOf(row.id)] = MakeResultControl(Handle(), row.kind, control, IdOf(row.id), FontOf(row.id));
  }
  SetTabOrder(controls_, TfrmSuchThemen::kTabOrder);

  // Brings in the hits and the query, which the form stored before it had a view; the texts set by
  // FormCreate follow through the attached view.
  for (std::size_t i = 0; i < kTopicControlCount; ++i) ShowLook(static_cast<TopicControl>(i));
  ShowWindowLook();
  form_.SetView(this);
  form_.FormCreate();
}

TopicWindowWin32::~TopicWindowWin32() {
  // Detached first, so that no command of the form reaches a window being destroyed. Destroy runs
  // in the body, while the members and this class's overrides still exist for the messages sent
  // meanwhile.
  form_.SetView(nullptr);
  Destroy();
}

void TopicWindowWin32::ShowModal() {
  // Reset before the loop starts, because the loop runs until Close sets the flag.
  closed_ = false;
  ShowModalWindow(Handle(), [this] { return closed_; });
}

std::optional<TopicControl> TopicWindowWin32::ControlOf(HWND control) const {
  return ControlOfWindow<TopicControl>(controls_, control);
}

HFONT TopicWindowWin32::FontOf(TopicControl control) const {
  return FontOrWindowFont(fonts_[IndexOf(control)], window_font_);
}

LRESULT TopicWindowWin32::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  // Not passed on, because the default handling of WM_CLOSE destroys the window, which has to last
  // until the destructor.
  if (message == WM_CLOSE) {  // the close box: the same as cmdClose
    Close();
    return 0;
  }
  return ControlWindow::WindowProc(message, wparam, lparam);
}

void TopicWindowWin32::Command(HWND control, int code) {
  const std::optional<TopicControl> id = ControlOf(control);
  if (!id) return;
  const TfrmSuchThemen::ControlRow& row = TfrmSuchThemen::kControls[IndexOf(*id)];
  // Labels have no action and end here. For BegriffBox, on_select is set, so a selection runs
  // cmdSync, which reads the row back through SelectedLine.
  if (row.action && RunsAction(row.kind, row.on_select, code)) form_.Execute(*row.action);
}

ControlWindow::ButtonGlyph TopicWindowWin32::GlyphOf(HWND button) const {
  const std::optional<TopicControl> id = ControlOf(button);
  if (!id || TfrmSuchThemen::kControls[IndexOf(*id)].kind != ControlKind::Button) return {};
  return {&ImageList(), form_.Look(*id).glyph, form_.Look(*id).glyph_margin};
}

HBRUSH TopicWindowWin32::StaticColours(HWND control, HDC dc) {
  const std::optional<TopicControl> id = ControlOf(control);
  // A read-only edit control asks for its colours with the message for static controls, so the
  // memo arrives here along with the labels.
  if (id && TfrmSuchThemen::kControls[IndexOf(*id)].kind == ControlKind::Memo) {
    // The read-only description keeps the colour of an edit field.
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    // A system brush, which must not be deleted.
    return ::GetSysColorBrush(COLOR_WINDOW);
  }
  return ControlWindow::StaticColours(control, dc);
}

void TopicWindowWin32::ShowWindowLook() { SetTextOf(Handle(), form_.Window().caption); }

void TopicWindowWin32::ShowLook(TopicControl control) {
  ShowResultControl(Control(control), TfrmSuchThemen::kControls[IndexOf(control)].kind, form_.Look(control),
                    FontOf(control), fitted_fonts_[IndexOf(control)]);
}

std::optional<std::size_t> TopicWindowWin32::SelectedLine(TopicControl list) const {
  return SelectedRow(Control(list == TopicControl::X ? TopicControl::X : TopicControl::BegriffBox));
}

void TopicWindowWin32::ShowErrorBox(std::u16string_view caption, std::u16string_view text) {
  ShowOwnedErrorBox(Handle(), caption, text);
}

void TopicWindowWin32::Close() { closed_ = true; }

void ShowTopicWindow(HWND owner, TfrmSuchThemen& form) {
  // The destructor detaches the form and destroys the window on every way out, also when an
  // exception leaves the modal loop.
  TopicWindowWin32 window(owner, form);
  window.ShowModal();
}
