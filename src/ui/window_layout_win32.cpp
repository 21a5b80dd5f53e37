// The Win32 views' shared parts.
#include "ui/window_layout_win32.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "ui/artwork_win32.h"
#include "ui/widget_text_win32.h"

namespace {

HINSTANCE Module() { return ::GetModuleHandleW(nullptr); }

// A class name too long for the buffer is cut to 15 characters and so cannot be mistaken for the
// shorter "ListBox".
bool IsListBox(HWND control) {
  wchar_t name[16] = {};
  return ::GetClassNameW(control, name, 16) > 0 && ::lstrcmpiW(name, L"ListBox") == 0;
}

}  // namespace

// ---- Scale

int ScreenDpi() {
  // The system's DPI does not change while a DPI-aware process runs.
  static const int dpi = [] {
    HDC screen = ::GetDC(nullptr);
    const int value = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    // The fallback keeps the value positive, because Unscaled divides by it.
    return value > 0 ? value : 96;
  }();
  return dpi;
}

// MulDiv rounds to the nearest pixel. At 144 DPI, 17 design pixels are 25.5 and become 26, and
// Unscaled(26) gives 17 again.
int Scaled(int design_pixels) { return ::MulDiv(design_pixels, ScreenDpi(), 96); }
int Unscaled(int screen_pixels) { return ::MulDiv(screen_pixels, 96, ScreenDpi()); }

RECT ToScreenRect(const Rect& bounds) {
  // The width and height are scaled by themselves, not as edges, so controls of equal design size
  // are equally large wherever they stand. At 120 DPI left 2 and width 2 both become 3, putting
  // the right edge at 6; scaling the edge 4 would give 5.
  const int left = Scaled(bounds.left), top = Scaled(bounds.top);
  return RECT{left, top, left + Scaled(bounds.width), top + Scaled(bounds.height)};
}

Rect ToDesignRect(const RECT& rect) {
  return Rect{Unscaled(rect.left), Unscaled(rect.top), Unscaled(rect.right - rect.left),
              Unscaled(rect.bottom - rect.top)};
}

Rect ScreenArea() {
  return ToDesignRect(RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)});
}

// The primary monitor's area without the taskbar, in design pixels; nothing when the system does
// not report it.
std::optional<Rect> WorkArea() {
  RECT area{};
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return std::nullopt;
  return ToDesignRect(area);
}

// Takes the area and client size in design pixels and returns the outer window in screen pixels.
// The frame is added before centring.
RECT CentredWindowRect(const Rect& area, int client_width, int client_height, DWORD style, DWORD ex_style) {
  RECT outer{0, 0, Scaled(client_width), Scaled(client_height)};
  ::AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  // Adjusting moves left and top below zero, so only the differences are used. An outer width of
  // 400 in an area 1280 wide starts 440 from its left; a window larger than the area overhangs
  // both sides alike.
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  const RECT on_screen = ToScreenRect(area);
  const int left = on_screen.left + (on_screen.right - on_screen.left - width) / 2;
  const int top = on_screen.top + (on_screen.bottom - on_screen.top - height) / 2;
  return RECT{left, top, left + width, top + height};
}

// ---- GDI objects

GdiFont MakeFont(const FontSpec& face) {
  LOGFONTW font{};
  // A negative height asks for the character height without internal leading, which is how point
  // sizes are meant. At 96 DPI 8 points are 10.67 pixels, so the value is -11.
  font.lfHeight = -(face.unit == FontSpec::Unit::Points ? ::MulDiv(face.size, ScreenDpi(), 72) : Scaled(face.size));
  font.lfWeight = face.bold ? FW_BOLD : FW_NORMAL;
  font.lfUnderline = face.underline ? TRUE : FALSE;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  // A longer family name is cut to leave room for the terminator, which the zeroed structure
  // already holds.
  const std::size_t length = std::min<std::size_t>(face.family.size(), LF_FACESIZE - 1);
  for (std::size_t i = 0; i < length; ++i) font.lfFaceName[i] = static_cast<wchar_t>(face.family[i]);
  return GdiFont(::CreateFontIndirectW(&font));
}

