// The Qt view of the message dialog (TfrmErrorDialogUnicode, autorun_errorform_unicode.h), and
// ShowNotice as the window layer installs it.
#pragma once

#include <QDialog>

#include <string_view>

#include "app/autorun_errorform_unicode.h"

class QLabel;
class QPushButton;

class NoticeDialogQt : public QDialog, private NoticeDialogView {
  Q_OBJECT
 public:
  // The dialog of form (borrowed; it must outlive the view), with no owner window; it stays on
  // top and is centred on the desktop.
  explicit NoticeDialogQt(TfrmErrorDialogUnicode& form);
  ~NoticeDialogQt() override;

  QLabel* lblText;
  QPushButton* btnClose;

 private:
  void CloseModal(int result) override;

  TfrmErrorDialogUnicode& form_;
};

// ShowNotice's handler: a new dialog, shown modally and destroyed.
void ShowNoticeDialog(std::u16string_view text, std::u16string_view caption, std::u16string_view button);
