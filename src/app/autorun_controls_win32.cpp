/*
 * Turns the messages of a standard EDIT control into calls of the field's handlers, and draws a
 * link label that has no window of its own. The subclass carries the object's address as its
 * reference data, so Subclass can hand each message to Receive. Focus and click handlers run after
 * the control's own processing, the character handler before it.
 */
#include "app/autorun_controls_win32.h"

#include <commctrl.h>
#include <windowsx.h>

#include "ui/widget_text_win32.h"

namespace {

constexpr UINT_PTR kSubclassId = 1;

// A handler's error stays inside the control's procedure.
template <typename Call>
void Report(const Call& call) {
  try {
    call();
  } catch (const std::exception& error) {
    ShowHandlerError(error);
  }
}

bool Inside(HWND window, LPARAM point) {
  RECT client;
  ::GetClientRect(window, &client);
  // The coordinates are signed: a drag released 3 pixels left of the field gives x = -3, which an
  // unsigned read of the low word would turn into 65533.
  const POINT at{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  return ::PtInRect(&client, at) != FALSE;
}

}  // namespace

TUnicodeEdit::TUnicodeEdit(HWND parent, const ControlLook& look, int id, HFONT font) {
  edit_ = MakeControl(parent, L"EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, look, id, look.text);
  SetControlFont(edit_, font);
  ::SetWindowSubclass(edit_, &TUnicodeEdit::Subclass, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

TUnicodeEdit::~TUnicodeEdit() {
  // The parent may already have destroyed the control. If it still exists, the subclass must go,
  // since it holds the address of this object.
  if (edit_ && ::IsWindow(edit_)) ::RemoveWindowSubclass(edit_, &TUnicodeEdit::Subclass, kSubclassId);
}

LRESULT CALLBACK TUnicodeEdit::Subclass(HWND, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR self) {
  return reinterpret_cast<TUnicodeEdit*>(self)->Receive(message, wparam, lparam);
}

LRESULT TUnicodeEdit::Receive(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETDLGCODE: {
      LRESULT code = ::DefSubclassProc(edit_, message, wparam, lparam);
      const auto* key = reinterpret_cast<const MSG*>(lparam);
      // The pointer is null when no particular key is being asked about. VK_RETURN and the typed
      // carriage return are both 13, so one comparison serves both messages.
      if (key && (key->message == WM_KEYDOWN || key->message == WM_CHAR) && key->wParam == VK_RETURN)
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETFOCUS: {
      const LRESULT result = ::DefSubclassProc(edit_, message, wparam, lparam);
      if (Entered) Report(Entered);
      return result;
    }
    case WM_KILLFOCUS: {
      const LRESULT result = ::DefSubclassProc(edit_, message, wparam, lparam);
      if (Exited) Report(Exited);
      return result;
    }
    case WM_LBUTTONUP: {
      const LRESULT result = ::DefSubclassProc(edit_, message, wparam, lparam);
      // A press that is released outside the field is not reported.
      if (Clicked && Inside(edit_, lparam)) Report(Clicked);
      return result;
    }
    case WM_CHAR:
      if (KeyPressed) Report([&] { KeyPressed(static_cast<char16_t>(wparam)); });
      // The field may be gone when the key's command has ended the program's windows.
      if (!::IsWindow(edit_)) return 0;
      break;
    default:
      break;
  }
  return ::DefSubclassProc(edit_, message, wparam, lparam);
}

TUrlLabel::TUrlLabel(const FontSpec& window_face) {
  FontSpec underlined = window_face;
  underlined.underline = true;
  font_ = MakeFont(underlined);
}

void TUrlLabel::Paint(HDC dc, const ControlLook& look) const {
  if (look.visible) DrawLabel(dc, look, font_.Get(), TextColour());
}

bool TUrlLabel::SetHot(bool hot) {
  if (hot_ == hot) return false;
  hot_ = hot;
  return true;
}
