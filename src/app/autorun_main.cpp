#include "app/autorun_main.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include "app/autorun_application_qt.h"
#include "app/autorun_controls_qt.h"
#include "app/autorun_errorform_unicode.h"
#include "app/theme_booklets.h"
#include "base/artwork_qt.h"
#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/check_failed.h"
#include "base/message_box.h"
#include "base/termination.h"
#include "base/widget_text_qt.h"
#include "search/SuchThemen_Unicode.h"
#include "search/SuchVolltext_Unicode.h"
#include "verify/autorun_error.h"
#include "verify/autorun_status.h"

namespace {

constexpr int kGlyphMargin = 5;

void Notice(const std::u16string& text) { ShowNotice(text); }

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(geometry);
  return label;
}

TGlyphButton* NewButton(QWidget* parent, const char* name, QAction* action, QRect geometry,
                        int glyph_margin = -1) {
  auto* button = new TGlyphButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->SetAction(action);
  button->SetGlyphMargin(glyph_margin);
  button->setGeometry(geometry);
  return button;
}

TUnicodeEdit* NewEdit(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* edit = new TUnicodeEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setText(text);
  edit->setGeometry(geometry);
  // Qt knows no scroll-bar colour; the button face is the system colour closest to it.
  QPalette colours = edit->palette();
  colours.setColor(QPalette::Base, colours.color(QPalette::Button));
  edit->setPalette(colours);
  return edit;
}

// A menu caption shown literally: "&" would otherwise make an access key.
QString LiteralMenuCaption(const QString& caption) {
  QString escaped = caption;
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return escaped;
}

}  // namespace

TfrmMain::TfrmMain() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Verbaluce"));
  setWindowIcon(ProgramIcon());
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);
  setFixedSize(kClientWidth, kClientHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect centred(QPoint(0, 0), size());
    centred.moveCenter(screen->geometry().center());
    move(centred.topLeft());
  }

  for (int i = 0; i < kImageListCount; ++i) ImageList.append(ImageListGlyph(i));
  CreateActions();
  CreateControls();
  CreateMenu();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(50);
  connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
  Timer1->start();

  // No active control is set: the window opens on the first enabled, visible control of the
  // tab order.
  btnClose->setFocus();

  try {
    FormCreate();
  } catch (const std::exception& error) {
    TAutorunApplication::ShowApplicationError(error);
  }
}

TfrmMain::~TfrmMain() {
  // Destroying the window takes the focus out of a field; the field's handlers must not run on
  // a window that is half gone.
  for (TUnicodeEdit* field : {SucheThemen, SucheVolltext, SucheKundgabe})
    disconnect(field, nullptr, this, nullptr);
}

QAction* TfrmMain::NewAction(const QString& caption, int glyph, void (TfrmMain::*command)()) {
  auto* action = new QAction(caption, this);
  if (glyph >= 0) action->setIcon(ImageList.value(glyph));
  connect(action, &QAction::triggered, this, command);
  MainActionList.append(action);
  return action;
}

void TfrmMain::CreateActions() {
  cmdInstallAcrobat = NewAction(QStringLiteral("Installare Adobe Reader"), 0, &TfrmMain::cmdInstallAcrobatExecute);
  cmdInstallSoftware = NewAction(QStringLiteral("Install CD on hard disk"), 0, &TfrmMain::InstallCDClick);
  cmdContent = NewAction(QStringLiteral("Panoramica CD"), 2, &TfrmMain::cmdContentExecute);
  cmdIntroduction = NewAction(QStringLiteral("Introduzione"), 2, &TfrmMain::cmdIntroductionExecute);
  cmdOrderForm = NewAction(QStringLiteral("Stampare il modulo per l’ordinazione"), 2, &TfrmMain::cmdOrderFormExecute);
  cmdThemeBookletsMenu = NewAction(QStringLiteral("Libretti tematici"), 2, &TfrmMain::cmdThemeBookletsMenuExecute);
  cmdAllProclamations = NewAction(QStringLiteral("Tutte le Comunicazioni"), 2, &TfrmMain::cmdAllProclamationsExecute);
  cmdThemesOverview = NewAction(QStringLiteral("Panoramica sui temi"), 4, &TfrmMain::cmdThemesOverviewExecute);
  cmdClose = NewAction(QStringLiteral("Chiudere la finestra"), -1, &TfrmMain::cmdCloseExecute);
  cmdSearchThemes = NewAction(QStringLiteral("Ricerca"), 7, &TfrmMain::cmdSearchThemesExecute);
  cmdSearchFulltext = NewAction(QStringLiteral("Ricerca"), 7, &TfrmMain::cmdSearchFulltextExecute);
  cmdSearchRevelation = NewAction(QStringLiteral("Ricerca"), 7, &TfrmMain::cmdSearchRevelationExecute);
  cmdPrintRevelation = NewAction(QStringLiteral("Stampare"), 6, &TfrmMain::cmdPrintRevelationExecute);

  const char* names[] = {"cmdInstallAcrobat", "cmdInstallSoftware", "cmdContent", "cmdIntroduction",
                         "cmdOrderForm", "cmdThemeBookletsMenu", "cmdAllProclamations",
                         "cmdThemesOverview", "cmdClose", "cmdSearchThemes", "cmdSearchFulltext",
                         "cmdSearchRevelation", "cmdPrintRevelation"};
  for (qsizetype i = 0; i < MainActionList.size(); ++i)
    MainActionList[i]->setObjectName(QString::fromLatin1(names[i]));
}

