// STUB: the status window; its developer replaces this file, keeping the names below.
#pragma once

#include <QWidget>

class TfrmStatusDialog : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmStatusDialog(QWidget* parent = nullptr);
};

// The process-wide status window, created after the start window (visible).
extern TfrmStatusDialog* frmStatusDialog;

// Starts the verification thread; its progress reaches frmStatusDialog through the main loop.
// Called by the start window's creation (its last step).
void StartCDVerification();
