/*
 * Shows the status window's state in a layered Win32 window that draws its own border, and starts
 * and ends the verification with its reports posted to the message loop. The constructor creates
 * the window and its controls, attaches itself and runs FormCreate, which calls back to place,
 * fill and title the window. The verification's link to the main thread lives in
 * verification_calls, which each start replaces and EndVerificationWithMessageLoop closes and
 * frees.
 */
#include "verify/autorun_status_win32.h"

#include <commctrl.h>

#include <array>

#include "ui/widget_text_win32.h"

namespace {

// Borderless, no border icons, on top, semi-transparent; never in the task bar, never active.
constexpr DWORD kStyle = WS_POPUP | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE;

}  // namespace

StatusWindowWin32::StatusWindowWin32(TfrmStatusDialog& form) : form_(form) {
  const WindowLook& look = form_.Window();
  // Only the size matters here; FormCreate moves the window to its place through PlaceWindow.
  const RECT outer{0, 0, Scaled(TfrmStatusDialog::kOuterWidth), Scaled(TfrmStatusDialog::kOuterHeight)};
  Create({L"TfrmStatusDialog"}, kStyle, kExStyle, outer, nullptr);
  ::SetLayeredWindowAttributes(Handle(), 0, static_cast<BYTE>(TfrmStatusDialog::kAlphaBlendValue), LWA_ALPHA);
  // The border is part of the frame: the client area lies inside it (WM_NCCALCSIZE).
  ::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  SetBackground(look.colour);
  font_ = MakeFont(look.font);

  std::array<HWND, kStatusControlCount> controls{};
  for (const TfrmStatusDialog::ControlRow& row : TfrmStatusDialog::kControls) {
    const ControlLook& control = form_.Look(row.id);
    if (row.kind == ControlKind::Meter) {
      controls[IndexOf(row.id)] = MakeControl(Handle(), PROGRESS_CLASSW, 0, 0, control, -1, {});
      ::SendMessageW(controls[IndexOf(row.id)], PBM_SETRANGE32, 0, 100);
    } else if (row.kind == ControlKind::Label) {
      controls[IndexOf(row.id)] = MakeLabel(Handle(), control, font_.Get());
    }
  }
  Fortschritt = controls[IndexOf(StatusControl::Fortschritt)];
  Hinweis = controls[IndexOf(StatusControl::Hinweis)];

  // Attached after both handles are set, because FormCreate leads straight to ShowProgress, which
  // sends messages to them.
  form_.SetView(this);
  form_.FormCreate();
}

StatusWindowWin32::~StatusWindowWin32() {
  // The form lets go of the view first; the window is then destroyed while font_, which the label
  // uses, still exists.
  form_.SetView(nullptr);
  Destroy();
}

LRESULT StatusWindowWin32::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    // The rectangle comes in as the whole window and goes out as the client area. Unscaled, a
    // border of 2 turns 316 by 65 into 312 by 61.
    case WM_NCCALCSIZE: {
      auto* frame = reinterpret_cast<RECT*>(lparam);  // the first rectangle in both forms
      ::InflateRect(frame, -Scaled(TfrmStatusDialog::kBorderWidth), -Scaled(TfrmStatusDialog::kBorderWidth));
      return 0;
    }
    case WM_NCPAINT: {
      // The border in the window's colour.
      HDC dc = ::GetWindowDC(Handle());
      // GetWindowRect answers in screen coordinates, but the window DC has its origin at the
      // window's corner, so the rectangle is moved to 0, 0.
      RECT outer;
      ::GetWindowRect(Handle(), &outer);
      ::OffsetRect(&outer, -outer.left, -outer.top);
      const int border = Scaled(TfrmStatusDialog::kBorderWidth);
      // With the inner part cut out of the clip region, the fill reaches only the border and does
      // not paint over the controls.
      RECT inner = outer;
      ::InflateRect(&inner, -border, -border);
      ::ExcludeClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
      ::FillRect(dc, &outer, Background());
      ::ReleaseDC(Handle(), dc);
      return 0;
    }
    // TRUE lets the change of activation go on, while skipping the default handling keeps Windows
    // from drawing a standard frame over the border.
    case WM_NCACTIVATE:
      return TRUE;
    // A click leaves the active window as it is, but the mouse message is still delivered.
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    default:
      return ControlWindow::WindowProc(message, wparam, lparam);
  }
}

DesktopArea StatusWindowWin32::Desktop() const { return DesktopArea{ScreenArea(), WorkArea()}; }

void StatusWindowWin32::ShowWindowLook() { SetTextOf(Handle(), form_.Window().caption); }

// RDW_UPDATENOW paints before each call returns, without waiting for the message loop. The last
// call takes in the frame as well, which brings WM_NCPAINT.
void StatusWindowWin32::ShowProgress() {
  SetTextOf(Hinweis, form_.Look(StatusControl::Hinweis).text);
  ::RedrawWindow(Hinweis, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  ::SendMessageW(Fortschritt, PBM_SETPOS, static_cast<WPARAM>(form_.Look(StatusControl::Fortschritt).position), 0);
  ::RedrawWindow(Fortschritt, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// The form reckons with unscaled sizes, so its point is scaled here. HWND_TOPMOST puts the window
// above the other topmost windows again at each placing.
void StatusWindowWin32::PlaceWindow(int left, int top) {
  ::SetWindowPos(Handle(), HWND_TOPMOST, Scaled(left), Scaled(top), 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

void StatusWindowWin32::SetWindowShown(bool shown) { ::ShowWindow(Handle(), shown ? SW_SHOWNOACTIVATE : SW_HIDE); }

namespace {

// The main thread's side of the running verification.
std::unique_ptr<MainThreadCalls> verification_calls;

}  // namespace

void StartVerificationWithMessageLoop(std::shared_ptr<VerificationProgress> main_thread, VerificationOptions options) {
  // Closes the link of an earlier start before it is replaced, so that its reports are not mixed
  // with the new ones.
  if (verification_calls) verification_calls->Close();
  verification_calls = std::make_unique<MainThreadCalls>();
  StartVerificationThread(std::move(main_thread), verification_calls->MakePoster(), std::move(options));
}

void EndVerificationWithMessageLoop() {
  // The order matters: handing over ends first, then the thread is stopped, and only then is the
  // object behind its poster freed.
  if (verification_calls) verification_calls->Close();
  StopVerificationThread();
  verification_calls.reset();
}
