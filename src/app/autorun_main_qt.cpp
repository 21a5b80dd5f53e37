#include "app/autorun_main_qt.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include "app/autorun_application_qt.h"
#include "app/autorun_controls_qt.h"
#include "base/errors.h"
#include "search/SuchThemen_Unicode_qt.h"
#include "search/SuchVolltext_Unicode_qt.h"
#include "ui/artwork_qt.h"
#include "ui/widget_text_qt.h"
#include "ui/window_layout_qt.h"

namespace {

// A menu caption shown literally: "&" would otherwise make an access key.
QString LiteralMenuCaption(const QString& caption) {
  QString escaped = caption;
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return escaped;
}

}  // namespace

MainWindowQt::MainWindowQt(TfrmMain& form)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), form_(form) {
  const WindowLook& look = form_.Window();
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(ToQString(look.caption));
  // The window shows the program icon, the application's (read once, by the application object).
  setWindowIcon(QApplication::windowIcon());
  setFont(ToQFont(look.font));
  SetWindowColour(this, look.colour);
  setFixedSize(look.width, look.height);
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
  Timer1->setInterval(TfrmMain::kTimer1Interval);
  connect(Timer1, &QTimer::timeout, this, [this] { form_.Timer1Timer(); });
  if (form_.Timer1Enabled()) Timer1->start();

  // No active control is set: the window opens on the first enabled, visible control of the
  // tab order.
  btnClose->setFocus();

  form_.SetView(this);
  try {
    form_.FormCreate();
  } catch (const std::exception& error) {
    // Shown once the message loop runs: by then the status and wrong-CD windows exist, which the
    // verification started by FormCreate reports to. A modal box here would run the timer and the
    // verification's reports before those windows are made.
    QMetaObject::invokeMethod(
        this, [message = std::string(error.what())] { TAutorunApplication::ShowApplicationError(Error(message)); },
        Qt::QueuedConnection);
  }
}

MainWindowQt::~MainWindowQt() {
  // Destroying the window takes the focus out of a field; the field's handlers must not run on
  // a window that is half gone.
  for (TUnicodeEdit* field : {SucheThemen, SucheVolltext, SucheKundgabe}) disconnect(field, nullptr, this, nullptr);
  form_.SetView(nullptr);
}

void MainWindowQt::CreateActions() {
  QAction** const actions[kMainActionCount] = {
      &cmdInstallAcrobat, &cmdInstallSoftware, &cmdContent,          &cmdIntroduction, &cmdOrderForm,
      &cmdThemeBookletsMenu, &cmdAllProclamations, &cmdThemesOverview, &cmdClose,     &cmdSearchThemes,
      &cmdSearchFulltext, &cmdSearchRevelation, &cmdPrintRevelation};
  for (std::size_t i = 0; i < kMainActionCount; ++i) {
    const auto id = static_cast<MainAction>(i);
    const ActionLook& look = form_.Action(id);
    auto* action = new QAction(ToQString(look.caption), this);
    action->setObjectName(ControlName(look.name));
    if (look.glyph >= 0) action->setIcon(ImageList.value(look.glyph));
    action->setEnabled(look.enabled);
    connect(action, &QAction::triggered, this, [this, id] { form_.Execute(id); });
    MainActionList.append(action);
    *actions[i] = action;
  }
}

