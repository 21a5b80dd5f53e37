/*
 * Builds the start window from Qt widgets and carries events both ways between it and the form.
 * Signals and window events call the form's handlers, and the form's requests come back through
 * the MainWindowView overrides at the end. Construction runs in a fixed order: glyphs, actions
 * that use them, controls that present the actions, then the menu and the timer. Only then is the
 * view attached and FormCreate run, because the form may call back into any of these parts.
 * Lookups go through MainActionList, controls_ and submenus_, indexed by enumerator or submenu
 * number.
 */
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
  // "A & B" becomes "A && B", which a Qt menu draws as "A & B".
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
  // Centres on the whole primary screen, task bar included. On a 1920 x 1080 screen at the origin
  // the centre is (959, 539), so a 579 x 433 window gets its top-left corner at (670, 323).
  // Without a screen the window system chooses the place.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect centred(QPoint(0, 0), size());
    centred.moveCenter(screen->geometry().center());
    move(centred.topLeft());
  }

  // CreateActions takes its icons from this list by index, so it must be filled first; an index
  // outside it would yield an empty icon.
  for (int i = 0; i < kImageListCount; ++i) ImageList.append(ImageListGlyph(i));
  CreateActions();
  CreateControls();
  CreateMenu();
  ShowCover();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(TfrmMain::kTimer1Interval);
  connect(Timer1, &QTimer::timeout, this, [this] { form_.Timer1Timer(); });
  // Timeouts are delivered by the event loop, so none arrives during construction unless something
  // called from here runs a loop of its own.
  if (form_.Timer1Enabled()) Timer1->start();

  // No active control is set: the window opens on the first enabled, visible control of the
  // tab order.
  for (MainControl control : TfrmMain::kTabOrder) {
    // btnClose has tab position 0 in the table, so it gets the focus while it is visible and
    // enabled. A hidden field such as SucheThemen, next in the order, would be passed over.
    if (form_.Look(control).visible && form_.Look(control).enabled) {
      Control(control)->setFocus();
      break;
    }
  }

  // Attached once the controls, actions, menu and timer exist, so that whatever FormCreate asks of
  // the view finds them.
  form_.SetView(this);
  try {
    // On failure the queued call takes its own copy of the message, since the exception is gone
    // when it runs. This window is its context object, so the call is dropped if the window is
    // destroyed first.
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
  for (TUnicodeEdit* field : fields_) disconnect(field, nullptr, this, nullptr);
  // The form outlives the view; from here on its handlers find no view and change only the
  // description. The child widgets are deleted later, by the QWidget destructor.
  form_.SetView(nullptr);
}

// Makes one QAction per row, owned by the window. They are appended in row order and later found
// by enumerator, which works because the header asserts that the rows follow the enumeration.
void MainWindowQt::CreateActions() {
  for (const TfrmMain::ActionRow& row : TfrmMain::kActions) {
    const MainAction id = row.id;
    const ActionLook& look = form_.Action(id);
    auto* action = new QAction(ToQString(look.caption), this);
    action->setObjectName(ControlName(look.name));
    // Glyph -1, as cmdClose has it, leaves the action without an icon.
    if (look.glyph >= 0) action->setIcon(ImageList.value(look.glyph));
    action->setEnabled(look.enabled);
    connect(action, &QAction::triggered, this, [this, id] { form_.Execute(id); });
    MainActionList.append(action);
  }
  // The named members are further pointers to the same actions; the list is what the other methods
  // use.
  const auto action = [this](MainAction id) { return MainActionList[static_cast<qsizetype>(IndexOf(id))]; };
  cmdInstallAcrobat = action(MainAction::cmdInstallAcrobat);
  cmdInstallSoftware = action(MainAction::cmdInstallSoftware);
  cmdContent = action(MainAction::cmdContent);
  cmdIntroduction = action(MainAction::cmdIntroduction);
  cmdOrderForm = action(MainAction::cmdOrderForm);
  cmdThemeBookletsMenu = action(MainAction::cmdThemeBookletsMenu);
  cmdAllProclamations = action(MainAction::cmdAllProclamations);
  cmdThemesOverview = action(MainAction::cmdThemesOverview);
  cmdClose = action(MainAction::cmdClose);
  cmdSearchThemes = action(MainAction::cmdSearchThemes);
  cmdSearchFulltext = action(MainAction::cmdSearchFulltext);
  cmdSearchRevelation = action(MainAction::cmdSearchRevelation);
  cmdPrintRevelation = action(MainAction::cmdPrintRevelation);
}

