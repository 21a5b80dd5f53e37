// STUB: the wrong-CD window; its developer replaces this file, keeping the names below.
#pragma once

#include <QWidget>

class TfrmError : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmError(QWidget* parent = nullptr);
};

// The process-wide wrong-CD window, created hidden after the status window.
extern TfrmError* frmError;
