// The Qt view of the wrong-CD window (TfrmError, autorun_error.h): a tool window with the
// portrait, the texts and three buttons with pictures.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

#include "verify/autorun_error.h"

class QLabel;
class QPushButton;

class WrongCdWindowQt : public QWidget, private WrongCdWindowView {
  Q_OBJECT
 public:
  // The window of form (borrowed; it must outlive the view): attaches itself and runs the form's
  // FormCreate. Hidden until the form is shown.
  explicit WrongCdWindowQt(TfrmError& form);
  ~WrongCdWindowQt() override;

  TfrmError& Form() const { return form_; }

  // The controls, named as the window description names them.
  QLabel* TntLabel1 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Information = nullptr;
  QLabel* txtProblems = nullptr;
  QPushButton* btnAcrobat = nullptr;
  QPushButton* btnPrint = nullptr;
  QPushButton* btnClose = nullptr;

 protected:
  // The close box: the form decides (it only hides the window).
  void closeEvent(QCloseEvent* event) override;
  // Watches the modal box that was open when the window was shown, for its end.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowLooks() override;
  void SetWindowShown(bool shown) override;
  // Raises the window (when it is shown) and makes it the active one.
  void TakeFocus();

  TfrmError& form_;
  QPointer<QWidget> modal_box_;  // the modal box above the window, until it hides
  std::array<QWidget*, kWrongCdControlCount> controls_{};  // made from TfrmError::kControls
};
