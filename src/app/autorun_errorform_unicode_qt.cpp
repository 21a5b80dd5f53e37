/*
 * Builds a QDialog from the form's window and control descriptions and shows it modally. A button
 * click goes to the form, whose handler comes back through CloseModal to end exec. The form's
 * texts are read once, in the constructor, so they must be set before the view is made.
 */
#include "app/autorun_errorform_unicode_qt.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <array>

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
  std::array<QWidget*, kNoticeControlCount> controls{};
  for (const TfrmErrorDialogUnicode::ControlRow& row : TfrmErrorDialogUnicode::kControls) {
    const ControlLook& shown = form_.Look(row.id);
    if (row.kind == ControlKind::Label) {
      auto* label = new QLabel(this);
      PlaceControl(label, shown);
      // Without this Qt guesses the format, and a text that looks like HTML would be shown as
      // markup.
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(row.wrap);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setAttribute(Qt::WA_TranslucentBackground);
      label->setText(ToDisplayText(shown.text));
      controls[IndexOf(row.id)] = label;
    } else if (row.kind == ControlKind::Button) {
      auto* button = new QPushButton(this);
      PlaceControl(button, shown);
      button->setDefault(true);
      button->setText(ToQString(shown.text));
      connect(button, &QPushButton::clicked, this, [this, id = row.id] { form_.Click(id); });
      controls[IndexOf(row.id)] = button;
    }
  }
  // The casts hold because the table gives lblText the kind Label and btnClose the kind Button.
  lblText = static_cast<QLabel*>(controls[IndexOf(NoticeControl::lblText)]);
  btnClose = static_cast<QPushButton*>(controls[IndexOf(NoticeControl::btnClose)]);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // For an available area of 1920 x 1040 at the origin and a size of 361 x 142, the centre is
    // (959, 519) and the top left corner (779, 449).
    QRect centred(QPoint(0, 0), size());
    centred.moveCenter(screen->availableGeometry().center());
    move(centred.topLeft());
  }
  form_.SetView(this);
}

// The form outlives the view and must not keep a pointer to it.
NoticeDialogQt::~NoticeDialogQt() { form_.SetView(nullptr); }

void NoticeDialogQt::CloseModal(int result) { done(result); }

void ShowNoticeDialog(std::u16string_view text, std::u16string_view caption, std::u16string_view button) {
  ShowNoticeWith(text, caption, button, [](TfrmErrorDialogUnicode& form) {
    NoticeDialogQt dialog(form);
    dialog.exec();
  });
}
