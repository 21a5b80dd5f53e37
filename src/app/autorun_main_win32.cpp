/*
 * Builds the start window from plain Win32 windows and carries events both ways between it and the
 * form. Only buttons and edit fields are windows of their own; Panel is their parent, draws the
 * cover, the labels and the hyperlink from the form's looks, and passes its children's notices up.
 * The top-level window then maps a window handle back to its MainControl and calls the matching
 * handler. The form's requests return through the MainWindowView overrides, which need the panel,
 * controls and menu to exist; hence SetView and FormCreate come last in the constructor.
 */
#include "app/autorun_main_win32.h"

#include <string>

#include "search/SuchThemen_Unicode_win32.h"
#include "search/SuchVolltext_Unicode_win32.h"
#include "ui/artwork_win32.h"
#include "ui/widget_text_win32.h"

namespace {

constexpr UINT_PTR kTimer1 = 1;
// The 23 controls take 100 to 122, clear of the booklet entries at 1001 to 10999. Both ranges must
// stay apart and within the 16 bits that WM_COMMAND has for an id.
constexpr int kFirstControlId = 100;  // + the control's place in MainControl
constexpr int kFirstBookletId = 1000;  // + the entry's tag (its catalogue position, 1 to 9999)
constexpr int kLastBookletId = kFirstBookletId + 9999;

// A popup window without a caption has no title bar; the system menu and minimise styles still let
// the task bar offer those commands. WS_CLIPCHILDREN keeps the window from painting over the
// panel.
constexpr DWORD kStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// WS_EX_CONTROLPARENT lets dialog-style Tab navigation descend into the children. The panel
// carries it too, since the tab stops are the panel's children, not the window's.
constexpr DWORD kExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

int IdOf(MainControl control) { return kFirstControlId + static_cast<int>(IndexOf(control)); }

// A menu caption shown literally: "&" would otherwise make an access key.
std::wstring LiteralMenuCaption(const std::u16string& caption) {
  std::wstring escaped;
  for (char16_t c : caption) {
    // The doubled sign is drawn as one. Copying unit by unit is enough, as both strings hold
    // UTF-16 and surrogate pairs stay in order.
    if (c == u'&') escaped += L'&';
    escaped += static_cast<wchar_t>(c);
  }
  return escaped;
}

}  // namespace