bool TextFits(HDC dc, HFONT font, std::wstring_view text, SIZE box, bool word_wrap) {
  if (text.empty()) return true;
  const HGDIOBJ old = ::SelectObject(dc, font);
  RECT needed{0, 0, box.cx, 0};
  ::DrawTextW(dc, text.data(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_NOPREFIX | (word_wrap ? DT_WORDBREAK | DT_EXPANDTABS : DT_SINGLELINE));
  ::SelectObject(dc, old);
  // Measuring can widen the rectangle past the box when a single word is too wide, so the width is
  // checked in both modes. The height counts only for wrapped text.
  return needed.right - needed.left <= box.cx && (!word_wrap || needed.bottom - needed.top <= box.cy);
}

// An empty result means that the designed font should be used: the text fits in it, its
// description could not be read, or there is no smaller size to try. Callers therefore choose
// between fitted.Get() and the designed font.
GdiFont FittedFont(HDC dc, HFONT designed, std::wstring_view text, SIZE box, bool word_wrap) {
  if (TextFits(dc, designed, text, box, word_wrap)) return {};
  LOGFONTW face{};
  if (::GetObjectW(designed, sizeof face, &face) == 0) return {};
  int start = std::abs(face.lfHeight);
  // A height of 0 stands for the system's default size, so the real one is measured. Leaving out
  // the internal leading gives the same measure that a negative lfHeight expresses.
  if (start == 0) {
    TEXTMETRICW metrics{};
    const HGDIOBJ old = ::SelectObject(dc, designed);
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    start = metrics.tmHeight - metrics.tmInternalLeading;
  }
  const std::wstring family = face.lfFaceName;
  std::vector<std::wstring> families{family};
  // A bitmap face may have no smaller size to offer, while Tahoma scales. The designed family is
  // tried through all sizes first, so Tahoma comes in only when none of them fits.
  if (::_wcsicmp(family.c_str(), L"Tahoma") != 0) families.emplace_back(L"Tahoma");
  GdiFont font;
  for (const std::wstring& name : families) {
    ::wcsncpy(face.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    face.lfFaceName[LF_FACESIZE - 1] = L'\0';
    // Starts one below the designed size, which has already failed: a font of height -11 goes on
    // with 10. The lower limit is given in design pixels and is scaled to the screen.
    for (int pixels = start - 1; pixels >= Scaled(kSmallestFittedPixels); --pixels) {
      face.lfHeight = -pixels;
      font = GdiFont(::CreateFontIndirectW(&face));
      if (font.Get() && TextFits(dc, font.Get(), text, box, word_wrap)) return font;
    }
  }
  return font;  // the smallest: the text is cut after all
}

void ShowFittedText(HWND label, std::u16string_view text, HFONT designed, GdiFont& fitted) {
  const std::wstring shown = ToDisplayText(text);
  RECT client{};
  ::GetClientRect(label, &client);
  const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(label, GWL_STYLE));
  const DWORD kind = style & SS_TYPEMASK;
  // Of the text styles only these three wrap, and SS_CENTERIMAGE keeps even them on one line.
  // Measuring must follow what the control will draw.
  const bool word_wrap = (style & SS_CENTERIMAGE) == 0 && (kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
  HDC dc = ::GetDC(label);
  GdiFont font = FittedFont(dc, designed, shown, SIZE{client.right, client.bottom}, word_wrap);
  ::ReleaseDC(label, dc);
  ::SetWindowTextW(label, shown.c_str());
  // The label only borrows the font, so the caller has to keep fitted for as long as the label
  // shows it. The new font is set before the old one is replaced.
  SetControlFont(label, font.Get() ? font.Get() : designed);
  fitted = std::move(font);  // the label has let go of the font it showed before
}

// Without a colour this is the system's button face at the time of the call; a brush made from it
// keeps that colour.
COLORREF ColourOf(const std::optional<Rgb>& colour) {
  return colour ? RGB(colour->red, colour->green, colour->blue) : ::GetSysColor(COLOR_BTNFACE);
}

GdiBrush MakeBrush(const std::optional<Rgb>& colour) { return GdiBrush(::CreateSolidBrush(ColourOf(colour))); }

// ---- Our windows

void RegisterWindowClassOnce(const wchar_t* name, WNDPROC procedure, HICON icon, HCURSOR cursor) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  // The first registration of a name stands: a later call with another procedure, icon or cursor
  // changes nothing.
  if (::GetClassInfoExW(Module(), name, &existing)) return;
  // No background brush is set, so windows of these classes have to paint their own background.
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = Module();
  window_class.hIcon = icon;
  window_class.hIconSm = icon;
  window_class.hCursor = cursor ? cursor : ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = name;
  ::RegisterClassExW(&window_class);
}

void ShowHandlerError(const std::exception& error) {
  ShowErrorMessageBox(kApplicationTitle, ErrorMessageText(error.what()));
}

// The derived part is already gone here. Destroy detaches the object first, so no message of the
// closing window reaches it.
Win32Window::~Win32Window() { Destroy(); }

void Win32Window::Create(const ClassLook& window_class, DWORD style, DWORD ex_style, const RECT& outer, HWND parent) {
  // The object travels as the creation parameter, and Procedure stores the handle while the window
  // is still being created. Handle() is thus already valid for the messages that follow
  // WM_NCCREATE.
  RegisterWindowClassOnce(window_class.name, &Win32Window::Procedure, window_class.icon, window_class.cursor);
  ::CreateWindowExW(ex_style, window_class.name, L"", style, outer.left, outer.top, outer.right - outer.left,
                    outer.bottom - outer.top, parent, nullptr, Module(), this);
}

void Win32Window::Destroy() {
  // The handle and the back pointer are cleared before the window goes. The messages of its
  // destruction then get default handling instead of WindowProc, and a repeated Destroy finds
  // nothing to do.
  HWND window = std::exchange(window_, nullptr);
  if (!window) return;
  ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  ::DestroyWindow(window);
}

LRESULT Win32Window::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  return ::DefWindowProcW(window_, message, wparam, lparam);
}