void TfrmMain::CreateControls() {
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Panel1->setLineWidth(1);
  Panel1->setAutoFillBackground(true);
  Panel1->setGeometry(0, 0, kClientWidth, kClientHeight);
  QWidget* p = Panel1;

  Image1 = new QLabel(p);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(8, 8, kCoverWidth, kCoverHeight);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setPixmap(CoverPicture());

  TntLabel1 = NewLabel(p, "TntLabel1", QStringLiteral("Indice"), QRect(395, 16, 80, 32));
  QFont heading(QStringLiteral("Arial"));
  heading.setPixelSize(27);
  heading.setBold(true);
  heading.setUnderline(true);
  TntLabel1->setFont(heading);
  TntLabel2 = NewLabel(p, "TntLabel2", QStringLiteral("Agosto 2009"), QRect(497, 32, 60, 13));

  btnInstallAcrobat = NewButton(p, "btnInstallAcrobat", cmdInstallAcrobat, QRect(384, 64, 177, 25), kGlyphMargin);
  btnInstallSoftware = NewButton(p, "btnInstallSoftware", cmdInstallSoftware, QRect(384, 88, 177, 25), kGlyphMargin);
  btnContent = NewButton(p, "btnContent", cmdContent, QRect(384, 128, 177, 25), kGlyphMargin);
  btnOrderForm = NewButton(p, "btnOrderForm", cmdOrderForm, QRect(384, 152, 177, 25), kGlyphMargin);
  TntBitBtn6 = NewButton(p, "TntBitBtn6", cmdAllProclamations, QRect(384, 232, 177, 25), kGlyphMargin);
  TntBitBtn5 = NewButton(p, "TntBitBtn5", cmdThemesOverview, QRect(384, 256, 177, 25), kGlyphMargin);
  btnThemeBooklets = NewButton(p, "btnThemeBooklets", cmdThemeBookletsMenu, QRect(384, 280, 177, 25), kGlyphMargin);

  // The topic search is switched off in this edition: its caption, field and button are hidden,
  // field and button disabled, and nothing shows or enables them.
  Label5 = NewLabel(p, "Label5", QStringLiteral("Ricerca nei libretti tematici:"), QRect(13, 324, 126, 13));
  Label5->hide();
  SucheThemen = NewEdit(p, "SucheThemen", QStringLiteral("Parole di ricerca"), QRect(156, 323, 111, 21));
  SucheThemen->setEnabled(false);
  SucheThemen->hide();
  TntBitBtn1 = NewButton(p, "TntBitBtn1", cmdSearchThemes, QRect(267, 322, 70, 22));
  TntBitBtn1->setEnabled(false);
  TntBitBtn1->hide();

  Label6 = NewLabel(p, "Label6", QStringLiteral("Ricerca dell’intero testo:"), QRect(13, 352, 114, 13));
  SucheVolltext = NewEdit(p, "SucheVolltext", QStringLiteral("Parole di ricerca"), QRect(156, 347, 111, 21));
  TntBitBtn2 = NewButton(p, "TntBitBtn2", cmdSearchFulltext, QRect(267, 346, 70, 22));
  Label3 = NewLabel(p, "Label3", QStringLiteral("Aprire"), QRect(14, 376, 27, 13));
  SucheKundgabe = NewEdit(p, "SucheKundgabe", QStringLiteral("0182"), QRect(156, 371, 43, 21));
  TntBitBtn3 = NewButton(p, "TntBitBtn3", cmdSearchRevelation, QRect(196, 369, 70, 22));
  TntBitBtn4 = NewButton(p, "TntBitBtn4", cmdPrintRevelation, QRect(267, 369, 70, 22));

  btnClose = new TGlyphButton(p);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setText(QStringLiteral("Close"));
  btnClose->setIcon(ImageList.value(8));
  btnClose->setGeometry(424, 376, 97, 25);
  connect(btnClose, &QAbstractButton::clicked, this, &TfrmMain::cmdCloseExecute);

  OvcURL1 = new TUrlLabel(p);
  OvcURL1->setObjectName(QStringLiteral("OvcURL1"));
  OvcURL1->setText(QStringLiteral("Su questa ricerca"));
  OvcURL1->setGeometry(31, 401, 83, 13);
  connect(OvcURL1, &TUrlLabel::Clicked, this, &TfrmMain::OvcURL1Click);

  for (TUnicodeEdit* field : {SucheThemen, SucheVolltext, SucheKundgabe}) {
    connect(field, &TUnicodeEdit::Entered, this, &TfrmMain::OnSuchfeldEnter);
    connect(field, &TUnicodeEdit::Exited, this, &TfrmMain::OnSuchfeldExit);
    connect(field, &TUnicodeEdit::Clicked, this, &TfrmMain::OnSuchfeldClick);
  }
  connect(SucheKundgabe, &TUnicodeEdit::KeyPressed, this, &TfrmMain::SucheKundgabeKeyPress);
  connect(SucheVolltext, &TUnicodeEdit::KeyPressed, this, &TfrmMain::SucheVolltextKeyPress);
  connect(SucheThemen, &TUnicodeEdit::KeyPressed, this, &TfrmMain::SucheThemenKeyPress);

  const QList<QWidget*> tab_order = {
      btnClose,   SucheThemen, SucheVolltext, SucheKundgabe, btnInstallAcrobat,
      btnInstallSoftware, btnContent, TntBitBtn1, TntBitBtn2, TntBitBtn3,
      TntBitBtn4, btnOrderForm, TntBitBtn5, btnThemeBooklets, TntBitBtn6};
  for (qsizetype i = 1; i < tab_order.size(); ++i) setTabOrder(tab_order[i - 1], tab_order[i]);
}

