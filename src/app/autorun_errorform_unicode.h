// The program's own message dialog: a short Unicode text, a caption and one button.
#pragma once

#include <QDialog>

#include <string_view>

#include "base/autorun_resource.h"

class QLabel;
class QPushButton;

class TfrmErrorDialogUnicode : public QDialog {
  Q_OBJECT
 public:
  // The dialog has no owner window; it stays on top and is centred on the desktop.
  TfrmErrorDialogUnicode();

  QLabel* lblText;
  QPushButton* btnClose;

  // Client size: the outer 369 x 169 of the design less a classic frame (4-pixel borders,
  // 19-pixel title bar).
  static constexpr int kClientWidth = 361;
  static constexpr int kClientHeight = 142;

 private:
  void btnCloseClick();
};

// ShowNotice as the window layer installs it: a new dialog, shown modally and destroyed.
void ShowNoticeDialog(std::u16string_view text, std::u16string_view caption, std::u16string_view button);
