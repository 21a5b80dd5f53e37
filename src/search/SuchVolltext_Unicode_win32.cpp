/*
 * Shows the form as a modal Win32 window whose child controls come from the form's table.
 * Notifications are traced from the window handle back to the table row, whose action the form
 * then executes. The form answers through the view calls, which redraw a control, read the
 * selected row or end the modal loop. Closing only sets a flag; the window itself lives until the
 * destructor.
 */
#include "search/SuchVolltext_Unicode_win32.h"

#include "search/result_window_win32.h"
#include "ui/artwork_win32.h"
#include "ui/widget_text_win32.h"

namespace {

// A fixed dialog border and a close box only.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// WS_EX_CONTROLPARENT lets dialog keyboard navigation, such as Tab, reach the child controls.
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

constexpr int kFirstControlId = 100;  // + the control's place in FulltextControl

// BegriffBox, at place 2, gets id 102.
int IdOf(FulltextControl control) { return kFirstControlId + static_cast<int>(IndexOf(control)); }

}  // namespace

FulltextWindowWin32::FulltextWindowWin32(HWND owner, TfrmSuchVolltext& form) : form_(form) {
  using C = FulltextControl;
  const WindowLook& look = form_.Window();
  // Centred on the screen.
  Create({L"TfrmSuchVolltext"}, kStyle, kExStyle, CentredWindowRect(ScreenArea(), look.width, look.height, kStyle, kExStyle),
         owner);
  SetBackground(look.colour);
  // Made before the loop, since FontOf falls back to it for controls without a face of their own,
  // such as txtNotify and the buttons.
  window_font_ = MakeFont(look.font);
  for (const TfrmSuchVolltext::ControlRow& row : TfrmSuchVolltext::kControls) {
    const ControlLook& control = form_.Look(row.id);
    if (!control.font.family.empty()) fonts_[IndexOf(row.id)] = MakeFont(control.font);
    controls_[IndexOf(row.id)] = MakeResultControl(Handle(), row.kind, control, IdOf(row.id), FontOf(row.id));
  }
  SetTabOrder(controls_, TfrmSuchVolltext::kTabOrder);
  txtTitle = Control(C::txtTitle);
  txtNotify = Control(C::txtNotify);
  BegriffBox = Control(C::BegriffBox);
  btnDisplay = Control(C::btnDisplay);
  btnPrint = Control(C::btnPrint);
  btnClose = Control(C::btnClose);

  // Draws what the form already holds, the query and the hits, since they were stored while no
  // view was attached.
  for (std::size_t i = 0; i < kFulltextControlCount; ++i) ShowLook(static_cast<C>(i));
  ShowWindowLook();
  form_.SetView(this);
  form_.FormCreate();
}

FulltextWindowWin32::~FulltextWindowWin32() {
  // Detached first, so that the form no longer reaches a window being torn down. Destroy runs here
  // in the body, while the overrides and the font members still exist for messages that arrive
  // during destruction.
  form_.SetView(nullptr);
  Destroy();
}

void FulltextWindowWin32::ShowModal() {
  // Reset so that a second ShowModal does not end at once on the flag left by the first.
  closed_ = false;
  ShowModalWindow(Handle(), [this] { return closed_; });
}

std::optional<FulltextControl> FulltextWindowWin32::ControlOf(HWND control) const {
  return ControlOfWindow<FulltextControl>(controls_, control);
}

HFONT FulltextWindowWin32::FontOf(FulltextControl control) const {
  return FontOrWindowFont(fonts_[IndexOf(control)], window_font_);
}

LRESULT FulltextWindowWin32::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {  // the close box: the same as cmdClose
    // Handled without the default procedure, which would destroy the window while the modal loop
    // and the control handles still need it.
    Close();
    return 0;
  }
  return ControlWindow::WindowProc(message, wparam, lparam);
}

void FulltextWindowWin32::Command(HWND control, int code) {
  const std::optional<FulltextControl> id = ControlOf(control);
  if (!id) return;
  const TfrmSuchVolltext::ControlRow& row = TfrmSuchVolltext::kControls[IndexOf(*id)];
  // Labels have no action and are passed over. A list and a button send different notification
  // codes, so the row's kind helps decide whether this one counts; BegriffBox and btnDisplay both
  // lead to cmdOpenRevelation.
  if (row.action && RunsAction(row.kind, row.on_select, code)) form_.Execute(*row.action);
}

ControlWindow::ButtonGlyph FulltextWindowWin32::GlyphOf(HWND button) const {
  const std::optional<FulltextControl> id = ControlOf(button);
  // An unknown handle or a control that is not a button gets an empty glyph.
  if (!id || TfrmSuchVolltext::kControls[IndexOf(*id)].kind != ControlKind::Button) return {};
  return {&ImageList(), form_.Look(*id).glyph, form_.Look(*id).glyph_margin};
}

void FulltextWindowWin32::ShowWindowLook() { SetTextOf(Handle(), form_.Window().caption); }

void FulltextWindowWin32::ShowLook(FulltextControl control) {
  // The fitted font is kept in a member slot because a control uses its font handle without owning
  // it, so the font has to outlast this call.
  ShowResultControl(Control(control), TfrmSuchVolltext::kControls[IndexOf(control)].kind, form_.Look(control),
                    FontOf(control), fitted_fonts_[IndexOf(control)]);
}

std::optional<std::size_t> FulltextWindowWin32::SelectedLine() const { return SelectedRow(BegriffBox); }

void FulltextWindowWin32::ShowErrorBox(std::u16string_view caption, std::u16string_view text) {
  ShowOwnedErrorBox(Handle(), caption, text);
}

// ShowModal's condition reads this flag, so a command can close the window and still return
// through its own handlers.
void FulltextWindowWin32::Close() { closed_ = true; }

void ShowFulltextWindow(HWND owner, TfrmSuchVolltext& form) {
  // A local object, so the window is destroyed on return and also when an exception leaves
  // ShowModal.
  FulltextWindowWin32 window(owner, form);
  window.ShowModal();
}