void TfrmMain::CreateMenu() {
  ThemeBookletPopup = new QMenu(this);
  ThemeBookletPopup->setObjectName(QStringLiteral("ThemeBookletPopup"));
  QMenu** submenus[BookletSubmenuCount] = {&mnuBoekjes1, &mnuBoekjes2, &mnuBoekjes3,
                                           &mnuBoekjes4, &mnuBoekjes5, &mnuBoekjes6};
  for (int i = 0; i < BookletSubmenuCount; ++i) {
    QMenu* submenu = ThemeBookletPopup->addMenu(LiteralMenuCaption(ToQString(BookletSubmenuCaptions[i])));
    submenu->setObjectName(QStringLiteral("mnuBoekjes%1").arg(i + 1));
    connect(submenu, &QMenu::triggered, this, &TfrmMain::BookletMenuItemClick);
    *submenus[i] = submenu;
  }
}

void TfrmMain::FormCreate() {
  BookletMenuBuilt = false;
  // Termination takes effect when the message loop starts; the steps below still run.
  if (!FileExists("registry.sig")) RequestTermination();
  // Printed copies are extracted into GetTempDir (PrintProclamation).
  Unzip.Open(ProclamationArchivePath());
  if (!FileExists("setup.exe")) {
    btnInstallAcrobat->move(btnInstallAcrobat->x(), btnInstallSoftware->y());
    btnInstallSoftware->hide();
  }
  if (!FileExists(sAcrobatInstaller)) btnInstallAcrobat->hide();
  SucheKundgabe->selectAll();
  SearchFieldSelected = false;
  StartCDVerification();
}

