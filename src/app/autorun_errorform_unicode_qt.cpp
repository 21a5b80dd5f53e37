#include "app/autorun_errorform_unicode_qt.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "ui/widget_text_qt.h"
#include "ui/window_layout_qt.h"

NoticeDialogQt::NoticeDialogQt(TfrmErrorDialogUnicode& form)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                           Qt::WindowCloseButtonHint),
      form_(form) {
  const WindowLook& look = form_.Window();
  setFont(ToQFont(look.font));
  resize(look.width, look.height);
  setWindowTitle(ToQString(look.caption));

  // Fixed size, no layout: a long text is cut off at the label's lower edge.
  const ControlLook& text = form_.Look(NoticeControl::lblText);
  lblText = new QLabel(this);
  PlaceControl(lblText, text);
  lblText->setTextFormat(Qt::PlainText);
  lblText->setWordWrap(true);
  lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblText->setAttribute(Qt::WA_TranslucentBackground);
  lblText->setText(ToDisplayText(text.text));

  btnClose = new QPushButton(this);
  PlaceControl(btnClose, form_.Look(NoticeControl::btnClose));
  btnClose->setDefault(true);
  btnClose->setText(ToQString(form_.Look(NoticeControl::btnClose).text));
  connect(btnClose, &QPushButton::clicked, this, [this] { form_.btnCloseClick(); });

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect centred(QPoint(0, 0), size());
    centred.moveCenter(screen->availableGeometry().center());
    move(centred.topLeft());
  }
  form_.SetView(this);
}

NoticeDialogQt::~NoticeDialogQt() { form_.SetView(nullptr); }

void NoticeDialogQt::CloseModal(int result) { done(result); }

void ShowNoticeDialog(std::u16string_view text, std::u16string_view caption, std::u16string_view button) {
  ShowNoticeWith(text, caption, button, [](TfrmErrorDialogUnicode& form) {
    NoticeDialogQt dialog(form);
    dialog.exec();
  });
}