LRESULT CALLBACK Win32Window::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Win32Window* self = nullptr;
  if (message == WM_NCCREATE) {
    self = static_cast<Win32Window*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  } else {
    // Messages that arrive before WM_NCCREATE or after detaching find 0 here and get default
    // handling.
    self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  if (!self) return ::DefWindowProcW(window, message, wparam, lparam);
  // The last message of a window, which also comes when the system destroys it along with its
  // parent. Forgetting the handle keeps a later Destroy from using it.
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  // An exception must not unwind through the system's own frames that called this procedure. It is
  // shown to the user, and the message counts as answered with 0.
  try {
    return self->WindowProc(message, wparam, lparam);
  } catch (const std::exception& error) {
    ShowHandlerError(error);
    return 0;
  }
}

HWND MakeControl(HWND parent, const wchar_t* window_class, DWORD style, DWORD ex_style, const ControlLook& look,
                 int id, std::u16string_view text) {
  style |= WS_CHILD;
  if (look.visible) style |= WS_VISIBLE;
  if (!look.enabled) style |= WS_DISABLED;
  const RECT place = ToScreenRect(look.bounds);
  // For a child window the menu parameter carries the control's id, which comes back in the low
  // word of WM_COMMAND.
  return ::CreateWindowExW(ex_style, window_class, ToWinString(text).c_str(), style, place.left, place.top,
                           place.right - place.left, place.bottom - place.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Module(), nullptr);
}