void MainWindowQt::CreateControls() {
  using C = MainControl;
  Panel1 = new QFrame(this);
  PlaceControl(Panel1, form_.Look(C::Panel1));
  Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Panel1->setLineWidth(1);
  Panel1->setAutoFillBackground(true);
  controls_[static_cast<std::size_t>(C::Panel1)] = Panel1;
  QWidget* p = Panel1;

  const auto label = [&](C id) {
    auto* widget = new QLabel(p);
    widget->setTextFormat(Qt::PlainText);
    PlaceControl(widget, form_.Look(id));
    ShowFittedText(widget, ToQString(form_.Look(id).text));
    controls_[static_cast<std::size_t>(id)] = widget;
    return widget;
  };
  const auto button = [&](C id) {
    const ControlLook& look = form_.Look(id);
    auto* widget = new TGlyphButton(p);
    if (const auto action = TfrmMain::ActionOf(id)) {
      widget->SetAction(MainActionList[static_cast<qsizetype>(*action)]);
    } else {
      widget->setText(ToQString(look.text));
      widget->setIcon(ImageList.value(look.glyph));
    }
    widget->SetGlyphMargin(look.glyph_margin);
    PlaceControl(widget, look);
    controls_[static_cast<std::size_t>(id)] = widget;
    return widget;
  };
  const auto edit = [&](C id) {
    auto* widget = new TUnicodeEdit(p);
    widget->setText(ToQString(form_.Look(id).text));
    PlaceControl(widget, form_.Look(id));
    // Qt knows no scroll-bar colour; the button face is the system colour closest to it.
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Button));
    widget->setPalette(colours);
    controls_[static_cast<std::size_t>(id)] = widget;
    return widget;
  };

  Image1 = new QLabel(p);
  PlaceControl(Image1, form_.Look(C::Image1));
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setPixmap(CoverPicture());
  controls_[static_cast<std::size_t>(C::Image1)] = Image1;

  TntLabel1 = label(C::TntLabel1);
  TntLabel2 = label(C::TntLabel2);
  btnInstallAcrobat = button(C::btnInstallAcrobat);
  btnInstallSoftware = button(C::btnInstallSoftware);
  btnContent = button(C::btnContent);
  btnOrderForm = button(C::btnOrderForm);
  TntBitBtn6 = button(C::TntBitBtn6);
  TntBitBtn5 = button(C::TntBitBtn5);
  btnThemeBooklets = button(C::btnThemeBooklets);
  Label5 = label(C::Label5);
  SucheThemen = edit(C::SucheThemen);
  TntBitBtn1 = button(C::TntBitBtn1);
  Label6 = label(C::Label6);
  SucheVolltext = edit(C::SucheVolltext);
  TntBitBtn2 = button(C::TntBitBtn2);
  Label3 = label(C::Label3);
  SucheKundgabe = edit(C::SucheKundgabe);
  TntBitBtn3 = button(C::TntBitBtn3);
  TntBitBtn4 = button(C::TntBitBtn4);
  btnClose = button(C::btnClose);
  connect(btnClose, &QAbstractButton::clicked, this, [this] { form_.cmdCloseExecute(); });

  OvcURL1 = new TUrlLabel(p);
  PlaceControl(OvcURL1, form_.Look(C::OvcURL1));
  ShowFittedText(OvcURL1, ToQString(form_.Look(C::OvcURL1).text));
  controls_[static_cast<std::size_t>(C::OvcURL1)] = OvcURL1;
  connect(OvcURL1, &TUrlLabel::Clicked, this, [this] { form_.OvcURL1Click(); });

  for (TUnicodeEdit* field : {SucheThemen, SucheVolltext, SucheKundgabe}) {
    connect(field, &TUnicodeEdit::Entered, this, [this](TUnicodeEdit* f) { form_.OnSuchfeldEnter(FieldOf(f)); });
    connect(field, &TUnicodeEdit::Exited, this, [this](TUnicodeEdit* f) { form_.OnSuchfeldExit(FieldOf(f)); });
    connect(field, &TUnicodeEdit::Clicked, this, [this](TUnicodeEdit* f) { form_.OnSuchfeldClick(FieldOf(f)); });
  }
  connect(SucheKundgabe, &TUnicodeEdit::KeyPressed, this, [this](TUnicodeEdit*, char16_t key) { form_.SucheKundgabeKeyPress(key); });
  connect(SucheVolltext, &TUnicodeEdit::KeyPressed, this, [this](TUnicodeEdit*, char16_t key) { form_.SucheVolltextKeyPress(key); });
  connect(SucheThemen, &TUnicodeEdit::KeyPressed, this, [this](TUnicodeEdit*, char16_t key) { form_.SucheThemenKeyPress(key); });

  for (std::size_t i = 1; i < TfrmMain::kTabOrder.size(); ++i)
    setTabOrder(Control(TfrmMain::kTabOrder[i - 1]), Control(TfrmMain::kTabOrder[i]));
}