bool TfrmMain::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QWidget::event(event);
}

void TfrmMain::FormActivate() {
  if (BookletMenuBuilt) return;
  QMenu* const submenus[BookletSubmenuCount] = {mnuBoekjes1, mnuBoekjes2, mnuBoekjes3,
                                                mnuBoekjes4, mnuBoekjes5, mnuBoekjes6};
  const auto entries = BookletMenuEntries();
  for (int i = 0; i < BookletSubmenuCount; ++i) {
    QMenu* submenu = submenus[i];
    for (const BookletMenuEntry& entry : entries[static_cast<size_t>(i)]) {
      auto* item = new QAction(LiteralMenuCaption(ThroughAnsiCodePage(entry.Caption)), submenu);
      item->setData(entry.Tag);
      submenu->addAction(item);
    }
  }
  BookletMenuBuilt = true;
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
  emit Closed();
}

void TfrmMain::FormClose() {
  Unzip.Close();
  DeletePrintedCopies();
}

void TfrmMain::Timer1Timer() {
  if (!CheckFailed) return;
  Timer1->stop();
  if (frmError) frmError->show();
}

void TfrmMain::OnSuchfeldEnter(TUnicodeEdit* field) {
  if (SearchFieldSelected) return;
  field->selectAll();
  SearchFieldSelected = true;
  SelectOnNextClick = true;
}

void TfrmMain::OnSuchfeldExit(TUnicodeEdit*) { SearchFieldSelected = false; }

void TfrmMain::OnSuchfeldClick(TUnicodeEdit* field) {
  if (!SelectOnNextClick) return;
  field->selectAll();
  SearchFieldSelected = true;
  SelectOnNextClick = false;
}

void TfrmMain::SucheKundgabeKeyPress(TUnicodeEdit* field, char16_t key) {
  if (key != u'\r') return;
  field->selectAll();
  cmdSearchRevelation->trigger();
}

void TfrmMain::SucheVolltextKeyPress(TUnicodeEdit* field, char16_t key) {
  if (key != u'\r') return;
  field->selectAll();
  cmdSearchFulltext->trigger();
}

void TfrmMain::SucheThemenKeyPress(TUnicodeEdit* field, char16_t key) {
  if (key != u'\r') return;
  field->selectAll();
  cmdSearchThemes->trigger();
}

void TfrmMain::cmdInstallAcrobatExecute() { InstallAcrobat(); }
void TfrmMain::InstallCDClick() { InstallSoftware(); }
void TfrmMain::cmdContentExecute() { OpenContent(); }
void TfrmMain::cmdIntroductionExecute() { OpenIntroduction(); }
void TfrmMain::cmdOrderFormExecute() { OpenOrderForm(); }
void TfrmMain::cmdAllProclamationsExecute() { OpenAllProclamations(); }
void TfrmMain::cmdThemesOverviewExecute() { OpenThemesOverview(); }
void TfrmMain::OvcURL1Click() { OpenSearchExplanation(); }

void TfrmMain::cmdThemeBookletsMenuExecute() {
  const QRect window = frameGeometry();
  const ScreenPoint at = BookletPopupPoint(window.left(), window.top(), btnThemeBooklets->x(),
                                           btnThemeBooklets->y(), btnThemeBooklets->height());
  ThemeBookletPopup->popup(QPoint(at.x, at.y));
}

void TfrmMain::BookletMenuItemClick(QAction* entry) { OpenBookletAt(entry->data().toInt()); }

void TfrmMain::cmdCloseExecute() { close(); }

void TfrmMain::cmdSearchThemesExecute() {
  SearchThemes(this, ToWide(SucheThemen->text()),
               [this](const std::u16string& number) { return PrintProclamation(number); });
}

void TfrmMain::cmdSearchFulltextExecute() {
  SearchFulltext(this, ToWide(SucheVolltext->text()),
                 [this](const std::u16string& number) { return PrintProclamation(number); });
}

void TfrmMain::cmdSearchRevelationExecute() { OpenProclamation(ToWide(SucheKundgabe->text()), Notice); }

void TfrmMain::cmdPrintRevelationExecute() { PrintProclamation(ToWide(SucheKundgabe->text())); }

bool TfrmMain::PrintProclamation(const std::u16string& number) {
  return ::PrintProclamation(&Unzip, number, Notice);
}