// Makes the widget for one row and wires its events to the form. Panel1 must already have been
// made when another kind comes, as it is the parent of the rest. The lambdas capture the
// enumerator by value, so they do not depend on the row.
QWidget* MainWindowQt::MakeControl(const TfrmMain::ControlRow& row) {
  const MainControl id = row.id;
  const ControlLook& look = form_.Look(id);
  switch (row.kind) {
    case ControlKind::Panel:
      Panel1 = new QFrame(this);
      PlaceControl(Panel1, look);
      Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
      Panel1->setLineWidth(1);
      Panel1->setAutoFillBackground(true);
      return Panel1;
    case ControlKind::Picture: {
      auto* picture = new QLabel(Panel1);
      PlaceControl(picture, look);
      picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return picture;
    }
    case ControlKind::Label: {
      auto* label = new QLabel(Panel1);
      label->setTextFormat(Qt::PlainText);
      PlaceControl(label, look);
      ShowFittedText(label, ToQString(look.text));
      return label;
    }
    case ControlKind::Link: {
      auto* link = new TUrlLabel(Panel1);
      PlaceControl(link, look);
      ShowFittedText(link, ToQString(look.text));
      connect(link, &TUrlLabel::Clicked, this, [this, id] { form_.Click(id); });
      return link;
    }
    case ControlKind::Button: {
      auto* button = new TGlyphButton(Panel1);
      // A button with an action takes its presentation and click from the QAction. One without,
      // such as btnClose with its own text and glyph 8, is filled from its look and reports its
      // click to the form directly.
      if (const auto action = TfrmMain::ActionOf(id)) {
        button->SetAction(MainActionList[static_cast<qsizetype>(IndexOf(*action))]);
      } else {
        button->setText(ToQString(look.text));
        button->setIcon(ImageList.value(look.glyph));
        connect(button, &QAbstractButton::clicked, this, [this, id] { form_.Click(id); });
      }
      button->SetGlyphMargin(look.glyph_margin);
      PlaceControl(button, look);
      return button;
    }
    case ControlKind::Edit: {
      auto* field = new TUnicodeEdit(Panel1);
      field->setText(ToQString(look.text));
      PlaceControl(field, look);
      // Qt knows no scroll-bar colour; the button face is the system colour closest to it.
      QPalette colours = field->palette();
      colours.setColor(QPalette::Base, colours.color(QPalette::Button));
      field->setPalette(colours);
      connect(field, &TUnicodeEdit::Entered, this, [this, id] { form_.OnSuchfeldEnter(id); });
      connect(field, &TUnicodeEdit::Exited, this, [this, id] { form_.OnSuchfeldExit(id); });
      connect(field, &TUnicodeEdit::Clicked, this, [this, id] { form_.OnSuchfeldClick(id); });
      connect(field, &TUnicodeEdit::KeyPressed, this,
              [this, id](TUnicodeEdit*, char16_t key) { form_.FieldKeyPress(id, key); });
      // Remembered so that the destructor can cut the field's signals before the focus leaves it.
      fields_.append(field);
      return field;
    }
    // No row of kControls has one of these kinds. A row that did would need a case here, or its
    // entry in controls_ would be null.
    case ControlKind::Memo:
    case ControlKind::List:
    case ControlKind::Meter:
      break;
  }
  return nullptr;
}

void MainWindowQt::CreateControls() {
  static_assert(TfrmMain::kControls[0].kind == ControlKind::Panel, "Panel1 comes first: the others lie on it");
  for (const TfrmMain::ControlRow& row : TfrmMain::kControls) controls_[IndexOf(row.id)] = MakeControl(row);

  using C = MainControl;
  // The widget type named here must be the one MakeControl creates for the row's kind; a Picture,
  // for instance, is a QLabel.
  Image1 = Named<QLabel>(C::Image1);
  TntLabel1 = Named<QLabel>(C::TntLabel1);
  TntLabel2 = Named<QLabel>(C::TntLabel2);
  btnInstallAcrobat = Named<TGlyphButton>(C::btnInstallAcrobat);
  btnInstallSoftware = Named<TGlyphButton>(C::btnInstallSoftware);
  btnContent = Named<TGlyphButton>(C::btnContent);
  btnOrderForm = Named<TGlyphButton>(C::btnOrderForm);
  TntBitBtn6 = Named<TGlyphButton>(C::TntBitBtn6);
  TntBitBtn5 = Named<TGlyphButton>(C::TntBitBtn5);
  btnThemeBooklets = Named<TGlyphButton>(C::btnThemeBooklets);
  Label5 = Named<QLabel>(C::Label5);
  SucheThemen = Named<TUnicodeEdit>(C::SucheThemen);
  TntBitBtn1 = Named<TGlyphButton>(C::TntBitBtn1);
  Label6 = Named<QLabel>(C::Label6);
  SucheVolltext = Named<TUnicodeEdit>(C::SucheVolltext);
  TntBitBtn2 = Named<TGlyphButton>(C::TntBitBtn2);
  Label3 = Named<QLabel>(C::Label3);
  SucheKundgabe = Named<TUnicodeEdit>(C::SucheKundgabe);
  TntBitBtn3 = Named<TGlyphButton>(C::TntBitBtn3);
  TntBitBtn4 = Named<TGlyphButton>(C::TntBitBtn4);
  btnClose = Named<TGlyphButton>(C::btnClose);
  OvcURL1 = Named<TUrlLabel>(C::OvcURL1);

  SetTabOrder(controls_, TfrmMain::kTabOrder);
}