// Panel1: a white panel with a single border that fills the client area. It draws the graphic
// controls (the cover, the labels, the hyperlink label), gives the hyperlink label its hand cursor
// and hot state and reports its click; its windows' notices go on to the window.
class MainWindowWin32::Panel : public Win32Window {
 public:
  // The view's window must exist already, because it becomes the parent.
  Panel(MainWindowWin32& view, const std::optional<Rgb>& colour)
      : view_(view), background_(MakeBrush(colour)), OvcURL1(view.form_.Window().font) {
    Create({L"TPanel"}, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
           ToScreenRect(view_.form_.Look(MainControl::Panel1).bounds), view_.Handle());
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case WM_ERASEBKGND:
        return 1;  // WM_PAINT draws everything
      case WM_PAINT:
        Paint();
        return 0;
      case WM_MOUSEMOVE:
        // Windows ends the tracking once it has sent WM_MOUSELEAVE, so the flag is cleared there
        // and the next move asks again.
        if (!tracking_) {
          TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, Handle(), 0};
          tracking_ = ::TrackMouseEvent(&leave) != FALSE;
        }
        SetUrlHot(OverUrl(lparam));
        return 0;
      case WM_MOUSELEAVE:
        tracking_ = false;
        SetUrlHot(false);
        return 0;
      case WM_SETCURSOR:
        // Returning TRUE keeps the hand; otherwise the default handling would set the class cursor
        // again.
        if (LOWORD(lparam) == HTCLIENT && OvcURL1.Hot()) {
          ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
          return TRUE;
        }
        break;
      case WM_LBUTTONDOWN:
        url_pressed_ = OverUrl(lparam);
        // With the mouse captured, the release arrives here even outside the panel, so the pressed
        // state cannot be left behind.
        if (url_pressed_) ::SetCapture(Handle());
        return 0;
      case WM_LBUTTONUP: {
        // A click counts only when both press and release fall on the link; dragging off it
        // cancels.
        const bool click = url_pressed_ && OverUrl(lparam);
        // State and capture are cleared before the form is called, so the handler starts with the
        // mouse free whatever it opens.
        url_pressed_ = false;
        if (::GetCapture() == Handle()) ::ReleaseCapture();
        if (click) view_.form_.Click(MainControl::OvcURL1);
        return 0;
      }
      // Children send these to their parent, the panel, while the window handles them. The result
      // must be handed back: for the colour messages it is the brush to paint with.
      case WM_COMMAND:
      case WM_DRAWITEM:
      case WM_NOTIFY:
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORBTN:
        return ::SendMessageW(::GetParent(Handle()), message, wparam, lparam);
      default:
        break;
    }
    return Win32Window::WindowProc(message, wparam, lparam);
  }

 private:
  void Paint() {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(Handle(), &paint);
    ::FillRect(dc, &paint.rcPaint, background_.Get());
    const TfrmMain& form = view_.form_;
    const COLORREF text = ::GetSysColor(COLOR_WINDOWTEXT);
    // Rows are drawn in table order, later ones on top. Image1 covers 8 to 361 across and 8 to 425
    // down, and Label6, Label3 and the link lie inside that area, so it must come before them.
    for (const TfrmMain::ControlRow& row : TfrmMain::kControls) {
      const ControlLook& look = form.Look(row.id);
      switch (row.kind) {
        case ControlKind::Picture:
          if (look.visible) {
            const RECT place = ToScreenRect(look.bounds);
            // The clip keeps the cover within its bounds; restoring the context lifts it again for
            // the labels that follow.
            const int saved = ::SaveDC(dc);
            ::IntersectClipRect(dc, place.left, place.top, place.right, place.bottom);
            CoverPicture().Draw(dc, place.left, place.top);
            ::RestoreDC(dc, saved);
          }
          break;
        case ControlKind::Label:
          if (look.visible) DrawLabel(dc, look, view_.FontOf(row.id), text);
          break;
        case ControlKind::Link:
          OvcURL1.Paint(dc, look);
          break;
        default:
          break;
      }
    }
    ::EndPaint(Handle(), &paint);
  }

  bool OverUrl(LPARAM point) const {
    const ControlLook& look = view_.form_.Look(MainControl::OvcURL1);
    const RECT place = ToScreenRect(look.bounds);
    // The coordinates are signed: during capture the mouse may be left of or above the panel, and
    // x = -5 arrives as 65531.
    const POINT at{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
    return look.visible && ::PtInRect(&place, at);
  }

  void SetUrlHot(bool hot) {
    // Repaints only when SetHot returns true, and then just the link's rectangle.
    if (!OvcURL1.SetHot(hot)) return;
    const RECT place = ToScreenRect(view_.form_.Look(MainControl::OvcURL1).bounds);
    ::InvalidateRect(Handle(), &place, TRUE);
  }

  MainWindowWin32& view_;
  GdiBrush background_;
  TUrlLabel OvcURL1;
  bool tracking_ = false;
  bool url_pressed_ = false;
};

MainWindowWin32::MainWindowWin32(TfrmMain& form) : form_(form) {
  const WindowLook& look = form_.Window();
  Create({L"TfrmMain", ProgramIcon()}, kStyle, kExStyle,
         CentredWindowRect(ScreenArea(), look.width, look.height, kStyle, kExStyle), nullptr);
  SetTextOf(Handle(), look.caption);
  ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ProgramIcon(true)));
  SetBackground(look.colour);
  // Needed before CreateControls, where FontOf falls back on it.
  window_font_ = MakeFont(look.font);

  CreateControls();
  CreateMenu();

  // SetTimer returns 0 on failure; the flag then stays false and no timer is killed later.
  if (form_.Timer1Enabled()) timer1_running_ = ::SetTimer(Handle(), kTimer1, TfrmMain::kTimer1Interval, nullptr) != 0;

  // No active control is set: the window opens on the first enabled, visible control of the
  // tab order.
  SetFocusControl(nullptr);

  form_.SetView(this);
  try {
    form_.FormCreate();
  } catch (const std::exception& error) {
    ShowHandlerError(error);
  }
}

MainWindowWin32::~MainWindowWin32() {
  // Destroying the window takes the focus out of a field; the field's handlers must not run on a
  // window that is half gone.
  for (auto& field : fields_) field.reset();
  // Timer and form are let go before the window is destroyed, so a handler reached by a message
  // during Destroy finds no view.
  if (timer1_running_) ::KillTimer(Handle(), kTimer1);
  form_.SetView(nullptr);
  // Called here and not left to the members' destruction, so that the panel and the tables still
  // exist while the window goes.
  Destroy();
  // The popup belongs to no window, so it is freed by hand; DestroyMenu takes its submenus with
  // it.
  if (popup_) ::DestroyMenu(popup_);
}

