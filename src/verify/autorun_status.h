// The status window TfrmStatusDialog as behaviour, without a toolkit: a small borderless,
// semi-transparent window at the lower left of the desktop that shows what the disc
// verification is doing and how far it has come; the process-wide frmStatusDialog that the
// verification's reports reach; and the start of the verification with those reports.
//
// The window's views (autorun_status_qt.h, autorun_status_win32.h) make the label and the meter
// from its table, attach themselves, call FormCreate and show what the behaviour says; the
// application object installs how the verification's reports reach its message loop
// (SetVerificationStarter).
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/autorun_resource.h"
#include "base/window_layout.h"
#include "base/window_table.h"
#include "verify/autorun_check.h"

enum class StatusControl {
  Fortschritt, Hinweis,
  kCount  // not a control: the number of them
};
inline constexpr std::size_t kStatusControlCount = kCountOf<StatusControl>;

// The primary screen and its work area (the part of it that the task bar does not cover), in
// screen coordinates; no work area when the system cannot tell it.
struct DesktopArea {
  Rect screen;
  std::optional<Rect> work_area;
};

// What the status window asks of its view.
class StatusWindowView {
 public:
  virtual ~StatusWindowView() = default;
  virtual DesktopArea Desktop() const = 0;
  // The window's caption has changed: show it again.
  virtual void ShowWindowLook() = 0;
  // Hinweis and Fortschritt have changed: show them at once (the verification waits meanwhile).
  virtual void ShowProgress() = 0;
  // Moves the window's outer top-left corner to a screen point.
  virtual void PlaceWindow(int left, int top) = 0;
  virtual void SetWindowShown(bool shown) = 0;
};

class TfrmStatusDialog {
 public:
  // The design's description: visible, the meter at 0, Hinweis empty.
  TfrmStatusDialog();
  TfrmStatusDialog(const TfrmStatusDialog&) = delete;
  TfrmStatusDialog& operator=(const TfrmStatusDialog&) = delete;

  // The view the window reaches (borrowed; nullptr: none). A view attaches itself for its lifetime.
  void SetView(StatusWindowView* view) { view_ = view; }

  // No border icons, a border of 2 pixels around the client area, always on top, alpha blending
  // with 192 of 255.
  static constexpr int kBorderWidth = 2;
  static constexpr int kAlphaBlendValue = 192;
  static constexpr int kOuterWidth = 312 + 2 * kBorderWidth;
  static constexpr int kOuterHeight = 61 + 2 * kBorderWidth;

  const WindowLook& Window() const { return window_; }
  const ControlLook& Look(StatusControl control) const { return looks_[IndexOf(control)]; }
  bool Visible() const { return visible_; }
  // The window's outer top-left corner on the screen, as last placed.
  int Left() const { return left_; }
  int Top() const { return top_; }

  // Asks the view for the desktop, sets the meter to 0, places the window and sets its title.
  void FormCreate();

  // 16 pixels from the screen's left edge with its lower edge 16 pixels above the work area's
  // bottom; at 50, 50 when the work area is not known.
  void PlaceForWorkArea(const std::optional<Rect>& work_area, const Rect& screen);

  // The verification's reports, on the main thread: the label's text and the meter's value, which
  // the meter draws as 0 below 0 and as full above 100; both are shown at once.
  void ReportProgress(std::u16string_view text, int progress);
  // The verification has run to its end: the window is hidden.
  void HideStatus();
  void Show();

  // A file's check before its use reads a big file: its progress (0 to 100) is shown over the
  // verification's, under sStatusVerifyingInstallation, with the window shown. The verification's
  // reports meanwhile are kept; EndFileCheck shows them again, and hides the window again when it
  // was hidden or the verification has ended meanwhile.
  void ReportFileCheck(int progress);
  void EndFileCheck();

  // The window's controls: the meter (0 to 100) and the label with the verification's text, empty
  // at first.
  using ControlRow = ::ControlRow<StatusControl, TfrmStatusDialog>;
  static constexpr ControlRow kControls[] = {
      {.id = StatusControl::Fortschritt, .name = "Fortschritt", .kind = ControlKind::Meter, .bounds = {8, 48, 300, 8},
       .accessible_name = sStatusVerifyingCD},
      {.id = StatusControl::Hinweis, .name = "Hinweis", .kind = ControlKind::Label, .bounds = {8, 8, 300, 33},
       .wrap = true},
  };

 private:
  // The label's text and the meter's value (clamped), shown at once.
  void ShowReport(std::u16string_view text, int progress);

  // What the verification reported last, kept while a file check shows its progress.
  struct KeptReport {
    std::u16string text;
    int progress = 0;
    bool visible = true;
  };

  StatusWindowView* view_ = nullptr;
  WindowLook window_;
  std::array<ControlLook, kStatusControlCount> looks_;
  bool visible_ = true;
  std::optional<KeptReport> kept_;  // while a file check shows its progress
  int left_ = 0;
  int top_ = 0;
};

static_assert(IsTableOf<StatusControl>(TfrmStatusDialog::kControls),
              "TfrmStatusDialog::kControls: a row for every StatusControl, in its order");
static_assert(NamesAreUnique(TfrmStatusDialog::kControls), "one name, one control");

// The process-wide status window, created after the start window (visible).
extern TfrmStatusDialog* frmStatusDialog;

// How the window layer runs a verification with its message loop: starts the verification
// thread (StartVerificationThread) with the reports of main_thread handed to the loop, and stops
// it when the loop ends.
using VerificationStarter =
    std::function<void(std::shared_ptr<VerificationProgress> main_thread, VerificationOptions options)>;
// Installed by the application object (nullptr removes it). Main thread only.
void SetVerificationStarter(VerificationStarter starter);

// Starts the verification thread at lower priority through the installed starter; its reports
// reach frmStatusDialog on the main thread (looked up at each report, since the window is created
// after the start window). Called by the start window's creation (its last step). Without a
// starter (no message loop to report to) nothing starts.
void StartCDVerification();
// The same with other options (tests: another trusted key).
void StartCDVerification(VerificationOptions options);