void ShowControlState(HWND control, const ControlLook& look) {
  const RECT place = ToScreenRect(look.bounds);
  // A size of 0 x 0 marks a label sized to its text, so its present size is kept and just its
  // place changes.
  const bool sized = look.bounds.width != 0 || look.bounds.height != 0;
  ::SetWindowPos(control, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (sized ? 0 : SWP_NOSIZE));
  if ((::IsWindowEnabled(control) != FALSE) != look.enabled) ::EnableWindow(control, look.enabled ? TRUE : FALSE);
  // The control's own style bit is read because IsWindowVisible is also false while a parent is
  // hidden. SW_SHOWNA shows the control without activating it.
  const bool shown = (::GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
  if (shown != look.visible) ::ShowWindow(control, look.visible ? SW_SHOWNA : SW_HIDE);
}

void SetControlFont(HWND control, HFONT font) {
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// Reads text and font back from the label, so both must be set beforehand. The size is measured in
// screen pixels and needs no further scaling.
void FitLabelToText(HWND label) {
  const std::wstring text = ToWinString(TextOf(label));
  HDC dc = ::GetDC(label);
  const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(label, WM_GETFONT, 0, 0)));
  RECT extent{0, 0, 0, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::ReleaseDC(label, dc);
  ::SetWindowPos(label, nullptr, 0, 0, extent.right - extent.left, extent.bottom - extent.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND MakeLabel(HWND parent, const ControlLook& look, HFONT font, DWORD alignment) {
  // A label without a size grows to its text on one line, and the alignment asked for is not used.
  const bool fitted = look.bounds.width == 0 && look.bounds.height == 0;
  const DWORD style = SS_NOPREFIX | (fitted ? SS_LEFTNOWORDWRAP : alignment);
  // Created empty, because the text first needs its line breaks converted for display.
  HWND label = MakeControl(parent, L"STATIC", style, 0, look, -1, {});
  ::SetWindowTextW(label, ToDisplayText(look.text).c_str());
  SetControlFont(label, font);
  if (fitted) FitLabelToText(label);
  return label;
}

void DrawLabel(HDC dc, const ControlLook& look, HFONT font, COLORREF colour) {
  RECT place = ToScreenRect(look.bounds);
  const std::wstring text = ToDisplayText(look.text);
  // The font lives until the end of the function, past the point where the old font is selected
  // back; a font must not be deleted while a device context holds it.
  const GdiFont fitted = FittedFont(dc, font, text, SIZE{place.right - place.left, place.bottom - place.top}, false);
  const HGDIOBJ old = ::SelectObject(dc, fitted.Get() ? fitted.Get() : font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, colour);
  // Not cut where even the smallest legible size is wider than the label's place.
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  ::SelectObject(dc, old);
}

// ---- The owner-drawn button

void DrawGlyphButton(const DRAWITEMSTRUCT& item, const GlyphStrip* glyphs, int glyph, int glyph_margin) {
  HDC dc = item.hDC;
  RECT frame = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool enabled = (item.itemState & ODS_DISABLED) == 0;
  const bool focused = (item.itemState & ODS_FOCUS) != 0;

  // Pressed contents move by one pixel only in the classic look; a visual style shows the pressed
  // state in its background.
  int shift = 0;
  HTHEME theme = ::IsAppThemed() ? ::OpenThemeData(item.hwndItem, L"BUTTON") : nullptr;
  if (theme) {
    // Disabled outranks pressed.
    const int state = !enabled ? PBS_DISABLED : pressed ? PBS_PRESSED : PBS_NORMAL;
    // Themed buttons can have see-through corners, where the parent's background has to be painted
    // first.
    if (::IsThemeBackgroundPartiallyTransparent(theme, BP_PUSHBUTTON, state))
      ::DrawThemeParentBackground(item.hwndItem, dc, &frame);
    ::DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &frame, nullptr);
    ::CloseThemeData(theme);
  } else {
    ::DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    if (pressed) shift = 1;
  }

  const std::wstring caption = ToWinString(TextOf(item.hwndItem));
  // An index outside the strip counts as no glyph, so it takes no room from the caption.
  const bool has_glyph = glyphs && glyph >= 0 && glyph < glyphs->Count();
  const int glyph_size = has_glyph ? Scaled(glyphs->GlyphSize()) : 0;
  const int glyph_part = has_glyph ? glyph_size + (caption.empty() ? 0 : Scaled(4)) : 0;
  // At 96 DPI, a button 100 wide with a 16-pixel glyph and a caption has a glyph_part of 20. A
  // margin of 8 leaves the caption 100 - 8 - 20 - 3 = 69 pixels; a negative margin, which centres
  // the contents, leaves 100 - 20 - 8 = 72.
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;

  // The caption's room: after the glyph up to the right inset, or between both insets.
  const int room = glyph_margin >= 0 ? width - Scaled(glyph_margin) - glyph_part - Scaled(3)
                                     : width - glyph_part - 2 * Scaled(4);
  const HFONT designed = reinterpret_cast<HFONT>(::SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
  // One line, shrunk no further than a legible size; a caption that would need less is broken
  // into lines within the button.
  const SIZE box{room, height};
  GdiFont fitted = FittedFont(dc, designed, caption, box, false);
  // FittedFont returns its smallest font even when the caption is still too wide, so the result is
  // measured again before deciding to wrap.
  const bool wrapped = !TextFits(dc, fitted.Get() ? fitted.Get() : designed, caption, box, false);
  if (wrapped) fitted = FittedFont(dc, designed, caption, box, true);
  // DT_VCENTER works on a single line only; wrapped text is centred further down by its measured
  // height.
  const UINT layout = wrapped ? DT_WORDBREAK | DT_NOPREFIX : DT_SINGLELINE | DT_VCENTER;
  const HGDIOBJ old_font = ::SelectObject(dc, fitted.Get() ? fitted.Get() : designed);
  RECT extent{0, 0, room, 0};
  if (!caption.empty())
    ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &extent, DT_CALCRECT | layout);
  const int text_width = extent.right - extent.left;
  const int text_height = extent.bottom - extent.top;
  // With a negative margin, glyph and caption are centred together. A width of 100, a glyph_part
  // of 20 and a text of 40 put the glyph at 20 and the caption at 40. Contents that are too wide
  // start at the inset of 4.
  int x = frame.left +
          (glyph_margin >= 0 ? Scaled(glyph_margin) : std::max(Scaled(4), (width - glyph_part - text_width) / 2));
  if (has_glyph) {
    glyphs->Draw(dc, glyph, x + shift, frame.top + (height - glyph_size) / 2 + shift, enabled);
    x += glyph_part;
  }
  if (!caption.empty()) {
    RECT text{x + shift, frame.top + shift, frame.right - Scaled(3), frame.bottom + shift};
    if (wrapped) {
      text.top += std::max(0, (height - text_height) / 2);
      // Keeps the drawing width no larger than the measured one, so that the lines do not break
      // later than they did when measured.
      text.right = std::min<LONG>(text.right, text.left + room);
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, layout | DT_LEFT);
  }
  ::SelectObject(dc, old_font);

  // The system sets ODS_NOFOCUSRECT while keyboard cues are hidden.
  if (focused && (item.itemState & ODS_NOFOCUSRECT) == 0) {
    RECT focus = frame;
    ::InflateRect(&focus, -Scaled(3), -Scaled(3));
    ::DrawFocusRect(dc, &focus);
  }
}

HWND MakeGlyphButton(HWND parent, const ControlLook& look, int id, HFONT font) {
  // BS_OWNERDRAW makes the button send WM_DRAWITEM to its parent, which has to draw it, as
  // ControlWindow does with DrawGlyphButton.
  HWND button = MakeControl(parent, L"BUTTON", BS_OWNERDRAW | WS_TABSTOP, 0, look, id, look.text);
  SetControlFont(button, font);
  return button;
}

void ControlWindow::SetBackground(const std::optional<Rgb>& colour) {
  background_ = MakeBrush(colour);
  // The colour may be set before the window is created; there is nothing to repaint yet.
  if (Handle()) ::InvalidateRect(Handle(), nullptr, TRUE);
}

// The returned brush still belongs to the window and must not be deleted by whoever receives it.
// Transparent text lets it show through behind the letters.
HBRUSH ControlWindow::StaticColours(HWND, HDC dc) {
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  return background_.Get();
}

void ControlWindow::RestoreFocus() {
  HWND target = focus_;
  // The remembered control may have been destroyed, hidden or disabled in the meantime; the first
  // tab stop then takes the focus.
  if (!target || !::IsWindow(target) || !::IsWindowVisible(target) || !::IsWindowEnabled(target))
    target = ::GetNextDlgTabItem(Handle(), nullptr, FALSE);
  if (target) ::SetFocus(target);
}

LRESULT ControlWindow::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client;
      ::GetClientRect(Handle(), &client);
      ::FillRect(reinterpret_cast<HDC>(wparam), &client, background_.Get());
      return 1;
    }
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(StaticColours(reinterpret_cast<HWND>(lparam), reinterpret_cast<HDC>(wparam)));
    case WM_CTLCOLORBTN:
      return reinterpret_cast<LRESULT>(background_.Get());
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      // Owner-drawn items other than buttons are left to the base class.
      if (item.CtlType != ODT_BUTTON) break;
      const ButtonGlyph glyph = GlyphOf(item.hwndItem);
      DrawGlyphButton(item, glyph.strip, glyph.index, glyph.margin);
      return TRUE;
    }
    case WM_ACTIVATE:
      // While the window is being deactivated the focus is still on its control, so this is the
      // moment to remember it for RestoreFocus.
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focused = ::GetFocus();
        if (focused && ::IsChild(Handle(), focused)) focus_ = focused;
        break;
      }
      if (HIWORD(wparam) == 0) {  // not minimised
        RestoreFocus();
        // Default handling would move the focus to the window itself, so the message ends here.
        return 0;
      }
      break;
    case WM_SETFOCUS:
      RestoreFocus();
      return 0;
    case WM_COMMAND: {
      const auto control = reinterpret_cast<HWND>(lparam);
      // A control's notification carries its handle. Without one the command comes from the dialog
      // keys, a menu or an accelerator.
      if (control) {
        Command(control, HIWORD(wparam));
        return 0;
      }
      if (LOWORD(wparam) == IDOK) {
        // Enter, from the dialog keys: the focused button is clicked; in a list, the selected line
        // is opened as a double-click opens it.
        HWND focused = ::GetFocus();
        if (!focused || !::IsChild(Handle(), focused)) return 0;
        if ((::SendMessageW(focused, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) != 0) {
          ::SendMessageW(focused, BM_CLICK, 0, 0);
        } else if (IsListBox(focused) && ::SendMessageW(focused, LB_GETCURSEL, 0, 0) != LB_ERR) {
          Command(focused, LBN_DBLCLK);
        }
        return 0;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        Escape();
        return 0;
      }
      // A high word of 0 marks a menu item; accelerators carry 1 and are not passed on.
      if (HIWORD(wparam) == 0) MenuCommand(LOWORD(wparam));
      return 0;
    }
    default:
      break;
  }
  return Win32Window::WindowProc(message, wparam, lparam);
}

