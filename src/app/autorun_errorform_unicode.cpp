#include "app/autorun_errorform_unicode.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "base/widget_text_qt.h"

TfrmErrorDialogUnicode::TfrmErrorDialogUnicode()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                           Qt::WindowCloseButtonHint) {
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  resize(kClientWidth, kClientHeight);

  // Fixed size, no layout: a long text is cut off at the label's lower edge.
  lblText = new QLabel(this);
  lblText->setObjectName(QStringLiteral("lblText"));
  lblText->setGeometry(8, 8, 345, 81);
  lblText->setTextFormat(Qt::PlainText);
  lblText->setWordWrap(true);
  lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblText->setAttribute(Qt::WA_TranslucentBackground);

  btnClose = new QPushButton(this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setGeometry(144, 96, 81, 25);
  btnClose->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, &TfrmErrorDialogUnicode::btnCloseClick);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect centred(QPoint(0, 0), size());
    centred.moveCenter(screen->availableGeometry().center());
    move(centred.topLeft());
  }
}

void TfrmErrorDialogUnicode::btnCloseClick() { done(QDialog::Accepted); }

void ShowNoticeDialog(std::u16string_view text, std::u16string_view caption, std::u16string_view button) {
  TfrmErrorDialogUnicode dialog;
  dialog.lblText->setText(ToDisplayText(text));
  dialog.setWindowTitle(ThroughAnsiCodePage(caption));
  dialog.btnClose->setText(ToQString(button));
  dialog.exec();
}
