// The Win32 views against the descriptions of their windows, under Wine: where each control lies,
// the tab orders, the booklet submenus, the status window's frame, transparency and meter, the
// wrong-CD window's colour and close box, the message dialog's modal result, both result windows'
// lists, selection and buttons, the calls handed to the main thread and the termination request.
// Run in the root folder of a demo disc (win32_views_test.sh), with the program's resources.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/autorun_application_win32.h"
#include "app/autorun_errorform_unicode_win32.h"
#include "app/autorun_main.h"
#include "app/autorun_main_win32.h"
#include "app/autorun_process.h"
#include "app/theme_booklets.h"
#include "base/autorun_resource.h"
#include "base/termination.h"
#include "search/SuchThemen_Unicode_win32.h"
#include "search/SuchVolltext_Unicode_win32.h"
#include "search/result_window_win32.h"
#include "search/autorun_data.h"
#include "ui/widget_text_win32.h"
#include "ui/window_layout_win32.h"
#include "verify/autorun_error_win32.h"
#include "verify/autorun_status.h"
#include "verify/autorun_status_win32.h"

namespace {

// Points to the application object in main while the tests run, and is null before and after. The
// tests of the message loop call Run on it.
TAutorunApplication* application = nullptr;

// A client rectangle starts at 0, 0, so its right and bottom are the width and height.
Rect ClientSize(HWND window) {
  RECT client{};
  ::GetClientRect(window, &client);
  return Rect{0, 0, client.right, client.bottom};
}

// A control's place in its parent's client area.
Rect PlaceInParent(HWND control) {
  // GetWindowRect gives screen coordinates. MapWindowPoints then treats the RECT as two points,
  // hence the count of 2, and moves both corners into the parent's client area.
  RECT place{};
  ::GetWindowRect(control, &place);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  // RECT holds edges and Rect holds sizes: the edges 8, 8, 308, 41 become Rect{8, 8, 300, 33}.
  return Rect{place.left, place.top, place.right - place.left, place.bottom - place.top};
}

// Reads the window's own style bit. IsWindowVisible would also need its parents to be visible, and
// so would report a control in a hidden window as hidden.
bool StyleVisible(HWND window) { return (::GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0; }
LONG_PTR ExStyle(HWND window) { return ::GetWindowLongPtrW(window, GWL_EXSTYLE); }

// The controls that Tab reaches, from the first.
std::vector<HWND> TabStops(HWND window) {
  std::vector<HWND> stops;
  // A null start asks for the first tab stop. From there the walk goes round, and it ends when it
  // returns to that first control; a window with one stop gives a list of one.
  HWND first = ::GetNextDlgTabItem(window, nullptr, FALSE);
  // The limit of 64 ends the walk even if it falls into a circle that does not lead back to the
  // first control.
  for (HWND at = first; at && stops.size() < 64;) {
    stops.push_back(at);
    at = ::GetNextDlgTabItem(window, at, FALSE);
    if (at == first) break;
  }
  return stops;
}

std::vector<std::u16string> ListLines(HWND list) {
  std::vector<std::u16string> lines;
  const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // One character more than the length, because LB_GETTEXT also writes a terminating null.
    std::wstring line(static_cast<std::size_t>(::SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
    // Cut to the number of characters copied, which leaves out the null. LB_GETTEXTLEN may report
    // more than the text really has.
    line.resize(static_cast<std::size_t>(::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()))));
    lines.push_back(ToWide(line));
  }
  return lines;
}

// Selects a line as the user does: the list reports the new selection to its window.
void SelectLine(HWND list, int row) {
  ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  ::SendMessageW(::GetParent(list), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(list), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

// Looks the item up by its place rather than its command identifier. A caption longer than 511
// characters would be cut.
std::u16string MenuCaption(HMENU menu, int position) {
  wchar_t caption[512] = {};
  ::GetMenuStringW(menu, static_cast<UINT>(position), caption, 512, MF_BYPOSITION);
  return ToWide(caption);
}

// The colour that a window's background erasing paints.
COLORREF ErasedColour(HWND window) {
  // The window paints into a bitmap in memory instead of the screen, so the colour can be read
  // even while the window is hidden.
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  // Made compatible with the screen's context: a new memory context holds a monochrome bitmap, and
  // a bitmap made to match it would lose the colour.
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 8, 8);
  // The former bitmap is kept, because it must be selected again before the new one can be
  // deleted.
  const HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0);
  // Any point inside the 8 by 8 bitmap would do, but it has to be read while the bitmap is still
  // selected.
  const COLORREF colour = ::GetPixel(memory, 2, 2);
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return colour;
}

// Handles the messages that are waiting, without blocking.
// True when the label's text fits its client area in the font it shows it in, wrapped where a
// label of its style wraps.
bool LabelTextFits(HWND label) {
  RECT client{};
  ::GetClientRect(label, &client);
  // A static control with SS_CENTERIMAGE shows its text on a single line; without that style the
  // text wraps.
  const bool wrapped = (::GetWindowLongPtrW(label, GWL_STYLE) & SS_CENTERIMAGE) == 0;
  HDC dc = ::GetDC(label);
  // Asks the label for the font it has now, so a font reduced to fit the text is the one that is
  // measured.
  const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0));
  const bool fits = TextFits(dc, font, ToWinString(TextOf(label)), SIZE{client.right, client.bottom}, wrapped);
  ::ReleaseDC(label, dc);
  return fits;
}