// The window is created hidden, as kStyle has no WS_VISIBLE. UpdateWindow paints it at once
// instead of waiting for the message queue to run empty.
void MainWindowWin32::Show() {
  ::ShowWindow(Handle(), SW_SHOWNORMAL);
  ::UpdateWindow(Handle());
  ::SetForegroundWindow(Handle());
}

void MainWindowWin32::CreateControls() {
  static_assert(TfrmMain::kControls[0].kind == ControlKind::Panel, "Panel1 comes first: the others lie on it");
  for (const TfrmMain::ControlRow& row : TfrmMain::kControls) {
    const MainControl id = row.id;
    const ControlLook& look = form_.Look(id);
    // Only a look that names a font family gets a font of its own; in the table that is TntLabel1.
    if (!look.font.family.empty()) fonts_[IndexOf(id)] = MakeFont(look.font);
    HWND& control = controls_[IndexOf(id)];
    switch (row.kind) {
      case ControlKind::Panel:
        panel_ = std::make_unique<Panel>(*this, form_.Window().colour);
        control = panel_->Handle();
        break;
      case ControlKind::Button:
        control = MakeGlyphButton(panel_->Handle(), look, IdOf(id), FontOf(id));
        break;
      case ControlKind::Edit: {
        // Filled for edit fields alone; StaticColours tells a field from other controls by this
        // entry.
        auto& field = fields_[IndexOf(id)];
        field = std::make_unique<TUnicodeEdit>(panel_->Handle(), look, IdOf(id), FontOf(id));
        control = field->Handle();
        field->Entered = [this, id] { form_.OnSuchfeldEnter(id); };
        field->Exited = [this, id] { form_.OnSuchfeldExit(id); };
        field->Clicked = [this, id] { form_.OnSuchfeldClick(id); };
        field->KeyPressed = [this, id](char16_t key) { form_.FieldKeyPress(id, key); };
        break;
      }
      // Their entries in controls_ stay null, by which ShowLook knows them.
      default:
        break;  // the picture, the labels and the hyperlink label are drawn by the panel
    }
  }

  SetTabOrder(controls_, TfrmMain::kTabOrder);
}

HFONT MainWindowWin32::FontOf(MainControl control) const {
  return FontOrWindowFont(fonts_[IndexOf(control)], window_font_);
}

void MainWindowWin32::CreateMenu() {
  popup_ = ::CreatePopupMenu();
  for (int i = 0; i < BookletSubmenuCount; ++i) {
    HMENU submenu = ::CreatePopupMenu();
    // Kept for adding entries later; once appended, the submenu belongs to popup_.
    submenus_[static_cast<std::size_t>(i)] = submenu;
    const std::wstring caption = LiteralMenuCaption(std::u16string(BookletSubmenuCaptions[static_cast<std::size_t>(i)]));
    ::AppendMenuW(popup_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu), caption.c_str());
  }
}

std::optional<MainControl> MainWindowWin32::ControlOf(HWND control) const {
  return ControlOfWindow<MainControl>(controls_, control);
}

LRESULT MainWindowWin32::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER:
      if (wparam == kTimer1) form_.Timer1Timer();
      return 0;
    case WM_ACTIVATE:
      // The low word tells activation by mouse or otherwise from deactivation. The message still
      // goes on to the base class.
      if (LOWORD(wparam) != WA_INACTIVE) form_.FormActivate();
      break;
    case WM_CTLCOLOREDIT: {
      // Edit fields show the system's scroll-bar colour.
      const auto dc = reinterpret_cast<HDC>(wparam);
      ::SetBkColor(dc, ::GetSysColor(COLOR_SCROLLBAR));
      ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
      // A system brush, which must not be deleted.
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_SCROLLBAR));
    }
    case WM_CLOSE:
      // The system's close request (Alt+F4) and cmdCloseExecute: FormClose, then the program ends.
      try {
        // An exception must not leave a window procedure. An error is shown, and closing then goes
        // on all the same.
        form_.FormClose();
      } catch (const std::exception& error) {
        ShowHandlerError(error);
      }
      ::ShowWindow(Handle(), SW_HIDE);
      ::PostQuitMessage(0);
      // Not passed on, since the default handling would destroy the window; it is only hidden
      // here, and the destructor destroys it.
      return 0;
    default:
      break;
  }
  return ControlWindow::WindowProc(message, wparam, lparam);
}

