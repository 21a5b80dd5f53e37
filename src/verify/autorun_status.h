// The status window: a small borderless, semi-transparent window at the lower left of the
// desktop that shows what the disc verification is doing and how far it has come.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

#include "verify/autorun_check.h"

class QLabel;
class QProgressBar;

class TfrmStatusDialog : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmStatusDialog(QWidget* parent = nullptr);

  // Places the window 16 pixels from the screen's left edge with its lower edge 16 pixels above
  // the work area's bottom; at 50, 50 when the work area is not known.
  void PlaceForWorkArea(const std::optional<QRect>& work_area, const QRect& screen);

  // The verification's reports, on the main thread: the label's text and the meter's value
  // (drawn as 0 below 0 and as full above 100), both repainted at once.
  void ReportProgress(const QString& text, int progress);
  // The verification has run to its end.
  void HideStatus();

  QLabel* Hinweis = nullptr;
  QProgressBar* Fortschritt = nullptr;

 private:
  void FormCreate();
};

// The process-wide status window, created after the start window (visible).
extern TfrmStatusDialog* frmStatusDialog;

// Starts the verification thread; its progress reaches frmStatusDialog through the main loop
// (looked up at each report, since the window is created after the start window). Called by the
// start window's creation (its last step). The thread is stopped and waited for when the
// application ends its loop or is destroyed.
void StartCDVerification();
// The same with other options (tests: another trusted key).
void StartCDVerification(VerificationOptions options);