// ---- The message loop

std::optional<int> RunMessages(const std::function<bool()>& ended) {
  MSG message;
  // The condition is tested before each wait, so a change is noticed only once the current message
  // is done. Code that makes it true from elsewhere must also post a message to wake the loop.
  while (!(ended && ended())) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    // WM_QUIT yields its exit code. An empty result means that the condition was met or that
    // fetching a message failed.
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) break;
    // The dialog keys work on the top-level window, whichever control the message is for. Escape
    // is sent there as IDCANCEL, which ControlWindow turns into Escape(). Messages without a
    // window skip both steps.
    const HWND root = message.hwnd ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    // A multi-line field takes every key from the dialog keys, Escape too.
    if (root && message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
      ::SendMessageW(root, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      continue;
    }
    if (root && ::IsDialogMessageW(root, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return std::nullopt;
}

namespace {

struct DisabledWindows {
  HWND modal;
  std::vector<HWND> windows;
};

BOOL CALLBACK DisableOtherWindow(HWND window, LPARAM context) {
  auto* disabled = reinterpret_cast<DisabledWindows*>(context);
  // Only windows that can take input now are disabled and recorded. One that an outer modal window
  // has already disabled stays out of the list and is not enabled too early.
  if (window != disabled->modal && ::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
    ::EnableWindow(window, FALSE);
    disabled->windows.push_back(window);
  }
  return TRUE;
}

}  // namespace

void ShowModalWindow(HWND window, const std::function<bool()>& ended) {
  DisabledWindows disabled{window, {}};
  ::EnumThreadWindows(::GetCurrentThreadId(), &DisableOtherWindow, reinterpret_cast<LPARAM>(&disabled));
  ::ShowWindow(window, SW_SHOWNORMAL);
  ::UpdateWindow(window);
  const std::optional<int> quit = RunMessages(ended);
  // The other windows take input again before this one goes, so that the owner is activated.
  for (HWND other : disabled.windows)
    if (::IsWindow(other)) ::EnableWindow(other, TRUE);
  ::ShowWindow(window, SW_HIDE);
  // The inner loop has consumed WM_QUIT, so it is posted again for the outer loop to end with the
  // same code.
  if (quit) ::PostQuitMessage(*quit);
}

// ---- Calls handed to the main thread

namespace {

constexpr wchar_t kCallsClass[] = L"VerbaluceMainThreadCalls";
constexpr UINT kRunCall = WM_APP + 1;

}  // namespace

// Posted messages go to the thread that created the window, so the object must be constructed on
// the thread that is to run the calls, and that thread must run a message loop.
MainThreadCalls::MainThreadCalls() : queue_(std::make_shared<Queue>()) {
  RegisterWindowClassOnce(kCallsClass, &MainThreadCalls::Procedure, nullptr, nullptr);
  // A message-only window: posted calls reach it, broadcasts do not.
  HWND window = ::CreateWindowExW(0, kCallsClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Module(), nullptr);
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(queue_.get()));
  // The user data is set before the handle becomes available to posters, so the first posted
  // message already finds its queue.
  std::lock_guard lock(queue_->mutex);
  queue_->window = window;
}

MainThreadCalls::~MainThreadCalls() {
  // Closing first makes posters refuse new calls. The handle is then taken under the lock, so none
  // can post to a window being destroyed. This has to run on the constructing thread, as only that
  // one may destroy the window.
  Close();
  HWND window;
  {
    std::lock_guard lock(queue_->mutex);
    window = std::exchange(queue_->window, nullptr);
  }
  if (window) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
  }
}

