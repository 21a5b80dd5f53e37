// The Win32 side of the window description (window_layout.h), shared by the Win32 views of every
// window: the design's pixels at the screen's DPI, faces as GDI fonts, controls placed and shown
// as their looks say, our windows and their procedures, pictures and the owner-drawn button with
// a glyph, the message loop and the modal show, and the calls handed to the main thread.
//
// Every procedure of ours catches the errors that escape its handlers and shows them in the
// application's error box (ShowHandlerError); no error crosses the system's frames.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "base/window_layout.h"

// The title of the program's task-bar entries and of its error box.
inline constexpr std::u16string_view kApplicationTitle = u"Verbaluce Autorun Application";

// ---- Scale. The process is DPI-aware: the design's pixels (96 DPI) are scaled to the screen's.

int ScreenDpi();
int Scaled(int design_pixels);
int Unscaled(int screen_pixels);
// A design rectangle on the screen's pixels, and back.
RECT ToScreenRect(const Rect& bounds);
Rect ToDesignRect(const RECT& rect);

// The primary screen and its work area (the part the task bar leaves), in design pixels; no work
// area when the system cannot tell it.
Rect ScreenArea();
std::optional<Rect> WorkArea();

// The outer rectangle of a window of the given styles whose client area has the design size,
// centred on an area (design pixels).
RECT CentredWindowRect(const Rect& area, int client_width, int client_height, DWORD style, DWORD ex_style);

// ---- GDI objects, owned: deleted with their owner.