// Windows asks for a disabled edit field's colours with WM_CTLCOLORSTATIC, as for a label, so such
// fields are picked out here.
HBRUSH MainWindowWin32::StaticColours(HWND control, HDC dc) {
  const std::optional<MainControl> id = ControlOf(control);
  if (id && fields_[IndexOf(*id)]) {
    // A disabled edit field keeps its colour.
    ::SetBkColor(dc, ::GetSysColor(COLOR_SCROLLBAR));
    ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
    return ::GetSysColorBrush(COLOR_SCROLLBAR);
  }
  return ControlWindow::StaticColours(control, dc);
}

void MainWindowWin32::Command(HWND control, int code) {
  const std::optional<MainControl> id = ControlOf(control);
  // Edit fields send notices of their own with other codes; these are dropped, as the field
  // callbacks serve them.
  if (id && code == BN_CLICKED) form_.Click(*id);
}

void MainWindowWin32::MenuCommand(int id) {
  // Undoes the offset of AddBookletMenuEntry: id 1042 is tag 42. Id 1000 itself is excluded, as
  // tags start at 1.
  if (id > kFirstBookletId && id <= kLastBookletId) form_.BookletMenuItemClick(id - kFirstBookletId);
}

ControlWindow::ButtonGlyph MainWindowWin32::GlyphOf(HWND button) const {
  const std::optional<MainControl> id = ControlOf(button);
  if (!id) return {};
  const ControlLook& look = form_.Look(*id);
  // This view has no action objects, so the glyph comes from the control's look for buttons bound
  // to an action too.
  return {&ImageList(), look.glyph, look.glyph_margin};
}

void MainWindowWin32::ShowLook(MainControl control) {
  if (HWND window = Control(control)) {
    ShowControlState(window, form_.Look(control));
    return;
  }
  // A graphic control: where it was drawn is not known any more; the panel is drawn again.
  ::InvalidateRect(panel_->Handle(), nullptr, TRUE);
}

std::u16string MainWindowWin32::FieldText(MainControl field) const { return TextOf(Control(field)); }

// The range 0 to -1 means the whole text.
void MainWindowWin32::SelectAll(MainControl field) { ::SendMessageW(Control(field), EM_SETSEL, 0, -1); }

// With no action object between, the enabled check rests on Execute alone.
void MainWindowWin32::TriggerAction(MainAction action) { form_.Execute(action); }

void MainWindowWin32::StopTimer1() {
  if (timer1_running_) ::KillTimer(Handle(), kTimer1);
  // Clearing the flag makes a second call, and the destructor, skip the timer.
  timer1_running_ = false;
}

void MainWindowWin32::AddBookletMenuEntry(int submenu, const std::u16string& caption, int tag) {
  ::AppendMenuW(submenus_[static_cast<std::size_t>(submenu)], MF_STRING, static_cast<UINT_PTR>(kFirstBookletId + tag),
                LiteralMenuCaption(caption).c_str());
}

ScreenPoint MainWindowWin32::WindowOrigin() const {
  RECT outer{};
  ::GetWindowRect(Handle(), &outer);
  // The form receives unscaled units; PopupBookletMenu applies Scaled to the point it gets back,
  // so the two must stay a pair.
  return {Unscaled(outer.left), Unscaled(outer.top)};
}

// Unlike the Qt popup, this returns only when the menu has closed; the choice is posted to the
// window as a WM_COMMAND. The empty message afterwards makes the menu's closing take effect
// properly, as Windows requires of such popups.
void MainWindowWin32::PopupBookletMenu(ScreenPoint at) {
  // The menu closes when the user clicks elsewhere only while its window is the foreground one.
  ::SetForegroundWindow(Handle());
  ::TrackPopupMenuEx(popup_, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, Scaled(at.x), Scaled(at.y), Handle(),
                     nullptr);
  ::PostMessageW(Handle(), WM_NULL, 0, 0);
}

// Sent, not posted: FormClose has run and the window is hidden when this returns, and the message
// loop ends afterwards.
void MainWindowWin32::Close() { ::SendMessageW(Handle(), WM_CLOSE, 0, 0); }

void MainWindowWin32::ShowModal(TfrmSuchVolltext& window) { ShowFulltextWindow(Handle(), window); }

void MainWindowWin32::ShowModal(TfrmSuchThemen& window) { ShowTopicWindow(Handle(), window); }
