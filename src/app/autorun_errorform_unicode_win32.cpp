/*
 * Builds the dialog as a top-level window with controls from the form's table and runs it modally.
 * A button click arrives in Command, goes to the form and returns through CloseModal, which only
 * stores the result that ShowModal waits for. The close box and Escape store 0 the same way.
 */
#include "app/autorun_errorform_unicode_win32.h"

#include <array>

#include "ui/artwork_win32.h"
#include "ui/widget_text_win32.h"

namespace {

// An ordinary resizable window with title bar and system buttons, on top of the others.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOPMOST | WS_EX_CONTROLPARENT;
constexpr int kFirstControlId = 100;  // + the control's place in NoticeControl

// The button, at place 1, gets 101, clear of the standard ids IDOK (1) and IDCANCEL (2).
int IdOf(NoticeControl control) { return kFirstControlId + static_cast<int>(IndexOf(control)); }

}  // namespace

NoticeDialogWin32::NoticeDialogWin32(TfrmErrorDialogUnicode& form) : form_(form) {
  const WindowLook& look = form_.Window();
  const Rect desktop = WorkArea().value_or(ScreenArea());
  Create({L"TfrmErrorDialogUnicode", ProgramIcon()}, kStyle, kExStyle,
         CentredWindowRect(desktop, look.width, look.height, kStyle, kExStyle), nullptr);
  SetTextOf(Handle(), look.caption);
  SetBackground(look.colour);
  font_ = MakeFont(look.font);

  // Fixed size, no layout: a long text is cut off at the label's lower edge.
  for (const TfrmErrorDialogUnicode::ControlRow& row : TfrmErrorDialogUnicode::kControls) {
    const ControlLook& shown = form_.Look(row.id);
    HWND& control = controls_[IndexOf(row.id)];
    if (row.kind == ControlKind::Label) {
      control = MakeLabel(Handle(), shown, font_.Get());
    } else if (row.kind == ControlKind::Button) {
      control = MakeControl(Handle(), L"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, shown, IdOf(row.id), shown.text);
      SetControlFont(control, font_.Get());
    }
  }
  lblText = controls_[IndexOf(NoticeControl::lblText)];
  btnClose = controls_[IndexOf(NoticeControl::btnClose)];
  SetFocusControl(controls_[IndexOf(TfrmErrorDialogUnicode::kTabOrder.front())]);
  form_.SetView(this);
}

NoticeDialogWin32::~NoticeDialogWin32() {
  // Detached before the window goes, so the form cannot reach a view that is being torn down.
  form_.SetView(nullptr);
  Destroy();
}

int NoticeDialogWin32::ShowModal() {
  // A result left from an earlier show would count as the end of this one.
  result_.reset();
  ShowModalWindow(Handle(), [this] { return result_.has_value(); });
  return result_.value_or(0);
}

LRESULT NoticeDialogWin32::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    // Handled here and not passed on, so that closing does not destroy the window; the destructor
    // does that.
    CloseModal(0);
    return 0;
  }
  return ControlWindow::WindowProc(message, wparam, lparam);
}

void NoticeDialogWin32::Command(HWND control, int code) {
  // A window that is not in the array gives no id and is ignored.
  const std::optional<NoticeControl> id = ControlOfWindow<NoticeControl>(controls_, control);
  if (id && code == BN_CLICKED) form_.Click(*id);
}

void NoticeDialogWin32::CloseModal(int result) { result_ = result; }

void ShowNoticeDialog(std::u16string_view text, std::u16string_view caption, std::u16string_view button) {
  ShowNoticeWith(text, caption, button, [](TfrmErrorDialogUnicode& form) {
    NoticeDialogWin32 dialog(form);
    dialog.ShowModal();
  });
}
