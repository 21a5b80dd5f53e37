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
  out.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  return out;
}

QPushButton* MakeButton(QWidget* parent, const ControlLook& look, ButtonPicture picture) {
  auto* button = new QPushButton(parent);
  PlaceControl(button, look);
  button->setIcon(QIcon(ButtonPixmap(picture)));
  button->setIconSize(QSize(16, 16));
  return button;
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

  TntLabel1 = new QLabel(this);
  PlaceControl(TntLabel1, form_.Look(C::TntLabel1));
  TntLabel1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  Image1 = new QLabel(this);
  PlaceControl(Image1, form_.Look(C::Image1));
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setPixmap(QPixmap::fromImage(PortraitPicture()));

  Information = new QLabel(this);
  PlaceControl(Information, form_.Look(C::Information));
  Information->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Information->setWordWrap(true);

  txtProblems = new QLabel(this);
  PlaceControl(txtProblems, form_.Look(C::txtProblems));
  txtProblems->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  txtProblems->setWordWrap(true);

  // Made in tab order, so that the window opens with the focus on btnClose.
  btnClose = MakeButton(this, form_.Look(C::btnClose), ButtonPicture::CloseWindow);
  btnPrint = MakeButton(this, form_.Look(C::btnPrint), ButtonPicture::PrintOrderForm);
  btnAcrobat = MakeButton(this, form_.Look(C::btnAcrobat), ButtonPicture::InstallReader);
  setTabOrder(btnClose, btnPrint);
  setTabOrder(btnPrint, btnAcrobat);
  connect(btnClose, &QPushButton::clicked, this, [this] { form_.btnCloseClick(); });
  connect(btnPrint, &QPushButton::clicked, this, [this] { form_.btnPrintClick(); });
  connect(btnAcrobat, &QPushButton::clicked, this, [this] { form_.btnAcrobatClick(); });

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desktop = screen->geometry();
    const Rect place = TfrmError::PlaceOnDesktop({desktop.x(), desktop.y(), desktop.width(), desktop.height()});
    move(place.left, place.top);
  }
  form_.SetView(this);
  form_.FormCreate();
}

WrongCdWindowQt::~WrongCdWindowQt() { form_.SetView(nullptr); }

void WrongCdWindowQt::ShowLooks() {
  using C = WrongCdControl;
  const WindowLook& window = form_.Window();
  if (window.colour) SetWindowColour(this, window.colour);
  setWindowTitle(Text(window.caption));
  // Each text in the largest size, up to the designed one, that shows all of it.
  ShowFittedText(TntLabel1, Text(form_.Look(C::TntLabel1).text));
  ShowFittedText(Information, Text(form_.Look(C::Information).text));
  ShowFittedText(txtProblems, Text(form_.Look(C::txtProblems).text));
  ShowFittedCaption(btnAcrobat, Text(form_.Look(C::btnAcrobat).text));
  ShowFittedCaption(btnPrint, Text(form_.Look(C::btnPrint).text));
  ShowFittedCaption(btnClose, Text(form_.Look(C::btnClose).text));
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
  event->ignore();
  form_.FormClose();
}