// Makes the popup and its empty submenus; the entries arrive later through AddBookletMenuEntry.
void MainWindowQt::CreateMenu() {
  ThemeBookletPopup = new QMenu(this);
  ThemeBookletPopup->setObjectName(QStringLiteral("ThemeBookletPopup"));
  // Screen readers name a menu by its window title, which popups do not have: the popup by the
  // command that opens it, each submenu by its caption.
  ThemeBookletPopup->setAccessibleName(ToQString(form_.Action(MainAction::cmdThemeBookletsMenu).caption));
  // Addresses of the named members in submenu order, so that the loop can fill them along with
  // submenus_.
  QMenu** const named[BookletSubmenuCount] = {&mnuBoekjes1, &mnuBoekjes2, &mnuBoekjes3,
                                              &mnuBoekjes4, &mnuBoekjes5, &mnuBoekjes6};
  for (int i = 0; i < BookletSubmenuCount; ++i) {
    QMenu* submenu = ThemeBookletPopup->addMenu(LiteralMenuCaption(ToQString(BookletSubmenuCaptions[i])));
    submenu->setObjectName(QStringLiteral("mnuBoekjes%1").arg(i + 1));
    submenu->setAccessibleName(ToQString(BookletSubmenuCaptions[i]));
    // Connected to the submenu rather than to its entries, so entries added later are covered too.
    // The tag comes back from the entry's data.
    connect(submenu, &QMenu::triggered, this, [this](QAction* entry) { form_.BookletMenuItemClick(entry->data().toInt()); });
    *named[i] = submenu;
    submenus_[static_cast<std::size_t>(i)] = submenu;
  }
}

// The cover comes after the other controls: the application object has it decoded meanwhile
// (PrepareArtworkInBackground), while their texts are fitted.
void MainWindowQt::ShowCover() { Image1->setPixmap(CoverPicture()); }

QWidget* MainWindowQt::Control(MainControl control) const { return controls_[IndexOf(control)]; }

// The cast is not checked at run time: the caller must know the widget's type.
template <typename Widget>
Widget* MainWindowQt::Named(MainControl control) const {
  return static_cast<Widget*>(Control(control));
}

bool MainWindowQt::event(QEvent* event) {
  // This comes at each activation of the window, not just the first, so FormActivate must bear
  // being run again.
  if (event->type() == QEvent::WindowActivate) form_.FormActivate();
  return QWidget::event(event);
}

// The system's close request and Close() both end here. FormClose has finished before Closed is
// emitted, so a receiver finds the form already closed down.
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

// Takes the same path as a user's click: the action's triggered signal, then the form's Execute.
void MainWindowQt::TriggerAction(MainAction action) {
  MainActionList[static_cast<qsizetype>(IndexOf(action))]->trigger();
}

void MainWindowQt::StopTimer1() { Timer1->stop(); }

void MainWindowQt::AddBookletMenuEntry(int submenu, const std::u16string& caption, int tag) {
  QMenu* menu = submenus_[static_cast<std::size_t>(submenu)];
  // The submenu owns the entry and deletes it.
  auto* item = new QAction(LiteralMenuCaption(ToQString(caption)), menu);
  item->setData(tag);
  menu->addAction(item);
}

ScreenPoint MainWindowQt::WindowOrigin() const {
  const QRect window = frameGeometry();
  return {window.left(), window.top()};
}

// Returns at once while the menu stays open; the choice arrives later through the submenu's
// triggered signal.
void MainWindowQt::PopupBookletMenu(ScreenPoint at) { ThemeBookletPopup->popup(QPoint(at.x, at.y)); }

// Goes through closeEvent, so FormClose runs here as well.
void MainWindowQt::Close() { close(); }

void MainWindowQt::ShowModal(TfrmSuchVolltext& window) { ShowFulltextWindow(this, window); }

void MainWindowQt::ShowModal(TfrmSuchThemen& window) { ShowTopicWindow(this, window); }
