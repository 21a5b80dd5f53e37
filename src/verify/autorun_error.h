// The wrong-CD window: tells the user that the disc has been modified or damaged and offers the
// order form for a new disc, the reader's installer and the end of the program.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class TfrmError : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmError(QWidget* parent = nullptr);

  QLabel* TntLabel1 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Information = nullptr;
  QLabel* txtProblems = nullptr;
  QPushButton* btnAcrobat = nullptr;
  QPushButton* btnPrint = nullptr;
  QPushButton* btnClose = nullptr;

  // The buttons open their documents without the verification test: the window is shown only
  // after a failed verification.
  void btnCloseClick();
  void btnPrintClick();
  void btnAcrobatClick();

 protected:
  // The close box only hides the window; the program goes on.
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
};

// The process-wide wrong-CD window, created hidden after the status window.
extern TfrmError* frmError;