MainThreadCalls::Poster MainThreadCalls::MakePoster() const {
  // The poster shares ownership of the queue, so it can be called from other threads and even
  // after this object is gone, when it returns false. True means that the call was queued, not
  // that it has run; Close may still drop it.
  return [queue = queue_](std::function<void()> call) {
    std::lock_guard lock(queue->mutex);
    if (queue->closed || !queue->window) return false;
    // Queued before posting, with the lock held throughout, so each message has its call waiting.
    // If posting fails, the last entry is still this one and is taken back.
    queue->calls.push_back(std::move(call));
    if (!::PostMessageW(queue->window, kRunCall, 0, 0)) {
      queue->calls.pop_back();
      return false;
    }
    return true;
  };
}

void MainThreadCalls::Close() {
  // Declared outside the locked block so that the dropped calls are destroyed after the lock is
  // released. Destroying what they captured may run code that posts again, which would otherwise
  // block on the same mutex.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->closed = true;
    dropped.swap(queue_->calls);
  }
}

LRESULT CALLBACK MainThreadCalls::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kRunCall) return ::DefWindowProcW(window, message, wparam, lparam);
  auto* queue = reinterpret_cast<Queue*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!queue) return 0;
  // Each message runs one call, oldest first. The call is moved out and run without the lock, so
  // it can itself post further calls or close the queue.
  std::function<void()> call;
  {
    std::lock_guard lock(queue->mutex);
    // Messages posted before Close can still arrive and find the queue emptied.
    if (queue->calls.empty()) return 0;
    call = std::move(queue->calls.front());
    queue->calls.pop_front();
  }
  try {
    call();
  } catch (const std::exception& error) {
    ShowHandlerError(error);
  }
  return 0;
}
