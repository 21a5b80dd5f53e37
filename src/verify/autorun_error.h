// The wrong-CD window TfrmError as behaviour, without a toolkit: it tells the user that the disc
// has been modified or damaged and offers the order form for a new disc, the reader's installer
// and the end of the program. The process-wide frmError is shown by the start window's timer
// once the verification has failed.
//
// The window layer's view (autorun_error_qt.h) places the controls with their pictures,
// attaches itself, calls FormCreate, and forwards the button clicks and the close box.
#pragma once

#include <array>
#include <cstddef>

#include "base/window_layout.h"

enum class WrongCdControl { TntLabel1, Image1, Information, txtProblems, btnAcrobat, btnPrint, btnClose };
inline constexpr std::size_t kWrongCdControlCount = 7;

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
  // The controls in tab order.
  static constexpr std::array<WrongCdControl, 3> kTabOrder = {WrongCdControl::btnClose, WrongCdControl::btnPrint,
                                                              WrongCdControl::btnAcrobat};

  const WindowLook& Window() const { return window_; }
  const ControlLook& Look(WrongCdControl control) const { return looks_[static_cast<std::size_t>(control)]; }
  bool Visible() const { return visible_; }

  // The window's colour and the program texts of its title and controls.
  void FormCreate();

  // btnCloseClick requests termination: the whole program ends. The other two open their
  // documents without the verification test, since the window is shown only after a failed
  // verification, but each only once it has passed its check before use (CheckBeforeUse); one
  // that fails it is not opened, and the notice sChangedFileNotice is shown instead.
  void btnCloseClick();
  void btnPrintClick();
  void btnAcrobatClick();

  // The close box only hides the window; the program goes on.
  void FormClose();

  void Show();

 private:
  ControlLook& MutableLook(WrongCdControl control) { return looks_[static_cast<std::size_t>(control)]; }

  WrongCdWindowView* view_ = nullptr;
  WindowLook window_;
  std::array<ControlLook, kWrongCdControlCount> looks_;
  bool visible_ = false;
};

// The process-wide wrong-CD window, created hidden after the status window.
extern TfrmError* frmError;
