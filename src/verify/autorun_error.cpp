#include "verify/autorun_error.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/termination.h"
#include "verify/artwork_qt.h"

TfrmError* frmError = nullptr;

namespace {

// A program text for a label: its line breaks (line feed, carriage return) as Qt's.
QString Text(std::u16string_view text) {
  QString out = QString::fromStdU16String(std::u16string(text));
  out.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  return out;
}

QFont ArialFont(int pixels, bool bold = false) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QPushButton* MakeButton(QWidget* parent, const char* name, ButtonPicture picture, int left) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(left, 400, 153, 28);
  button->setIcon(QIcon(ButtonPixmap(picture)));
  button->setIconSize(QSize(16, 16));
  return button;
}

}  // namespace

TfrmError::TfrmError(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(775, 446);
  setFont(ArialFont(11));

  TntLabel1 = new QLabel(this);
  TntLabel1->setObjectName(QStringLiteral("TntLabel1"));
  TntLabel1->setGeometry(0, 4, 775, 36);
  TntLabel1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  TntLabel1->setFont(ArialFont(32));

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(16, 48, 241, 297);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setPixmap(QPixmap::fromImage(PortraitPicture()));

  Information = new QLabel(this);
  Information->setObjectName(QStringLiteral("Information"));
  Information->setGeometry(272, 48, 489, 305);
  Information->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Information->setFont(ArialFont(16, true));
  Information->setWordWrap(true);

  txtProblems = new QLabel(this);
  txtProblems->setObjectName(QStringLiteral("txtProblems"));
  txtProblems->setGeometry(16, 352, 241, 41);
  txtProblems->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  txtProblems->setWordWrap(true);

  // Made in tab order, so that the window opens with the focus on btnClose.
  btnClose = MakeButton(this, "btnClose", ButtonPicture::CloseWindow, 608);
  btnPrint = MakeButton(this, "btnPrint", ButtonPicture::PrintOrderForm, 448);
  btnAcrobat = MakeButton(this, "btnAcrobat", ButtonPicture::InstallReader, 64);
  setTabOrder(btnClose, btnPrint);
  setTabOrder(btnPrint, btnAcrobat);
  connect(btnClose, &QPushButton::clicked, this, &TfrmError::btnCloseClick);
  connect(btnPrint, &QPushButton::clicked, this, &TfrmError::btnPrintClick);
  connect(btnAcrobat, &QPushButton::clicked, this, &TfrmError::btnAcrobatClick);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desktop = screen->availableGeometry();
    move(desktop.center() - rect().center());
  }
  FormCreate();
}

void TfrmError::FormCreate() {
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(250, 239, 216));
  setPalette(colours);
  setAutoFillBackground(true);

  Information->setText(Text(sWrongCDInformation));
  txtProblems->setText(Text(sOrderFormHint));
  TntLabel1->setText(Text(sWrongCDHeading));
  setWindowTitle(Text(sWrongCDCaption));
  btnAcrobat->setText(Text(sInstallAcrobat));
  btnPrint->setText(Text(sPrintOrderForm));
  btnClose->setText(Text(sCloseWindow));
}

void TfrmError::btnCloseClick() { RequestTermination(); }

void TfrmError::btnPrintClick() { OpenDocumentUnchecked(sOrderFormPdf); }

void TfrmError::btnAcrobatClick() { OpenDocumentUnchecked(sAcrobatInstaller); }

void TfrmError::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
}
