#include "verify/autorun_error_qt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "ui/window_layout_qt.h"
#include "verify/wrong_cd_artwork_qt.h"

namespace {

// A program text for a label: its line breaks (line feed, carriage return) as Qt's.
QString Text(std::u16string_view text) {
  QString out = QString::fromStdU16String(std::u16string(text));
  // The pair is matched in this order only, line feed first: "a\n\rb" becomes "a\nb", while a lone
  // line feed passes through unchanged.
  out.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  return out;
}

QPushButton* MakeButton(QWidget* parent, const ControlLook& look) {
  auto* button = new QPushButton(parent);
  PlaceControl(button, look);
  button->setIcon(QIcon(ButtonPixmap(static_cast<ButtonPicture>(look.glyph))));
  button->setIconSize(QSize(16, 16));
  return button;
}

QLabel* MakeLabel(QWidget* parent, const TfrmError::ControlRow& row, const ControlLook& look) {
  auto* label = new QLabel(parent);
  PlaceControl(label, look);
  label->setAlignment((row.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
  if (row.wrap) label->setWordWrap(true);
  return label;
}

}  // namespace

WrongCdWindowQt::WrongCdWindowQt(TfrmError& form)
    : QWidget(nullptr, Qt::Window | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      form_(form) {
  using C = WrongCdControl;
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(form_.Window().width, form_.Window().height);
  setFont(ToQFont(form_.Window().font));

  for (const TfrmError::ControlRow& row : TfrmError::kControls) {
    const ControlLook& look = form_.Look(row.id);
    if (row.kind == ControlKind::Label) {
      controls_[IndexOf(row.id)] = MakeLabel(this, row, look);
    } else if (row.kind == ControlKind::Picture) {
      auto* picture = new QLabel(this);
      PlaceControl(picture, look);
      picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      picture->setPixmap(QPixmap::fromImage(PortraitPicture()));
      controls_[IndexOf(row.id)] = picture;
    }
  }
  // The buttons are made in tab order, so that the window opens with the focus on btnClose.
  for (const C id : TfrmError::kTabOrder) {
    QPushButton* button = MakeButton(this, form_.Look(id));
    connect(button, &QPushButton::clicked, this, [this, id] { form_.Click(id); });
    controls_[IndexOf(id)] = button;
  }
  SetTabOrder(controls_, TfrmError::kTabOrder);
  TntLabel1 = static_cast<QLabel*>(controls_[IndexOf(C::TntLabel1)]);
  Image1 = static_cast<QLabel*>(controls_[IndexOf(C::Image1)]);
  Information = static_cast<QLabel*>(controls_[IndexOf(C::Information)]);
  txtProblems = static_cast<QLabel*>(controls_[IndexOf(C::txtProblems)]);
  btnAcrobat = static_cast<QPushButton*>(controls_[IndexOf(C::btnAcrobat)]);
  btnPrint = static_cast<QPushButton*>(controls_[IndexOf(C::btnPrint)]);
  btnClose = static_cast<QPushButton*>(controls_[IndexOf(C::btnClose)]);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desktop = screen->geometry();
    const Rect place = TfrmError::PlaceOnDesktop({desktop.x(), desktop.y(), desktop.width(), desktop.height()});
    move(place.left, place.top);
  }
  form_.SetView(this);
  form_.FormCreate();
}

// The form outlives the view and must not keep a pointer to it.
WrongCdWindowQt::~WrongCdWindowQt() { form_.SetView(nullptr); }

void WrongCdWindowQt::ShowLooks() {
  const WindowLook& window = form_.Window();
  if (window.colour) SetWindowColour(this, window.colour);
  setWindowTitle(Text(window.caption));
  // Each text in the largest size, up to the designed one, that shows all of it.
  for (const TfrmError::ControlRow& row : TfrmError::kControls) {
    ShowControlState(controls_[IndexOf(row.id)], form_.Look(row.id));
    const QString text = Text(form_.Look(row.id).text);
    if (row.kind == ControlKind::Label) ShowFittedText(static_cast<QLabel*>(controls_[IndexOf(row.id)]), text);
    if (row.kind == ControlKind::Button) ShowFittedCaption(static_cast<QPushButton*>(controls_[IndexOf(row.id)]), text);
  }
}

void WrongCdWindowQt::SetWindowShown(bool shown) {
  setVisible(shown);
  if (!shown) return;
  // A modal box open at this moment (an error of the start) stays above the window with the
  // focus, so that its button can be reached; the window takes the focus once the box has gone.
  // Otherwise it takes the focus at once, so that keys meant for it do not reach the start window.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
    modal->raise();
    modal->activateWindow();
    if (modal_box_) modal_box_->removeEventFilter(this);
    modal_box_ = modal;
    modal->installEventFilter(this);
    return;
  }
  TakeFocus();
}

bool WrongCdWindowQt::eventFilter(QObject* watched, QEvent* event) {
  if (watched == modal_box_ && event->type() == QEvent::Hide) {
    watched->removeEventFilter(this);
    modal_box_ = nullptr;
    // After the box has gone, once the toolkit has given the activation back.
    QMetaObject::invokeMethod(this, &WrongCdWindowQt::TakeFocus, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void WrongCdWindowQt::TakeFocus() {
  if (!isVisible()) return;
  raise();
  activateWindow();
}

void WrongCdWindowQt::closeEvent(QCloseEvent* event) {
  // Ignoring the event stops Qt from closing the widget itself; FormClose then hides it through
  // SetWindowShown, which keeps the form's visible flag in step with the screen.
  event->ignore();
  form_.FormClose();
}