void MainWindowQt::CreateMenu() {
  ThemeBookletPopup = new QMenu(this);
  ThemeBookletPopup->setObjectName(QStringLiteral("ThemeBookletPopup"));
  // Screen readers name a menu by its window title, which popups do not have: the popup by the
  // command that opens it, each submenu by its caption.
  ThemeBookletPopup->setAccessibleName(ToQString(form_.Action(MainAction::cmdThemeBookletsMenu).caption));
  QMenu** const named[BookletSubmenuCount] = {&mnuBoekjes1, &mnuBoekjes2, &mnuBoekjes3,
                                              &mnuBoekjes4, &mnuBoekjes5, &mnuBoekjes6};
  for (int i = 0; i < BookletSubmenuCount; ++i) {
    QMenu* submenu = ThemeBookletPopup->addMenu(LiteralMenuCaption(ToQString(BookletSubmenuCaptions[i])));
    submenu->setObjectName(QStringLiteral("mnuBoekjes%1").arg(i + 1));
    submenu->setAccessibleName(ToQString(BookletSubmenuCaptions[i]));
    connect(submenu, &QMenu::triggered, this, [this](QAction* entry) { form_.BookletMenuItemClick(entry->data().toInt()); });
    *named[i] = submenu;
    submenus_[static_cast<std::size_t>(i)] = submenu;
  }
}

QWidget* MainWindowQt::Control(MainControl control) const { return controls_[static_cast<std::size_t>(control)]; }

MainControl MainWindowQt::FieldOf(const TUnicodeEdit* field) const {
  if (field == SucheThemen) return MainControl::SucheThemen;
  if (field == SucheVolltext) return MainControl::SucheVolltext;
  return MainControl::SucheKundgabe;
}

bool MainWindowQt::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) form_.FormActivate();
  return QWidget::event(event);
}

void MainWindowQt::closeEvent(QCloseEvent* event) {
  form_.FormClose();
  event->accept();
  emit Closed();
}

void MainWindowQt::ShowLook(MainControl control) { ShowControlState(Control(control), form_.Look(control)); }

std::u16string MainWindowQt::FieldText(MainControl field) const {
  return ToWide(static_cast<const TUnicodeEdit*>(Control(field))->text());
}

void MainWindowQt::SelectAll(MainControl field) { static_cast<TUnicodeEdit*>(Control(field))->selectAll(); }

void MainWindowQt::TriggerAction(MainAction action) { MainActionList[static_cast<qsizetype>(action)]->trigger(); }

void MainWindowQt::StopTimer1() { Timer1->stop(); }

void MainWindowQt::AddBookletMenuEntry(int submenu, const std::u16string& caption, int tag) {
  QMenu* menu = submenus_[static_cast<std::size_t>(submenu)];
  auto* item = new QAction(LiteralMenuCaption(ToQString(caption)), menu);
  item->setData(tag);
  menu->addAction(item);
}

ScreenPoint MainWindowQt::WindowOrigin() const {
  const QRect window = frameGeometry();
  return {window.left(), window.top()};
}

void MainWindowQt::PopupBookletMenu(ScreenPoint at) { ThemeBookletPopup->popup(QPoint(at.x, at.y)); }

void MainWindowQt::Close() { close(); }

void MainWindowQt::ShowModal(TfrmSuchVolltext& window) { ShowFulltextWindow(this, window); }

void MainWindowQt::ShowModal(TfrmSuchThemen& window) { ShowTopicWindow(this, window); }
