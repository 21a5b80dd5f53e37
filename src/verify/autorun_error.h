// The wrong-CD window TfrmError as behaviour, without a toolkit: it tells the user that the disc
// has been modified or damaged and offers the order form for a new disc, the reader's installer
// and the end of the program. The process-wide frmError is shown by the start window's timer
// once the verification has failed.
//
// The window's views (autorun_error_qt.h, autorun_error_win32.h) make the controls with their
// pictures from its table, attach themselves, call FormCreate, and forward the button clicks and
// the close box.
#pragma once

#include <array>
#include <cstddef>

#include "base/autorun_resource.h"
#include "base/window_layout.h"
#include "base/window_table.h"

enum class WrongCdControl {
  TntLabel1, Image1, Information, txtProblems, btnAcrobat, btnPrint, btnClose,
  kCount  // not a control: the number of them
};
inline constexpr std::size_t kWrongCdControlCount = kCountOf<WrongCdControl>;

// The pictures of the window's buttons (16 x 16), the glyphs of its table.
enum class ButtonPicture { InstallReader, PrintOrderForm, CloseWindow };
constexpr int PictureIndex(ButtonPicture picture) { return static_cast<int>(picture); }

// What the wrong-CD window asks of its view.
class WrongCdWindowView {
 public:
  virtual ~WrongCdWindowView() = default;
  // The window's look (caption, colour) and the texts of its controls have changed: show them.
  virtual void ShowLooks() = 0;
  virtual void SetWindowShown(bool shown) = 0;
};

class TfrmError {
 public:
  // The design's description: hidden, the texts not yet set.
  TfrmError();
  TfrmError(const TfrmError&) = delete;
  TfrmError& operator=(const TfrmError&) = delete;

  // The view the window reaches (borrowed; nullptr: none). A view attaches itself for its lifetime.
  void SetView(WrongCdWindowView* view) { view_ = view; }

  // A tool window (small title bar with a close box), centred on the desktop.
  static constexpr int kClientWidth = 775;
  static constexpr int kClientHeight = 446;
  // The client area centred on the desktop: the whole screen, whatever a task bar covers of it
  // (screen coordinates).
  static Rect PlaceOnDesktop(const Rect& screen);

  const WindowLook& Window() const { return window_; }
  const ControlLook& Look(WrongCdControl control) const { return looks_[IndexOf(control)]; }
  bool Visible() const { return visible_; }

  // The window's colour and the program texts of its title and controls; the reader's installer is
  // offered only where this system starts it (StartsOnThisSystem).
  void FormCreate();

  // btnCloseClick requests termination: the whole program ends. The other two open their
  // documents without the verification test, since the window is shown only after a failed
  // verification, but each only once it has passed its check before use (CheckBeforeUse); one
  // that fails it is not opened, and the notice sChangedFileNotice is shown instead.
  void btnCloseClick();
  void btnPrintClick();
  void btnAcrobatClick();
  // A click on a button: its handler (its row's).
  void Click(WrongCdControl control);

  // The close box only hides the window; the program goes on.
  void FormClose();

  void Show();

  // The window's controls; FormCreate puts in the texts.
  using ControlRow = ::ControlRow<WrongCdControl, TfrmError>;
  static constexpr ControlRow kControls[] = {
      {.id = WrongCdControl::TntLabel1, .name = "TntLabel1", .kind = ControlKind::Label, .bounds = {0, 4, 775, 36},
       .text = sWrongCDHeading, .font = PixelFont("Arial", 32), .centred = true},
      {.id = WrongCdControl::Image1, .name = "Image1", .kind = ControlKind::Picture, .bounds = {16, 48, 241, 297},
       .accessible_name = u"Ritratto"},
      {.id = WrongCdControl::Information, .name = "Information", .kind = ControlKind::Label,
       .bounds = {272, 48, 489, 305}, .text = sWrongCDInformation,
       .font = {.family = "Arial", .size = 16, .bold = true}, .wrap = true},
      {.id = WrongCdControl::txtProblems, .name = "txtProblems", .kind = ControlKind::Label,
       .bounds = {16, 352, 241, 41}, .text = sOrderFormHint, .wrap = true},
      {.id = WrongCdControl::btnAcrobat, .name = "btnAcrobat", .kind = ControlKind::Button,
       .bounds = {64, 400, 153, 28}, .text = sInstallAcrobat, .glyph = PictureIndex(ButtonPicture::InstallReader),
       .tab = 2, .click = &TfrmError::btnAcrobatClick},
      {.id = WrongCdControl::btnPrint, .name = "btnPrint", .kind = ControlKind::Button, .bounds = {448, 400, 153, 28},
       .text = sPrintOrderForm, .glyph = PictureIndex(ButtonPicture::PrintOrderForm), .tab = 1,
       .click = &TfrmError::btnPrintClick},
      {.id = WrongCdControl::btnClose, .name = "btnClose", .kind = ControlKind::Button, .bounds = {608, 400, 153, 28},
       .text = sCloseWindow, .glyph = PictureIndex(ButtonPicture::CloseWindow), .tab = 0,
       .click = &TfrmError::btnCloseClick},
  };
  // The controls in tab order.
  static constexpr auto kTabOrder = TabOrderOf<TabStopCount(kControls)>(kControls);

 private:
  ControlLook& MutableLook(WrongCdControl control) { return looks_[IndexOf(control)]; }

  WrongCdWindowView* view_ = nullptr;
  WindowLook window_;
  std::array<ControlLook, kWrongCdControlCount> looks_;
  bool visible_ = false;
};

static_assert(IsTableOf<WrongCdControl>(TfrmError::kControls),
              "TfrmError::kControls: a row for every WrongCdControl, in its order");
static_assert(NamesAreUnique(TfrmError::kControls), "one name, one control");
static_assert(TabOrderIsComplete(TfrmError::kControls), "TfrmError::kControls: tab positions 0 to n - 1");
static_assert(ClicksAreBound(TfrmError::kControls), "TfrmError::kControls: every button runs something");
// The views make the buttons in tab order.
static_assert(CountOfKind(TfrmError::kControls, ControlKind::Button) == TfrmError::kTabOrder.size(),
              "TfrmError::kControls: the buttons, and only they, are in the tab order");

// The process-wide wrong-CD window, created hidden after the status window.
extern TfrmError* frmError;