template <typename Handle>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(Handle handle) : handle_(handle) {}
  GdiObject(GdiObject&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  GdiObject& operator=(GdiObject&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  ~GdiObject() { Reset(); }

  Handle Get() const { return handle_; }
  void Reset() {
    if (handle_) ::DeleteObject(handle_);
    handle_ = nullptr;
  }

 private:
  Handle handle_ = nullptr;
};

using GdiFont = GdiObject<HFONT>;
using GdiBrush = GdiObject<HBRUSH>;

// The face as the screen shows it: points or pixels of character height, at the screen's DPI.
GdiFont MakeFont(const FontSpec& face);
// A control's font: its own where it has one (its look names a face), else the window's.
inline HFONT FontOrWindowFont(const GdiFont& own, const GdiFont& window) {
  return own.Get() ? own.Get() : window.Get();
}
// Fitting a text into a control of fixed size (kSmallestFittedPixels): a face that has no smaller
// size to give (a raster face) gives way to Tahoma.

// True when text, drawn in font on dc, fits box.cx on one line or, with word_wrap, the box
// wrapped at word boundaries (no word wider than the box).
bool TextFits(HDC dc, HFONT font, std::wstring_view text, SIZE box, bool word_wrap);
// The largest size of designed, down to kSmallestFittedPixels, at which text fits the box; none
// (an empty font) when designed itself fits.
GdiFont FittedFont(HDC dc, HFONT designed, std::wstring_view text, SIZE box, bool word_wrap);
// Shows a program text in a label of fixed size (MakeLabel), wrapped where the label wraps, in
// designed or, where that is too large, in a fitted font that `fitted` keeps while it is shown.
void ShowFittedText(HWND label, std::u16string_view text, HFONT designed, GdiFont& fitted);

// A solid brush of the colour, or none for the system's colour for button faces.
GdiBrush MakeBrush(const std::optional<Rgb>& colour);
COLORREF ColourOf(const std::optional<Rgb>& colour);

// ---- Our windows.

// An error that escaped a handler: its message in the application's error box. The program goes on.
void ShowHandlerError(const std::exception& error);

// Registers a window class of this module once; later calls find it registered.
void RegisterWindowClassOnce(const wchar_t* name, WNDPROC procedure, HICON icon = nullptr, HCURSOR cursor = nullptr);

// A window of ours: Create makes it with a class registered once for it; its messages reach
// WindowProc. The window is destroyed with the object; from then on no message reaches it.
class Win32Window {
 public:
  Win32Window() = default;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;
  virtual ~Win32Window();

  HWND Handle() const { return window_; }

 protected:
  struct ClassLook {
    const wchar_t* name;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;  // none: the arrow
  };
  // outer is in screen pixels (or in the parent's client pixels for a child window).
  void Create(const ClassLook& window_class, DWORD style, DWORD ex_style, const RECT& outer, HWND parent);
  // Destroys the window now (derived views call it first in their destructors, while they are
  // whole); no message reaches WindowProc afterwards.
  void Destroy();

  virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HWND window_ = nullptr;
};

// A child control of a standard class (or of one of ours), placed at the look's bounds (a size of
// 0 x 0 places only its top-left corner), with its text, hidden or disabled when the look says so.
HWND MakeControl(HWND parent, const wchar_t* window_class, DWORD style, DWORD ex_style, const ControlLook& look,
                 int id, std::u16string_view text);
// The look of a placed control has changed: its place, visibility and enabled state again.
void ShowControlState(HWND control, const ControlLook& look);
// The control (by its place in the window's control enum) whose window is `window`; none for another.
template <typename Control, std::size_t Controls>
std::optional<Control> ControlOfWindow(const std::array<HWND, Controls>& controls, HWND window) {
  for (std::size_t i = 0; i < Controls; ++i)
    if (window && controls[i] == window) return static_cast<Control>(i);
  return std::nullopt;
}
// The window's controls (indexed by their enum) take the focus in the given order: the dialog keys
// go through the controls from the top, so they are put there in that order.
template <typename Control, std::size_t Controls, std::size_t Stops>
void SetTabOrder(const std::array<HWND, Controls>& controls, const std::array<Control, Stops>& order) {
  HWND previous = HWND_TOP;
  for (Control control : order) {
    HWND window = controls[static_cast<std::size_t>(control)];
    ::SetWindowPos(window, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = window;
  }
}
void SetControlFont(HWND control, HFONT font);
// A label of the size 0 x 0 (as large as its text): sized to its text on one line in its face.
void FitLabelToText(HWND label);

// A label of the window description: static text in the face, never an access key, its words
// wrapped at its width; as large as its text on one line when the look's size is 0 x 0.
// alignment: SS_LEFT or SS_CENTER, with SS_CENTERIMAGE for one line centred vertically.
HWND MakeLabel(HWND parent, const ControlLook& look, HFONT font, DWORD alignment = SS_LEFT);

// A label drawn by its parent, a graphic control without a window: the look's text on one line in
// the face (fitted to the look's width, down to kSmallestFittedPixels) and colour, transparent;
// a text wider than that runs past the look's right edge.
void DrawLabel(HDC dc, const ControlLook& look, HFONT font, COLORREF colour);

class GlyphStrip;

// Draws an owner-drawn push button (BS_OWNERDRAW) with a glyph of the strip and its caption: with
// a glyph margin of -1 glyph and caption centred together, otherwise the glyph that many pixels
// from the left edge and the caption after it; a caption wider than the room it has is fitted to
// it, down to kSmallestFittedPixels, and where even that is too wide broken into lines between its
// words (centred in the height). No glyph for an index of -1 or no strip.
void DrawGlyphButton(const DRAWITEMSTRUCT& item, const GlyphStrip* glyphs, int glyph, int glyph_margin);

// An owner-drawn push button (drawn with DrawGlyphButton by its window), a tab stop, with the
// look's text as its caption and the face.
HWND MakeGlyphButton(HWND parent, const ControlLook& look, int id, HFONT font);

// A top-level window with controls on a solid background: labels are drawn transparently on it,
// owner-drawn buttons show their glyphs (GlyphOf), the focus is kept as a dialog keeps it (given
// back when the window is activated again; at first the first control of the tab order), Enter
// clicks the focused button and, in a list with a selected line, acts as a double-click on that
// line, and Escape calls Escape. Derived views make their controls, answer Command and pass every
// message they do not handle to ControlWindow::WindowProc.
class ControlWindow : public Win32Window {
 protected:
  struct ButtonGlyph {
    const GlyphStrip* strip = nullptr;
    int index = -1;
    int margin = -1;
  };

  void SetBackground(const std::optional<Rgb>& colour);
  HBRUSH Background() const { return background_.Get(); }
  // The control that has the focus when the window is activated (next).
  void SetFocusControl(HWND control) { focus_ = control; }

  // A control's notification (WM_COMMAND from a control).
  virtual void Command(HWND /*control*/, int /*code*/) {}
  // A menu command (WM_COMMAND from a menu).
  virtual void MenuCommand(int /*id*/) {}
  // Escape, wherever the focus is in the window: by default nothing (windows that close on it
  // override it).
  virtual void Escape() {}
  virtual ButtonGlyph GlyphOf(HWND /*button*/) const { return {}; }
  // The colours of a static control (or of a disabled or read-only edit field): by default its
  // text in the window text colour, transparent on the background.
  virtual HBRUSH StaticColours(HWND control, HDC dc);

  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void RestoreFocus();

  GdiBrush background_ = MakeBrush(std::nullopt);
  HWND focus_ = nullptr;
};

// ---- The message loop.

// Takes and handles the thread's messages until ended() holds (looked at after every message) or
// the quit message arrives; returns its code then. Tab and the arrow keys move the focus between
// the controls of the window the message is for; Escape goes to that window (as IDCANCEL) even
// from a control that takes every key.
std::optional<int> RunMessages(const std::function<bool()>& ended);

// Shows a window modally: every other window of the thread takes no input until ended() holds;
// then the window is hidden. A quit message that arrives meanwhile ends the show and is handed
// on to the loop outside.
void ShowModalWindow(HWND window, const std::function<bool()>& ended);

// ---- Calls handed to the main thread.

// Runs functions handed over from any thread on the thread that made the object, from its message
// loop: a hidden window receives a posted message per call. Once closed (or gone) it takes no
// call any more, and the calls not yet run are dropped.
class MainThreadCalls {
 public:
  using Poster = std::function<bool(std::function<void()>)>;

  MainThreadCalls();
  ~MainThreadCalls();
  MainThreadCalls(const MainThreadCalls&) = delete;
  MainThreadCalls& operator=(const MainThreadCalls&) = delete;

  // Hands a call over, from any thread; false when the object is closed or gone. The poster may
  // outlive the object.
  Poster MakePoster() const;
  bool Post(std::function<void()> call) const { return MakePoster()(std::move(call)); }

  // Main thread.
  void Close();

 private:
  struct Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> calls;
    HWND window = nullptr;
    bool closed = false;
  };
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  std::shared_ptr<Queue> queue_;
};