int PixelHeight(HFONT font) {
  // A negative lfHeight gives the height of the characters without the internal leading; -16 is
  // returned as 16.
  LOGFONTW face{};
  ::GetObjectW(font, sizeof face, &face);
  return std::abs(face.lfHeight);
}

// A key pressed in a control, as the system queues it.
void PostKey(HWND control, WPARAM key) {
  ::PostMessageW(control, WM_KEYDOWN, key, 1);
  ::PostMessageW(control, WM_KEYUP, key, 0xC0000001);
}

// True when a close message posted to the window still waits: what ran before it ended the show.
bool TakeWaitingClose(HWND window) {
  MSG message;
  return ::PeekMessageW(&message, window, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
}

void HandlePendingMessages() {
  MSG message;
  // PeekMessage returns at once when the queue is empty, so this ends where a loop on GetMessage
  // would wait.
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// ---- texts fitted to their controls

TEST(TextFittingTest, ATextTooLargeForItsBoxIsShownInTheLargestSizeThatFits) {
  const GdiFont designed = MakeFont(PixelFont("Arial", 16));
  HDC dc = ::GetDC(nullptr);
  const std::wstring line = L"Questo CD \u00e8 stato o modificato da un terzo";
  SIZE one_line{};
  // The line is measured in the designed font first, so that the boxes below follow its real
  // width, whichever face the system supplies for Arial.
  const HGDIOBJ old = ::SelectObject(dc, designed.Get());
  ::GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &one_line);
  ::SelectObject(dc, old);
  // Three quarters of the line's width cannot hold it on one line. At half the width the text
  // wraps: a height of 80 has room for several lines of 16 pixels, while 24 has room for one.
  const struct {
    const char* what;
    SIZE box;
    bool word_wrap;
    bool fitted;  // else the designed font
  } cases[] = {
      {"fits on one line", {one_line.cx, 20}, false, false},
      {"a line too long", {one_line.cx * 3 / 4, 20}, false, true},
      {"wrapped within the box", {one_line.cx / 2, 80}, true, false},
      {"wrapped, too tall", {one_line.cx / 2, 24}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GdiFont font = FittedFont(dc, designed.Get(), line, c.box, c.word_wrap);
    // FittedFont returns an empty font when the designed one already fits, which tells the caller
    // to keep that one.
    EXPECT_EQ(font.Get() != nullptr, c.fitted);
    if (!font.Get()) continue;
    EXPECT_TRUE(TextFits(dc, font.Get(), line, c.box, c.word_wrap));
    const int pixels = PixelHeight(font.Get());
    EXPECT_LT(pixels, 16);
    // The largest size that fits: one pixel more does not (in the face the fitted font has).
    LOGFONTW larger{};
    ::GetObjectW(font.Get(), sizeof larger, &larger);
    // The sign is put back so that the height again means character height, as in the font that
    // was read.
    larger.lfHeight = -(pixels + 1);
    const GdiFont next(::CreateFontIndirectW(&larger));
    // Skipped at 15 pixels, where one more is the designed size, already found too large, and when
    // the fitted font has another face, which Arial's sizes would not describe. A fitted size of
    // 13, for example, is tested against 14.
    if (pixels + 1 < 16 && std::wstring(larger.lfFaceName) == L"Arial") {
      EXPECT_FALSE(TextFits(dc, next.Get(), line, c.box, c.word_wrap));
    }
  }
  // A box no size fits: the smallest size, and the text is cut.
  const GdiFont smallest = FittedFont(dc, designed.Get(), line, SIZE{10, 20}, false);
  // Even here a font must come back: an empty one would mean that the designed font fits.
  ASSERT_NE(smallest.Get(), nullptr);
  EXPECT_EQ(PixelHeight(smallest.Get()), kSmallestFittedPixels);
  ::ReleaseDC(nullptr, dc);
}

// The rows of a button's caption as its owner draws it: the bands of rows, right of its glyph,
// that hold a pixel darker than mid-grey, and the darkest pixel's brightest channel.
struct DrawnCaption {
  int lines = 0;
  int darkest = 255;
};

DrawnCaption DrawnCaptionOf(HWND button, int caption_left) {
  RECT place{};
  ::GetClientRect(button, &place);
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, place.right, place.bottom);
  const HGDIOBJ old = ::SelectObject(memory, bitmap);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(::GetDlgCtrlID(button));
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = button;
  item.hDC = memory;
  item.rcItem = place;
  ::SendMessageW(::GetParent(button), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
  DrawnCaption drawn;
  bool in_line = false;
  // The frame's own dark edges lie within 3 pixels of the border.
  for (int y = 3; y < place.bottom - 3; ++y) {
    bool dark = false;
    for (int x = caption_left; x < place.right - 3; ++x) {
      const COLORREF pixel = ::GetPixel(memory, x, y);
      const int brightest = std::max({GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)});
      drawn.darkest = std::min(drawn.darkest, brightest);
      dark = dark || brightest < 128;
    }
    if (dark && !in_line) ++drawn.lines;
    in_line = dark;
  }
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return drawn;
}

// ---- the calls handed to the main thread, the termination request

TEST(MainThreadCallsTest, CallsFromAnotherThreadRunOnTheMainThreadInTheirOrder) {
  MainThreadCalls calls;
  // Neither vector needs a lock: the worker just posts, and the calls that fill them run on this
  // thread.
  std::vector<int> ran;
  std::vector<DWORD> threads;
  // The poster is made on the main thread, before the worker starts, and is then owned by the
  // worker's lambda.
  std::thread worker([&, poster = calls.MakePoster()] {
    // The inner lambda copies i, because the call runs after the loop has moved on; the two
    // vectors can be taken by reference, since they outlive the calls.
    for (int i = 1; i <= 3; ++i)
      EXPECT_TRUE(poster([&, i] {
        ran.push_back(i);
        threads.push_back(::GetCurrentThreadId());
      }));
  });
  // Joining first makes sure that all three calls are waiting before a message is handled.
  worker.join();
  EXPECT_TRUE(ran.empty());  // nothing runs before the main thread handles its messages
  // Handles messages until the condition holds, here until the third call has run.
  RunMessages([&] { return ran.size() == 3; });
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(threads, (std::vector<DWORD>(3, ::GetCurrentThreadId())));
}

TEST(MainThreadCallsTest, OnceClosedOrGoneNoCallIsTakenAndWaitingCallsAreDropped) {
  // Held by pointer so that the object can be destroyed while its poster is still in use.
  auto calls = std::make_unique<MainThreadCalls>();
  const MainThreadCalls::Poster poster = calls->MakePoster();
  bool ran = false;
  // True means that the call was accepted, not that it ran; Close then drops it.
  EXPECT_TRUE(poster([&] { ran = true; }));
  calls->Close();
  EXPECT_FALSE(poster([&] { ran = true; }));
  // Gives the dropped call its chance to run. Without this, ran would be false merely because no
  // message had been handled.
  HandlePendingMessages();
  EXPECT_FALSE(ran);
  calls.reset();
  EXPECT_FALSE(poster([&] { ran = true; }));  // the poster outlives the object
}

TEST(ApplicationTest, ATerminationRequestedBeforeTheLoopEndsItAsSoonAsItRuns) {
  RequestTermination();
  HandlePendingMessages();  // the request's posted call finds no loop to end
  // The posted call is already used up, so Run can end just because the request itself is
  // remembered until it is reset.
  EXPECT_EQ(application->Run(), 0);
  // The request stays set across tests; left in place, it would end the next Run early and fail
  // the later check that no termination was requested.
  ResetTerminationRequest();
}

TEST(ApplicationTest, ATerminationRequestedFromAnotherThreadEndsTheRunningLoop) {
  // The pause gives Run time to enter its loop, so the request has to wake a loop that is already
  // waiting. Should it come earlier, Run still returns 0, as in the test before.
  std::thread requester([] {
    ::Sleep(200);
    RequestTermination();
  });
  EXPECT_EQ(application->Run(), 0);
  // A thread must be joined before its object is destroyed, or the process is terminated.
  requester.join();
  ResetTerminationRequest();
}

// ---- the start window

class StartWindowTest : public ::testing::Test {
 protected:
  // The verification is not started: it would report to a status window that is not there.
  void SetUp() override { SetVerificationStarter(nullptr); }
  // Sets the starter that works with the message loop again for the tests that follow.
  void TearDown() override { SetVerificationStarter(&StartVerificationWithMessageLoop); }
};

TEST_F(StartWindowTest, EveryWindowOfAControlLiesWhereItsLookSays) {
  // The form is declared before the view that refers to it, here and in the tests below, so the
  // view is destroyed first.
  TfrmMain form;
  MainWindowWin32 view(form);
  EXPECT_EQ(ClientSize(view.Handle()), (Rect{0, 0, TfrmMain::kClientWidth, TfrmMain::kClientHeight}));
  // WS_EX_APPWINDOW gives the window a button on the task bar although it has no title bar.
  EXPECT_EQ(ExStyle(view.Handle()) & WS_EX_APPWINDOW, WS_EX_APPWINDOW);
  // WS_CAPTION is made of two style bits, and 0 means that both are absent. The window text is
  // still set, as the next check shows.
  EXPECT_EQ(::GetWindowLongPtrW(view.Handle(), GWL_STYLE) & WS_CAPTION, 0);
  EXPECT_EQ(TextOf(view.Handle()), u"Verbaluce");
  int windows = 0;
  // The control with value 0 is left out; the others that have a window must be children of
  // Panel1.
  for (std::size_t i = 1; i < kMainControlCount; ++i) {
    const auto control = static_cast<MainControl>(i);
    HWND window = view.Control(control);
    if (!window) continue;  // drawn by Panel1
    ++windows;
    const ControlLook& look = form.Look(control);
    SCOPED_TRACE(std::string(look.name));
    EXPECT_EQ(::GetParent(window), view.Control(MainControl::Panel1));
    EXPECT_EQ(PlaceInParent(window), look.bounds);
    EXPECT_EQ(StyleVisible(window), look.visible);
    EXPECT_EQ(::IsWindowEnabled(window) != FALSE, look.enabled);
    EXPECT_EQ(TextOf(window), look.text);
  }
  // The loop silently skips controls without a window, so this count is what fails when one was
  // not created.
  EXPECT_EQ(windows, 15);  // 12 buttons and 3 fields
}

TEST_F(StartWindowTest, TabGoesThroughTheControlsThatTakeTheFocusInTheDescribedOrder) {
  TfrmMain form;
  MainWindowWin32 view(form);
  std::vector<HWND> expected;
  // Follows the described order but leaves out hidden and disabled controls, which the Tab key
  // skips as well.
  for (MainControl control : TfrmMain::kTabOrder)
    if (form.Look(control).visible && form.Look(control).enabled) expected.push_back(view.Control(control));
  EXPECT_EQ(TabStops(view.Handle()), expected);
  EXPECT_EQ(expected.front(), view.Control(MainControl::btnClose));
}

TEST_F(StartWindowTest, TheFirstActivationFillsTheSixSubmenusOnce) {
  TfrmMain form;
  MainWindowWin32 view(form);
  // Activated twice on purpose: filling the menus again would double the counts checked below.
  form.FormActivate();
  form.FormActivate();
  HMENU popup = view.ThemeBookletPopup();
  // Fatal on failure, because the checks below reach into the submenus by position.
  ASSERT_EQ(::GetMenuItemCount(popup), BookletSubmenuCount);
  // Five full submenus of 30 and a last one of 20 make 170 booklets.
  const int counts[BookletSubmenuCount] = {30, 30, 30, 30, 30, 20};
  for (int i = 0; i < BookletSubmenuCount; ++i) {
    EXPECT_EQ(MenuCaption(popup, i), BookletSubmenuCaptions[static_cast<std::size_t>(i)]);
    EXPECT_EQ(::GetMenuItemCount(::GetSubMenu(popup, i)), counts[i]);
  }
  // The first entry of the first submenu and the last of the sixth, position 19 of 20, pin both
  // ends of the order. The 170th entry bears the number 152, so a number is not a position.
  EXPECT_EQ(MenuCaption(::GetSubMenu(popup, 0), 0), u"2 DIO PARLA ANCORA OGGI");
  EXPECT_EQ(MenuCaption(::GetSubMenu(popup, 5), 19), u"152 Gesu’ Cristo");
}

TEST_F(StartWindowTest, EnterInTheNumberFieldReachesTheField) {
  TfrmMain form;
  MainWindowWin32 view(form);
  HWND field = view.Control(MainControl::SucheKundgabe);
  // WM_GETDLGCODE can carry the message in question as its lParam. The test asks the field in the
  // way the dialog keys do before they handle Enter themselves.
  MSG enter{field, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  // The dialog keys would take Enter for the window's default button; the field wants it.
  EXPECT_NE(::SendMessageW(field, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE, 0);
}

// ---- the status window

// A caption that fits on one line only below the legible size is drawn on two lines, in the
// button text's full contrast; one that fits stays on one line.
TEST_F(StartWindowTest, TheOrderFormCaptionIsDrawnOnTwoLinesInFullContrast) {
  TfrmMain form;
  MainWindowWin32 view(form);
  const int caption_left = Scaled(5 + 16 + 4);  // after the glyph at its margin
  const DrawnCaption order_form = DrawnCaptionOf(view.Control(MainControl::btnOrderForm), caption_left);
  EXPECT_EQ(order_form.lines, 2);
  EXPECT_LT(order_form.darkest, 64);
  const DrawnCaption content = DrawnCaptionOf(view.Control(MainControl::btnContent), caption_left);
  EXPECT_EQ(content.lines, 1);
  EXPECT_LT(content.darkest, 64);
}

TEST(StatusWindowTest, ABorderlessTransparentTopmostWindowAtTheLowerLeftOfTheWorkArea) {
  TfrmStatusDialog form;
  // Building the view is enough to place the window, so its position can be checked without Show.
  StatusWindowWin32 view(form);
  RECT outer{};
  ::GetWindowRect(view.Handle(), &outer);
  // Taken from the running desktop, so the expected top depends on the machine and is calculated
  // rather than written down.
  const std::optional<Rect> work = WorkArea();
  ASSERT_TRUE(work);
  EXPECT_EQ(ToDesignRect(outer), (Rect{16, work->Bottom() - TfrmStatusDialog::kOuterHeight - 16,
                                       TfrmStatusDialog::kOuterWidth, TfrmStatusDialog::kOuterHeight}));
  // The outer size checked above includes the frame; this is what remains inside it for the
  // controls.
  EXPECT_EQ(ClientSize(view.Handle()), (Rect{0, 0, 312, 61}));
  // Comparing with the whole mask requires all three styles, where a test against 0 would be
  // content with one.
  EXPECT_EQ(ExStyle(view.Handle()) & (WS_EX_TOPMOST | WS_EX_LAYERED | WS_EX_TOOLWINDOW),
            WS_EX_TOPMOST | WS_EX_LAYERED | WS_EX_TOOLWINDOW);
  BYTE alpha = 0;
  DWORD flags = 0;
  // Fails for a window whose transparency was not set through SetLayeredWindowAttributes, and
  // alpha would then mean nothing.
  ASSERT_TRUE(::GetLayeredWindowAttributes(view.Handle(), nullptr, &alpha, &flags));
  // 192 of 255, about three quarters opaque.
  EXPECT_EQ(alpha, 192);
  EXPECT_EQ(flags & LWA_ALPHA, static_cast<DWORD>(LWA_ALPHA));
  EXPECT_EQ(TextOf(view.Handle()), sStatusVerifyingCD);
  EXPECT_EQ(PlaceInParent(view.Fortschritt), (Rect{8, 48, 300, 8}));
  EXPECT_EQ(PlaceInParent(view.Hinweis), (Rect{8, 8, 300, 33}));
}

TEST(StatusWindowTest, ReportsShowTheTextAndTheMeterWithinItsRange) {
  TfrmStatusDialog form;
  StatusWindowWin32 view(form);
  struct Case {
    int progress;
    int shown;
  };
  // The negative value comes after 105, so the meter must also fall from 100 to 0 and not merely
  // stay at its start.
  for (const Case& c : {Case{0, 0}, Case{55, 55}, Case{100, 100}, Case{105, 100}, Case{-3, 0}}) {
    form.ReportProgress(u"Verifying Installation....", c.progress);
    // Reads the position from the progress bar itself, so the whole way from the report to the
    // control is checked.
    EXPECT_EQ(::SendMessageW(view.Fortschritt, PBM_GETPOS, 0, 0), c.shown) << c.progress;
  }
  EXPECT_EQ(TextOf(view.Hinweis), u"Verifying Installation....");
  form.Show();
  EXPECT_TRUE(StyleVisible(view.Handle()));
  form.HideStatus();
  EXPECT_FALSE(StyleVisible(view.Handle()));
}

// ---- the wrong-CD window

TEST(WrongCdWindowTest, AToolWindowOfItsColourCentredOnTheDesktopThatTheCloseBoxHides) {
  TfrmError form;
  WrongCdWindowWin32 view(form);
  EXPECT_FALSE(StyleVisible(view.Handle()));
  EXPECT_EQ(ClientSize(view.Handle()), (Rect{0, 0, TfrmError::kClientWidth, TfrmError::kClientHeight}));
  EXPECT_EQ(ExStyle(view.Handle()) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
  EXPECT_EQ(ErasedColour(view.Handle()), RGB(250, 239, 216));
  RECT outer{};
  ::GetWindowRect(view.Handle(), &outer);
  // Centred in the work area, or in the whole screen when no work area is known.
  const Rect desktop = WorkArea().value_or(ScreenArea());
  // Left plus right is twice the centre, which avoids halves. One pixel is allowed for rounding: a
  // window 771 wide on a desktop of 1920 starts at 574 and ends at 1345, a sum of 1919 against
  // 1920.
  EXPECT_LE(std::abs((outer.left + outer.right) - (2 * desktop.left + desktop.width)), 1);
  EXPECT_LE(std::abs((outer.top + outer.bottom) - (2 * desktop.top + desktop.height)), 1);
  EXPECT_EQ(TextOf(view.Handle()), sWrongCDCaption);
  for (std::size_t i = 0; i < kWrongCdControlCount; ++i) {
    const auto control = static_cast<WrongCdControl>(i);
    SCOPED_TRACE(std::string(form.Look(control).name));
    EXPECT_EQ(PlaceInParent(view.Control(control)), form.Look(control).bounds);
  }
  EXPECT_EQ(TextOf(view.Control(WrongCdControl::btnClose)), sCloseWindow);
  // The heading, the information and the problems each fit their labels.
  for (WrongCdControl label : {WrongCdControl::TntLabel1, WrongCdControl::Information, WrongCdControl::txtProblems}) {
    SCOPED_TRACE(std::string(form.Look(label).name));
    // An empty label would pass the fitting check without showing anything.
    EXPECT_FALSE(TextOf(view.Control(label)).empty());
    EXPECT_TRUE(LabelTextFits(view.Control(label)));
  }
  // The walk with Tab goes from closing to printing and then to Acrobat, and the labels are not
  // part of it.
  EXPECT_EQ(TabStops(view.Handle()),
            (std::vector<HWND>{view.Control(WrongCdControl::btnClose), view.Control(WrongCdControl::btnPrint),
                               view.Control(WrongCdControl::btnAcrobat)}));

  form.Show();
  EXPECT_TRUE(StyleVisible(view.Handle()));
  ::SendMessageW(view.Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(StyleVisible(view.Handle()));
  // WM_CLOSE has to reach the form too, so that its own state agrees with the hidden window, and
  // it must not ask the program to end.
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(TerminationRequested());
}

// Shown while the start window is active, the window takes the activation and the focus, on its
// first button: keys meant for it do not reach the start window below it.
TEST_F(StartWindowTest, TheWrongCdWindowTakesTheFocusFromTheStartWindowWhenShown) {
  TfrmMain main_form;
  MainWindowWin32 main_view(main_form);
  ::ShowWindow(main_view.Handle(), SW_SHOWNORMAL);
  ::SetForegroundWindow(main_view.Handle());
  HandlePendingMessages();
  ASSERT_EQ(::GetActiveWindow(), main_view.Handle());
  ASSERT_EQ(::GetFocus(), main_view.Control(MainControl::btnClose));

  TfrmError form;
  WrongCdWindowWin32 view(form);
  form.Show();
  HandlePendingMessages();
  EXPECT_EQ(::GetActiveWindow(), view.Handle());
  EXPECT_EQ(::GetForegroundWindow(), view.Handle());
  EXPECT_EQ(::GetFocus(), view.Control(WrongCdControl::btnClose));
}

// ---- the message dialog

TEST(NoticeDialogTest, ItsButtonEndsTheModalShowWithOkAndItsCloseBoxWithNothing) {
  TfrmErrorDialogUnicode form;
  form.SetNotice(u"La Comunicazione numero 9999", u"Errore \u0141", u"OK");
  NoticeDialogWin32 dialog(form);
  EXPECT_EQ(ClientSize(dialog.Handle()),
            (Rect{0, 0, TfrmErrorDialogUnicode::kClientWidth, TfrmErrorDialogUnicode::kClientHeight}));
  EXPECT_EQ(ExStyle(dialog.Handle()) & WS_EX_TOPMOST, WS_EX_TOPMOST);
  EXPECT_EQ(TextOf(dialog.Handle()), u"Errore ?");  // the caption goes through the code page
  EXPECT_EQ(TextOf(dialog.lblText), u"La Comunicazione numero 9999");
  EXPECT_EQ(PlaceInParent(dialog.lblText), (Rect{8, 8, 345, 81}));
  EXPECT_EQ(PlaceInParent(dialog.btnClose), (Rect{144, 96, 81, 25}));

  ::PostMessageW(dialog.btnClose, BM_CLICK, 0, 0);
  EXPECT_EQ(dialog.ShowModal(), TfrmErrorDialogUnicode::kModalResultOk);
  ::PostMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(dialog.ShowModal(), 0);
  // Escape ends it as the close box does (the close box's message, posted after it, still waits).
  PostKey(dialog.btnClose, VK_ESCAPE);
  ::PostMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(dialog.ShowModal(), 0);
  EXPECT_TRUE(TakeWaitingClose(dialog.Handle()));
}

// ---- the result windows

TEST(FulltextWindowTest, ListsTheHitsAndPrintsTheSelectedOne) {
  // Declared before the form, whose print callback refers to it.
  std::vector<std::u16string> printed;
  TfrmSuchVolltext form([&](const std::u16string& number) {
    printed.push_back(number);
    return true;
  });
  form.SetSearchText(u"libusca");
  // The hits are set before the view exists, so the view must take over what the form already
  // holds when it is built.
  form.ShowHits({u"0003", u"0093"});
  FulltextWindowWin32 view(nullptr, form);
  EXPECT_EQ(ClientSize(view.Handle()), (Rect{0, 0, TfrmSuchVolltext::kClientWidth, TfrmSuchVolltext::kClientHeight}));
  EXPECT_EQ(ExStyle(view.Handle()) & WS_EX_DLGMODALFRAME, WS_EX_DLGMODALFRAME);
  EXPECT_EQ(TextOf(view.Handle()), sSearchResult);
  EXPECT_EQ(ListLines(view.BegriffBox), form.Look(FulltextControl::BegriffBox).lines);
  EXPECT_EQ(ListLines(view.BegriffBox).size(), 2u);
  // The height of a line in pixels, asked from the list itself.
  EXPECT_EQ(::SendMessageW(view.BegriffBox, LB_GETITEMHEIGHT, 0, 0), 14);
  EXPECT_EQ(TextOf(view.btnPrint), sPrint);
  EXPECT_TRUE(LabelTextFits(view.txtNotify));

  ::SendMessageW(view.btnPrint, BM_CLICK, 0, 0);  // nothing selected: nothing happens
  EXPECT_TRUE(printed.empty());
  // Rows count from 0, so row 1 is the second hit, 0093, and the callback receives that number.
  SelectLine(view.BegriffBox, 1);
  ::SendMessageW(view.btnPrint, BM_CLICK, 0, 0);
  EXPECT_EQ(printed, (std::vector<std::u16string>{u"0093"}));
}

// Enter in a list with a selected line is a double-click on it; Escape closes the window, also
// from the memo, which takes every other key.
class EnterRecordingWindow : public ControlWindow {
 public:
  EnterRecordingWindow() {
    Create({L"VerbaluceEnterTest"}, WS_POPUP, WS_EX_CONTROLPARENT, RECT{0, 0, 200, 200}, nullptr);
    ControlLook look;
    look.bounds = {0, 0, 100, 100};
    look.lines = {u"0003", u"0093"};
    list = MakeList(Handle(), look, 100, nullptr);
  }
  ~EnterRecordingWindow() override { Destroy(); }
  HWND list = nullptr;
  int double_clicks = 0;
  int escapes = 0;

 protected:
  void Command(HWND control, int code) override {
    if (control == list && code == LBN_DBLCLK) ++double_clicks;
  }
  void Escape() override { ++escapes; }
};

TEST(ControlWindowTest, EnterInAListOpensItsSelectedLineAndEscapeReachesTheWindow) {
  EnterRecordingWindow window;
  ::ShowWindow(window.Handle(), SW_SHOWNOACTIVATE);
  ::SetFocus(window.list);
  // Handles the keys' messages, ending when none waits.
  const auto handle_keys = [] {
    RunMessages([] {
      MSG waiting;
      return !::PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE);
    });
  };
  PostKey(window.list, VK_RETURN);
  handle_keys();
  EXPECT_EQ(window.double_clicks, 0);  // no line selected: nothing
  ::SendMessageW(window.list, LB_SETCURSEL, 1, 0);
  PostKey(window.list, VK_RETURN);
  handle_keys();
  EXPECT_EQ(window.double_clicks, 1);
  EXPECT_EQ(window.escapes, 0);
  PostKey(window.list, VK_ESCAPE);
  handle_keys();
  EXPECT_EQ(window.escapes, 1);
}

TEST(FulltextWindowTest, EscapeClosesTheWindow) {
  TfrmSuchVolltext form([](const std::u16string&) { return true; });
  form.SetSearchText(u"libusca");
  form.ShowHits({u"0003", u"0093"});
  FulltextWindowWin32 view(nullptr, form);
  PostKey(view.BegriffBox, VK_ESCAPE);
  ::PostMessageW(view.Handle(), WM_CLOSE, 0, 0);
  view.ShowModal();
  EXPECT_TRUE(TakeWaitingClose(view.Handle()));  // Escape ended the show, not the close box
}

TEST(TopicWindowTest, SelectingAHitShowsItsDescriptionAndItsProclamations) {
  TfrmSuchThemen form([](const std::u16string&) { return true; });
  // The hits are given by topic number, while the list shows the topics' titles.
  form.ShowHits({"002", "003"});
  form.SetSearchText(u"dio");
  TopicWindowWin32 view(nullptr, form);
  EXPECT_EQ(ClientSize(view.Handle()), (Rect{0, 0, TfrmSuchThemen::kClientWidth, TfrmSuchThemen::kClientHeight}));
  // WS_THICKFRAME makes the window's border one that the user can drag to resize it.
  EXPECT_NE(::GetWindowLongPtrW(view.Handle(), GWL_STYLE) & WS_THICKFRAME, 0);
  HWND hits = view.Control(TopicControl::BegriffBox);
  EXPECT_EQ(ListLines(hits), (std::vector<std::u16string>{u"DIO PARLA ANCORA OGGI", u"La Questione su Dio"}));
  EXPECT_TRUE(ListLines(view.Control(TopicControl::X)).empty());

  SelectLine(hits, 1);
  // The selected row is also the index into HitTopics, so row 1 must bring the description of
  // topic 003.
  EXPECT_EQ(TextOf(view.Control(TopicControl::Subtitle)), form.HitTopics[1]->Description);
  EXPECT_EQ(ListLines(view.Control(TopicControl::X)), form.Look(TopicControl::X).lines);
  // Keeps the comparison above from passing with two empty lists.
  EXPECT_FALSE(form.Look(TopicControl::X).lines.empty());
  for (std::size_t i = 0; i < kTopicControlCount; ++i) {
    const auto control = static_cast<TopicControl>(i);
    const Rect& bounds = form.Look(control).bounds;
    if (bounds.width == 0) continue;  // as large as its text
    SCOPED_TRACE(std::string(form.Look(control).name));
    EXPECT_EQ(PlaceInParent(view.Control(control)), bounds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // ProcessStart comes before the application object is built, and ProcessEnd after the inner
  // block has destroyed it.
  ProcessStart();
  int result = 0;
  {
    TAutorunApplication app;
    application = &app;
    // Kept outside the block so that the result of the tests can be the exit status after the
    // clean-up.
    result = RUN_ALL_TESTS();
    application = nullptr;
  }
  ProcessEnd();
  return result;
}
