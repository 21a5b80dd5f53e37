/*
 * Makes the controls of a result window from plain Win32 classes and refills them when their looks
 * change. The id given to a memo, list or button at creation identifies it in WM_COMMAND, and
 * RunsAction decides whether the notification code counts as the row's command. Lists are filled
 * and refilled through the same ShowLines, so their rows keep the order of look.lines and
 * SelectedRow is an index into them.
 */
#include "search/result_window_win32.h"

#include "ui/widget_text_win32.h"
#include "ui/window_layout_win32.h"

HWND MakeResultControl(HWND window, ControlKind kind, const ControlLook& look, int id, HFONT font) {
  switch (kind) {
    case ControlKind::Label:
      return MakeLabel(window, look, font);
    case ControlKind::Memo: {
      HWND memo = MakeControl(window, L"EDIT", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
                              WS_EX_CLIENTEDGE, look, id, {});
      SetControlFont(memo, font);
      return memo;
    }
    case ControlKind::List:
      return MakeList(window, look, id, font);
    case ControlKind::Button:
      return MakeGlyphButton(window, look, id, font);
    default:
      return nullptr;
  }
}

void ShowResultControl(HWND control, ControlKind kind, const ControlLook& look, HFONT font, GdiFont& fitted) {
  switch (kind) {
    case ControlKind::Label:
      if (look.bounds.Empty()) {
        ::SetWindowTextW(control, ToDisplayText(look.text).c_str());
        FitLabelToText(control);
      } else {
        ShowFittedText(control, look.text, font, fitted);
      }
      break;
    case ControlKind::Memo:
      ::SetWindowTextW(control, ToDisplayText(look.text).c_str());
      break;
    case ControlKind::List:
      ShowLines(control, look);
      break;
    case ControlKind::Button:
      SetTextOf(control, look.text);
      ::InvalidateRect(control, nullptr, TRUE);
      break;
    default:
      break;
  }
}

bool RunsAction(ControlKind kind, bool on_select, int code) {
  if (kind == ControlKind::Button) return code == BN_CLICKED;
  // A code means something only together with the control's class: 1 is LBN_SELCHANGE from a list
  // but a different notification from a button, so kind is tested first.
  if (kind == ControlKind::List) return code == (on_select ? LBN_SELCHANGE : LBN_DBLCLK);
  return false;
}

HWND MakeList(HWND window, const ControlLook& look, int id, HFONT font) {
  // LBS_NOTIFY makes the list send the codes that RunsAction waits for, and without LBS_SORT the
  // lines stay in the order added.
  HWND list = MakeControl(window, L"LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
                          WS_EX_CLIENTEDGE, look, id, {});
  SetControlFont(list, font);
  // Set after the font, because a list box works out its line height anew when it receives one.
  if (look.line_height > 0) ::SendMessageW(list, LB_SETITEMHEIGHT, 0, Scaled(look.line_height));
  ShowLines(list, look);
  return list;
}

void ShowLines(HWND list, const ControlLook& look) {
  ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  // The temporary string lives until SendMessageW returns, by when the list box has its own copy.
  for (const std::u16string& line : look.lines)
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToWinString(line).c_str()));
  ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(list, nullptr, TRUE);
}

std::optional<std::size_t> SelectedRow(HWND list) {
  const LRESULT row = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (row == LB_ERR || row < 0) return std::nullopt;
  return static_cast<std::size_t>(row);
}

void ShowOwnedErrorBox(HWND window, std::u16string_view caption, std::u16string_view text) {
  ::MessageBoxW(window, ToDisplayText(text).c_str(), ToWinString(caption).c_str(), MB_ICONERROR | MB_OK);
}
