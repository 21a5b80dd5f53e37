/*
 * Runs the start window against a temporary disc and checks its layout, its search fields, the
 * booklet menu, the document and print commands, closing, and failures while it is created. A test
 * prepares the disc's files, creates the window, drives it by events, clicks or direct calls, and
 * then compares what the disc recorded as launches or what the message boxes showed. The
 * verification flag, the termination request, the message box handler and frmError are global
 * state, so the fixture, the recorders or the test itself put them back.
 */
#include "app/autorun_main.h"
#include "app/autorun_main_qt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include <fstream>

#include "app/autorun_controls_qt.h"
#include "app/autorun_errorform_unicode_qt.h"
#include "base/check_failed.h"
#include "base/message_box.h"
#include "base/termination.h"
#include "ui/artwork_qt.h"
#include "ui/start_window_helpers.h"
#include "verify/autorun_error.h"
#include "verify/autorun_error_qt.h"

namespace fs = std::filesystem;
using uitest::Launch;

namespace {

// Gives each test a disc of its own. Changes to the disc that creation should notice have to be
// made before Create().
class StartWindowTest : public ::testing::Test {
 protected:
  // Both flags are global and outlive the window. A verification flag left set would make the
  // document commands of the next test ask for termination instead of opening files.
  void TearDown() override {
    CheckFailed = false;
    ResetTerminationRequest();
  }

  std::unique_ptr<uitest::StartWindow> Create() { return uitest::CreateStartWindow(); }

  // Builds the launch expected for a document: its folder on the disc, the verb "open" and the
  // bare file name. An empty folder means the disc's root.
  Launch Opened(const std::string& folder, const std::string& file) const {
    return {folder.empty() ? disc.Root() : disc.Path(folder), "open", file};
  }

  // A member of the fixture, so it outlives the windows, which are local to the test bodies.
  uitest::TempDisc disc;
};

// Records message boxes instead of showing them.
class MessageBoxRecorder {
 public:
  // The handler holds a pointer to this object and copies both views into strings of its own,
  // since the views need not outlive the call.
  MessageBoxRecorder() {
    SetMessageBoxHandler([this](std::u16string_view caption, std::u16string_view text) {
      boxes.emplace_back(caption, text);
    });
  }
  // Without this a later message box would call into a destroyed recorder.
  ~MessageBoxRecorder() { SetMessageBoxHandler(nullptr); }
  std::vector<std::pair<std::u16string, std::u16string>> boxes;
};

// Answers every message dialog, recording its text.
class NoticeRecorder {
 public:
  // Keeps modal dialogs from blocking a test. A modal window of another class is closed too but
  // leaves no text, so a test that counts texts notices it.
  NoticeRecorder()
      : answerer_([this](QWidget* modal) {
          if (auto* dialog = qobject_cast<NoticeDialogQt*>(modal))
            texts.push_back(dialog->lblText->text());
          modal->close();
        }) {}
  // Declared before answerer_, so it is made earlier and destroyed later than the callback that
  // writes into it.
  std::vector<QString> texts;

 private:
  uitest::ModalAnswerer answerer_;
};

// Finds a control by its object name. A miss is recorded as a failure but doesn't stop the test,
// so the caller has to check for null before using the result.
template <typename T>
T* Find(MainWindowQt& window, const char* name) {
  T* found = window.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// ---- layout ---------------------------------------------------------------------------------

TEST_F(StartWindowTest, WindowIsBorderlessFixedWhiteAndCentred) {
  auto window = Create();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Verbaluce"));
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(window->size(), QSize(579, 433));
  // Equal minimum and maximum sizes are what keep the window from being resized.
  EXPECT_EQ(window->minimumSize(), QSize(579, 433));
  EXPECT_EQ(window->maximumSize(), QSize(579, 433));
  EXPECT_EQ(window->palette().color(QPalette::Window), QColor(Qt::white));
  // family() gives the family that was asked for, so the test holds on a system without this font.
  EXPECT_EQ(window->font().family(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(window->font().pointSize(), 8);
  EXPECT_FALSE(window->windowIcon().isNull());
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // One pixel of tolerance, because a window of odd width and height can't be centred exactly on a
  // screen of even size.
  EXPECT_LE(std::abs(window->geometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(window->geometry().center().y() - screen.center().y()), 1);

  EXPECT_EQ(window->Panel1->geometry(), QRect(0, 0, 579, 433));
  EXPECT_EQ(window->Panel1->frameShape(), QFrame::Box);
  EXPECT_EQ(window->Panel1->lineWidth(), 1);
  EXPECT_EQ(window->Panel1->palette().color(QPalette::Window), QColor(Qt::white));

  ASSERT_FALSE(window->Image1->pixmap().isNull());
  EXPECT_EQ(window->Image1->pixmap().size(), QSize(353, 417));
  const QFont heading = window->TntLabel1->font();
  EXPECT_EQ(heading.family(), QStringLiteral("Arial"));
  EXPECT_EQ(heading.pixelSize(), 27);
  EXPECT_TRUE(heading.bold());
  EXPECT_TRUE(heading.underline());
}

TEST_F(StartWindowTest, ControlsHaveTheirPositionsSizesTextsAndStates) {
  // One row per control. A null text means that there is no text to compare, as for the picture.
  struct Control {
    const char* name;
    QRect geometry;
    QString text;
    bool hidden;
    bool enabled;
  };
  // The two install buttons share one rectangle and are both hidden. The row of the topic search
  // is hidden as well, and its field and button are also disabled.
  const Control controls[] = {
      {"Image1", {8, 8, 353, 417}, {}, false, true},
      {"TntLabel1", {395, 16, 80, 32}, QStringLiteral("Indice"), false, true},
      {"TntLabel2", {497, 32, 60, 13}, QStringLiteral("Agosto 2009"), false, true},
      // The installers, Windows programs, are left out on Linux as if they were missing.
      {"btnInstallAcrobat", {384, 88, 177, 25}, QStringLiteral("Installare Adobe Reader"), true, true},
      {"btnInstallSoftware", {384, 88, 177, 25}, QStringLiteral("Install CD on hard disk"), true, true},
      {"btnContent", {384, 128, 177, 25}, QStringLiteral("Panoramica CD"), false, true},
      {"btnOrderForm", {384, 152, 177, 25}, QStringLiteral("Stampare il modulo per l’ordinazione"), false, true},
      {"TntBitBtn6", {384, 232, 177, 25}, QStringLiteral("Tutte le Comunicazioni"), false, true},
      {"TntBitBtn5", {384, 256, 177, 25}, QStringLiteral("Panoramica sui temi"), false, true},
      {"btnThemeBooklets", {384, 280, 177, 25}, QStringLiteral("Libretti tematici"), false, true},
      {"Label5", {13, 324, 126, 13}, QStringLiteral("Ricerca nei libretti tematici:"), true, true},
      {"SucheThemen", {156, 323, 111, 21}, QStringLiteral("Parole di ricerca"), true, false},
      {"TntBitBtn1", {267, 322, 70, 22}, QStringLiteral("Ricerca"), true, false},
      {"Label6", {13, 352, 114, 13}, QStringLiteral("Ricerca dell’intero testo:"), false, true},
      {"SucheVolltext", {156, 347, 111, 21}, QStringLiteral("Parole di ricerca"), false, true},
      {"TntBitBtn2", {267, 346, 70, 22}, QStringLiteral("Ricerca"), false, true},
      {"Label3", {14, 376, 27, 13}, QStringLiteral("Aprire"), false, true},
      {"SucheKundgabe", {156, 371, 43, 21}, QStringLiteral("0182"), false, true},
      {"TntBitBtn3", {196, 369, 70, 22}, QStringLiteral("Ricerca"), false, true},
      {"TntBitBtn4", {267, 369, 70, 22}, QStringLiteral("Stampare"), false, true},
      {"btnClose", {424, 376, 97, 25}, QStringLiteral("Close"), false, true},
      {"OvcURL1", {31, 401, 83, 13}, QStringLiteral("Su questa ricerca"), false, true},
  };
  auto window = Create();
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    QWidget* widget = Find<QWidget>(*window, c.name);
    ASSERT_NE(widget, nullptr);
    // The positions in the table are relative to the panel, so they hold just for its direct
    // children.
    EXPECT_EQ(widget->parentWidget(), window->Panel1);
    EXPECT_EQ(widget->geometry(), c.geometry);
    // isHidden() tells the control's own state; isVisible() would be false for every control here,
    // because the window itself isn't shown.
    EXPECT_EQ(widget->isHidden(), c.hidden);
    EXPECT_EQ(widget->isEnabled(), c.enabled);
    if (auto* label = qobject_cast<QLabel*>(widget); label && !c.text.isNull()) {
      EXPECT_EQ(label->text(), c.text);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      EXPECT_EQ(button->text(), c.text);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      EXPECT_EQ(edit->text(), c.text);
    }
  }
}

TEST_F(StartWindowTest, HyperlinkLabelIsNavyUnderlinedAndRedUnderThePointer) {
  auto window = Create();
  TUrlLabel* link = window->OvcURL1;
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_FALSE(link->autoFillBackground());
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 128));
  // The events are made by hand and sent to the label, so the test depends neither on the real
  // pointer nor on a shown window.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), link->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(link, &enter);
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::red));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(link, &leave);
  // Leaving must bring back the navy of the start, not just some colour other than red.
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 128));
}

TEST_F(StartWindowTest, ButtonsPresentTheirActionsWithGlyphs) {
  auto window = Create();
  // The margin is 5 for the buttons of the right-hand column and -1 for the small search and print
  // buttons.
  struct Binding {
    TGlyphButton* button;
    QAction* action;
    int margin;
  } bindings[] = {
      {window->btnInstallAcrobat, window->cmdInstallAcrobat, 5},
      {window->btnInstallSoftware, window->cmdInstallSoftware, 5},
      {window->btnContent, window->cmdContent, 5},
      {window->btnOrderForm, window->cmdOrderForm, 5},
      {window->TntBitBtn6, window->cmdAllProclamations, 5},
      {window->TntBitBtn5, window->cmdThemesOverview, 5},
      {window->btnThemeBooklets, window->cmdThemeBookletsMenu, 5},
      {window->TntBitBtn1, window->cmdSearchThemes, -1},
      {window->TntBitBtn2, window->cmdSearchFulltext, -1},
      {window->TntBitBtn3, window->cmdSearchRevelation, -1},
      {window->TntBitBtn4, window->cmdPrintRevelation, -1},
  };
  for (const Binding& b : bindings) {
    SCOPED_TRACE(b.button->objectName().toStdString());
    EXPECT_EQ(b.button->Action(), b.action);
    // Equal cache keys mean that both icons share the same data, which is stricter than looking
    // alike.
    EXPECT_EQ(b.button->icon().cacheKey(), b.action->icon().cacheKey());
    EXPECT_EQ(b.button->GlyphMargin(), b.margin);
  }
  EXPECT_FALSE(window->btnClose->icon().isNull());
  // The close button is the exception: it has a picture but no action.
  EXPECT_EQ(window->btnClose->Action(), nullptr);
}

TEST_F(StartWindowTest, ActionListHoldsEveryCommandWithCaptionAndGlyph) {
  struct Expected {
    const char* name;
    QString caption;
    // An index into ImageList, or -1 for a command without a picture.
    int glyph;
  } expected[] = {
      {"cmdInstallAcrobat", QStringLiteral("Installare Adobe Reader"), 0},
      {"cmdInstallSoftware", QStringLiteral("Install CD on hard disk"), 0},
      {"cmdContent", QStringLiteral("Panoramica CD"), 2},
      {"cmdIntroduction", QStringLiteral("Introduzione"), 2},
      {"cmdOrderForm", QStringLiteral("Stampare il modulo per l’ordinazione"), 2},
      {"cmdThemeBookletsMenu", QStringLiteral("Libretti tematici"), 2},
      {"cmdAllProclamations", QStringLiteral("Tutte le Comunicazioni"), 2},
      {"cmdThemesOverview", QStringLiteral("Panoramica sui temi"), 4},
      {"cmdClose", QStringLiteral("Chiudere la finestra"), -1},
      {"cmdSearchThemes", QStringLiteral("Ricerca"), 7},
      {"cmdSearchFulltext", QStringLiteral("Ricerca"), 7},
      {"cmdSearchRevelation", QStringLiteral("Ricerca"), 7},
      {"cmdPrintRevelation", QStringLiteral("Stampare"), 6},
  };
  auto window = Create();
  // The sizes must match before the loop below compares by index; the order of the list is pinned
  // along with its contents.
  ASSERT_EQ(window->MainActionList.size(), static_cast<qsizetype>(std::size(expected)));
  ASSERT_EQ(window->ImageList.size(), 12);
  for (const QIcon& glyph : window->ImageList) {
    EXPECT_FALSE(glyph.isNull());
    EXPECT_EQ(glyph.pixmap(16, 16).size(), QSize(16, 16));
  }
  for (size_t i = 0; i < std::size(expected); ++i) {
    const QAction* action = window->MainActionList[static_cast<qsizetype>(i)];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(action->objectName(), QString::fromLatin1(expected[i].name));
    EXPECT_EQ(action->text(), expected[i].caption);
    // The window owns its actions, so they are destroyed with it.
    EXPECT_EQ(action->parent(), window.get());
    // The actions are enabled even where their button isn't: the button of the topic search is
    // disabled while cmdSearchThemes is not.
    EXPECT_TRUE(action->isEnabled());
    if (expected[i].glyph < 0)
      EXPECT_TRUE(action->icon().isNull());
    else
      EXPECT_EQ(action->icon().cacheKey(), window->ImageList[expected[i].glyph].cacheKey());
  }
}

// Each button shows its glyph of the image list (its action's, or its own), the picture the cover
// (given to it after the other controls are made), the window the program icon.
TEST_F(StartWindowTest, ControlsShowTheirPictures) {
  auto window = Create();
  const struct {
    TGlyphButton* button;
    int glyph;
  } buttons[] = {
      {window->btnContent, 2}, {window->TntBitBtn5, 4}, {window->TntBitBtn2, 7}, {window->TntBitBtn4, 6},
      {window->btnClose, 8},
  };
  for (const auto& [button, glyph] : buttons) {
    SCOPED_TRACE(button->objectName().toStdString());
    EXPECT_EQ(button->icon().cacheKey(), window->ImageList[glyph].cacheKey());
  }
  // The cover is compared by its pixels, while the icons are compared by their shared data.
  EXPECT_EQ(window->Image1->pixmap().toImage(), CoverPicture().toImage());
  EXPECT_EQ(window->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}

// The installers are Windows programs: on Linux their buttons are hidden as when their files are
// missing, whether the files are there or not, and the column closes up the same way.
TEST_F(StartWindowTest, TheWindowsInstallersAreNotOfferedWhateverTheirFiles) {
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? "installers on the disc" : "installers missing");
    // Both rounds write the files first, so the removal in the second round has something to
    // remove.
    disc.Write("setup.exe");
    disc.Write("01_Readme\\AdbeRdr812_it_IT.exe");
    if (!present) {
      disc.Remove("setup.exe");
      disc.Remove("01_Readme\\AdbeRdr812_it_IT.exe");
    }
    auto window = Create();
    // The window has to be shown, because isVisible() is false for the children of a hidden
    // window.
    ASSERT_TRUE(uitest::ShowAndActivate(window.get()));
    EXPECT_FALSE(window->btnInstallAcrobat->isVisible());
    EXPECT_EQ(window->btnInstallAcrobat->y(), 88);
    EXPECT_FALSE(window->btnInstallSoftware->isVisible());
    // The same position as in the table of controls, in both rounds: the files have no influence
    // on the column.
    EXPECT_EQ(window->btnContent->y(), 128);
    EXPECT_TRUE(window->btnContent->isVisible());
  }
}

TEST_F(StartWindowTest, TabOrderAndInitialFocus) {
  auto window = Create();
  const QList<QWidget*> expected = {
      window->btnClose,   window->SucheThemen, window->SucheVolltext, window->SucheKundgabe,
      window->btnInstallAcrobat, window->btnInstallSoftware, window->btnContent,
      window->TntBitBtn1, window->TntBitBtn2, window->TntBitBtn3, window->TntBitBtn4,
      window->btnOrderForm, window->TntBitBtn5, window->btnThemeBooklets, window->TntBitBtn6};
  QList<QWidget*> chain;
  QWidget* w = window->btnClose;
  // The focus chain is a ring, so the walk ends when it is back at the close button. Widgets that
  // Tab can't reach, such as labels, are left out, while hidden and disabled controls still have
  // their place.
  do {
    if (w->focusPolicy() & Qt::TabFocus) chain.append(w);
    w = w->nextInFocusChain();
  } while (w != window->btnClose);
  EXPECT_EQ(chain, expected);

  ASSERT_TRUE(uitest::ShowAndActivate(window.get()));
  EXPECT_EQ(QApplication::focusWidget(), window->btnClose);
  // The hidden topic field is skipped.
  uitest::KeyClick(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window->SucheVolltext);
}

// ---- search fields --------------------------------------------------------------------------

TEST_F(StartWindowTest, CreationSelectsTheNumberField) {
  auto window = Create();
  EXPECT_EQ(window->SucheKundgabe->selectedText(), QStringLiteral("0182"));
  // The number is selected at creation, yet the flag stays false, because the user hasn't entered
  // a field.
  EXPECT_FALSE(window->Form().SearchFieldSelected);
  EXPECT_FALSE(window->Form().BookletMenuBuilt);
}

TEST_F(StartWindowTest, EnteringByKeyboardSelectsAllSoTypingReplacesTheText) {
  auto window = Create();
  ASSERT_TRUE(uitest::ShowAndActivate(window.get()));
  // The focus starts on the close button, so one Tab reaches the full-text field.
  uitest::KeyClick(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), window->SucheVolltext);
  EXPECT_EQ(window->SucheVolltext->selectedText(), QStringLiteral("Parole di ricerca"));
  EXPECT_TRUE(window->Form().SearchFieldSelected);
  // The typed word replaces the prompt because all of the prompt is selected; with a bare caret it
  // would be added to it.
  uitest::Type(QStringLiteral("amore"));
  EXPECT_EQ(window->SucheVolltext->text(), QStringLiteral("amore"));
}

TEST_F(StartWindowTest, FirstClickAfterEnteringSelectsAllTheSecondPlacesTheCaret) {
  auto window = Create();
  ASSERT_TRUE(uitest::ShowAndActivate(window.get()));
  TUnicodeEdit* field = window->SucheVolltext;
  // 20 pixels from the left lies within the prompt text, so a caret placed there falls between its
  // first and last letters.
  const QPoint inside(20, field->height() / 2);

  uitest::Click(field, inside);
  ASSERT_EQ(QApplication::focusWidget(), field);
  EXPECT_EQ(field->selectedText(), QStringLiteral("Parole di ricerca"));
  // The first click has used up the flag, so the second is left to the field's normal handling.
  EXPECT_FALSE(window->Form().SelectOnNextClick);

  uitest::Click(field, inside);
  EXPECT_TRUE(field->selectedText().isEmpty());
  // The caret must be strictly inside the text: at 0 or at the end it could have got there without
  // regard to where the click was.
  EXPECT_GT(field->cursorPosition(), 0);
  EXPECT_LT(field->cursorPosition(), field->text().size());

  // Leaving and entering again selects again.
  uitest::Click(window->SucheKundgabe, QPoint(5, 10));
  EXPECT_FALSE(window->SucheKundgabe->selectedText().isEmpty());
  // Entering the number field in between was a real leaving, so this click counts as a first one
  // again.
  uitest::Click(field, inside);
  EXPECT_EQ(field->selectedText(), QStringLiteral("Parole di ricerca"));
}

// Window activation and popups take the keyboard focus away and give it back without the user
// leaving the field: the field keeps its text, caret and selection state.
TEST_F(StartWindowTest, PastingThroughTheFieldsContextMenuInsertsAtTheCaret) {
  auto window = Create();
  ASSERT_TRUE(uitest::ShowAndActivate(window.get()));
  TUnicodeEdit* field = window->SucheVolltext;
  uitest::Click(field, QPoint(20, field->height() / 2));  // enters: selects all
  uitest::Click(field, QPoint(20, field->height() / 2));  // places the caret
  // The text is set after both clicks, when entering is over. With the caret at 2, pasting XY into
  // abcd gives abXYcd and moves the caret to 4.
  field->setText(QStringLiteral("abcd"));
  field->setCursorPosition(2);
  QGuiApplication::clipboard()->setText(QStringLiteral("XY"));

  QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(field, &request);
  // The menu is looked for as the active popup, since the test has no pointer to it.
  ASSERT_TRUE(uitest::WaitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QAction* paste = nullptr;
  // A caption can hold an & for its access key and a shortcut after its name, so the & is removed
  // and just the start is compared.
  for (QAction* entry : menu->actions())
    if (entry->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Paste"))) paste = entry;
  ASSERT_NE(paste, nullptr);
  ASSERT_TRUE(paste->isEnabled());
  // Choosing an entry closes the menu, which gives the focus back, and then runs the entry.
  menu->close();
  ASSERT_TRUE(uitest::WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
  EXPECT_EQ(QApplication::focusWidget(), field);
  // If the returning focus selected all the text, as entering does, the paste would replace abcd
  // instead of adding to it.
  EXPECT_FALSE(field->hasSelectedText());
  paste->trigger();
  EXPECT_EQ(field->text(), QStringLiteral("abXYcd"));
  EXPECT_EQ(field->cursorPosition(), 4);
}

TEST_F(StartWindowTest, ComingBackToTheWindowKeepsTheCaretAndTheNextClickPlacesIt) {
  auto window = Create();
  ASSERT_TRUE(uitest::ShowAndActivate(window.get()));
  TUnicodeEdit* field = window->SucheVolltext;
  uitest::Click(field, QPoint(20, field->height() / 2));
  uitest::Click(field, QPoint(20, field->height() / 2));
  // A caret set by hand to a known place, so that a later change of it can be told apart from one
  // that was kept.
  field->setCursorPosition(3);
  ASSERT_FALSE(field->hasSelectedText());

  // Another window is activated (Alt+Tab, a result window) and the start window again.
  QWidget other;
  other.resize(100, 100);
  ASSERT_TRUE(uitest::ShowAndActivate(&other));
  // Losing the focus to another window doesn't count as leaving the field, so the flag stays set.
  EXPECT_TRUE(window->Form().SearchFieldSelected);
  other.hide();
  ASSERT_TRUE(uitest::ShowAndActivate(window.get()));
  ASSERT_EQ(QApplication::focusWidget(), field);
  EXPECT_FALSE(field->hasSelectedText());
  EXPECT_EQ(field->cursorPosition(), 3);
  // Had coming back set this flag, the next click would select everything instead of placing the
  // caret.
  EXPECT_FALSE(window->Form().SelectOnNextClick);

  uitest::Click(field, QPoint(40, field->height() / 2));
  EXPECT_FALSE(field->hasSelectedText());
  EXPECT_NE(field->cursorPosition(), 3);

  // Leaving the field for another control is still leaving it.
  uitest::KeyClick(Qt::Key_Tab);
  // Tab and Shift+Tab go to the next control and back, which is a real leaving and entering, so
  // all of the text is selected again.
  uitest::KeyClick(Qt::Key_Backtab);
  ASSERT_EQ(QApplication::focusWidget(), field);
  EXPECT_EQ(field->selectedText(), field->text());
}

TEST_F(StartWindowTest, EnterRunsTheFieldsAction) {
  // The page has to exist, or the command would show a notice instead of opening it.
  disc.Write("07_HTML\\0\\0182.html");
  auto window = Create();
  ASSERT_TRUE(uitest::ShowAndActivate(window.get()));
  // Every action of the list is counted, and the whole map is compared, so an extra action that
  // ran by mistake fails the test too.
  std::map<QAction*, int> triggered;
  for (QAction* action : window->MainActionList)
    QObject::connect(action, &QAction::triggered, [&triggered, action] { ++triggered[action]; });
  NoticeRecorder notices;  // whatever a command shows is answered

  window->SucheKundgabe->setFocus();
  // Moving the caret clears the selection made at creation, so the selected text seen after Return
  // was selected by that key.
  window->SucheKundgabe->setCursorPosition(2);
  uitest::KeyClick(Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(triggered, (std::map<QAction*, int>{{window->cmdSearchRevelation, 1}}));
  EXPECT_EQ(window->SucheKundgabe->selectedText(), QStringLiteral("0182"));
  EXPECT_EQ(disc.Launches(), std::vector<Launch>{Opened("07_HTML\\0", "0182.html")});

  triggered.clear();
  window->SucheVolltext->setFocus();
  // The first field gets the main Return key and this one the Enter key of the number pad; both
  // must work.
  uitest::KeyClick(Qt::Key_Enter, QStringLiteral("\r"));
  EXPECT_EQ(triggered, (std::map<QAction*, int>{{window->cmdSearchFulltext, 1}}));
  EXPECT_EQ(window->SucheVolltext->selectedText(), QStringLiteral("Parole di ricerca"));

  // Other keys only edit the field.
  triggered.clear();
  uitest::Type(QStringLiteral("x"));
  EXPECT_TRUE(triggered.empty());
  // The prompt was still selected after Enter, so the single letter replaced it.
  EXPECT_EQ(window->SucheVolltext->text(), QStringLiteral("x"));
}

// ---- booklet menu ---------------------------------------------------------------------------

TEST_F(StartWindowTest, FirstActivationFillsTheBookletMenuOnce) {
  auto window = Create();
  const QList<QMenu*> submenus = {window->mnuBoekjes1, window->mnuBoekjes2, window->mnuBoekjes3,
                                  window->mnuBoekjes4, window->mnuBoekjes5, window->mnuBoekjes6};
  const QStringList captions = {
      QStringLiteral("Libretti tematici 1-25"),    QStringLiteral("Libretti tematici 26-50"),
      QStringLiteral("Libretti tematici 51-75"),   QStringLiteral("Libretti tematici 76-100"),
      QStringLiteral("Libretti tematici 100-125"), QStringLiteral("Libretti tematici 126-")};
  ASSERT_EQ(window->ThemeBookletPopup->actions().size(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(window->ThemeBookletPopup->actions()[i]->menu(), submenus[i]);
    EXPECT_EQ(submenus[i]->title(), captions[i]);
    // The submenus exist from creation but stay empty until the window is first activated.
    EXPECT_TRUE(submenus[i]->actions().isEmpty());
  }

  ASSERT_TRUE(uitest::ShowAndActivate(window.get()));
  EXPECT_TRUE(window->Form().BookletMenuBuilt);
  // A second activation must leave the menus alone; filling them again would double the sizes
  // checked below.
  QEvent again(QEvent::WindowActivate);
  QApplication::sendEvent(window.get(), &again);

  // 170 entries in all. The captions speak of groups of 25, but the first five menus hold 30 each
  // and the last holds 20.
  const int sizes[] = {30, 30, 30, 30, 30, 20};
  int position = 0;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i + 1);
    ASSERT_EQ(submenus[i]->actions().size(), sizes[i]);
    for (QAction* entry : submenus[i]->actions()) {
      // The position stored in an entry counts from 1 across all six menus, so the second menu
      // starts at 31.
      EXPECT_EQ(entry->data().toInt(), ++position);
      EXPECT_EQ(entry->parent(), submenus[i]);
    }
  }
  // The number in a caption is not the position: the entry at position 1 is booklet 2.
  EXPECT_EQ(window->mnuBoekjes1->actions().first()->text(), QStringLiteral("2 DIO PARLA ANCORA OGGI"));
  EXPECT_EQ(window->mnuBoekjes1->actions().last()->text(), QStringLiteral("31 L’AUTO SUPERAMENTO 1. Parte"));
  EXPECT_EQ(window->mnuBoekjes3->actions()[8]->text(), QStringLiteral("70/1 IL RITORNO A DIO Parte 1"));
  EXPECT_EQ(window->mnuBoekjes6->actions().first()->text(), QStringLiteral("131 PERCHE’ DIO PERMETTE QUESTO ?"));
  EXPECT_EQ(window->mnuBoekjes6->actions().last()->text(), QStringLiteral("152 Gesu’ Cristo"));
}

TEST_F(StartWindowTest, BookletButtonShowsThePopupOverItsLowerLeftCorner) {
  auto window = Create();
  ASSERT_TRUE(uitest::ShowAndActivate(window.get()));
  window->btnThemeBooklets->click();
  ASSERT_TRUE(uitest::WaitUntil([&] { return window->ThemeBookletPopup->isVisible(); }));
  // The button's left edge is at 384 and its bottom at 280 + 25 = 305, so the popup opens at (392,
  // 303) from the window's corner: 8 to the right and 2 up.
  EXPECT_EQ(window->ThemeBookletPopup->pos(), window->pos() + QPoint(384 + 8, 280 + 25 - 2));
  window->ThemeBookletPopup->close();
}

TEST_F(StartWindowTest, ChoosingABookletOpensItsFile) {
  auto window = Create();
  // Fills the menus by a direct call, so the window needn't be shown.
  window->Form().FormActivate();
  // Index 8 of the third menu is position 60 + 9 = 69. The slash of "70/1" can't stand in a file
  // name, and the file has an underscore there.
  window->mnuBoekjes3->actions()[8]->trigger();   // position 69, "70/1"
  // Index 16 of the second menu is position 30 + 17 = 47.
  window->mnuBoekjes2->actions()[16]->trigger();  // position 47, "48", the file of part 1
  EXPECT_EQ(disc.Launches(),
            (std::vector<Launch>{
                Opened("05_Vellaro\\Theme Booklets", "70_1 IL RITORNO A DIO Parte 1.pdf"),
                Opened("05_Vellaro\\Theme Booklets", "48 PER I DISCEPOLI DELLA FINE DEL TEMPO Parte 1.pdf")}));
}

// ---- commands -------------------------------------------------------------------------------

TEST_F(StartWindowTest, DocumentCommandsOpenTheirFiles) {
  auto window = Create();
  struct Case {
    std::function<void()> run;
    Launch launch;
  } cases[] = {
      {[&] { window->btnContent->click(); }, Opened("02_Contents", "Content.pdf")},
      {[&] { window->cmdIntroduction->trigger(); }, Opened("02_Contents", "Introduction.pdf")},
      {[&] { window->btnOrderForm->click(); }, Opened("02_Contents", "OrderForm.IT.pdf")},
      {[&] { window->TntBitBtn6->click(); }, Opened("05_Vellaro", "All Proclamations.pdf")},
      {[&] { window->TntBitBtn5->click(); }, Opened("07_HTML", "themes_overview.html")},
      {[&] { uitest::Click(window->OvcURL1); }, Opened("09_data", "index.html")},
  };
  std::vector<Launch> expected;
  for (Case& c : cases) {
    c.run();
    expected.push_back(c.launch);
    // The list is compared after each command, so a command that opens nothing, or two files,
    // fails at its own step.
    EXPECT_EQ(disc.Launches(), expected);
  }
  EXPECT_FALSE(TerminationRequested());
}

TEST_F(StartWindowTest, OpenAndPrintByNumber) {
  disc.Write("07_HTML\\0\\0182.html");
  auto window = Create();
  NoticeRecorder notices;
  // The spaces are dropped and the number is filled up to four digits: " 182 " opens 0182.html.
  window->SucheKundgabe->setText(QStringLiteral(" 182 "));
  window->TntBitBtn3->click();
  EXPECT_EQ(disc.Launches(), std::vector<Launch>{Opened("07_HTML\\0", "0182.html")});

  window->SucheKundgabe->setText(QStringLiteral("0182"));
  window->TntBitBtn4->click();
  // Printing uses a copy in the temporary folder, named qz and the number, and not a file on the
  // disc.
  const Launch printed{disc.TempFolder(), "print", (disc.TempFolder() / "qz0182.pdf").string()};
  EXPECT_EQ(disc.Launches().back(), printed);
  EXPECT_TRUE(notices.texts.empty());

  // There is no proclamation 7 to open or to print. The notice appears once per button and shows
  // the number as typed, without leading zeros.
  window->SucheKundgabe->setText(QStringLiteral("7"));
  window->TntBitBtn3->click();
  window->TntBitBtn4->click();
  EXPECT_EQ(notices.texts,
            (std::vector<QString>{
                QStringLiteral("La Comunicazione numero 7 non è stata ancora tradotta oppure è andata "
                               "perduta. La preghiamo di scegliere un’altra Comunicazione."),
                QStringLiteral("La Comunicazione numero 7 non è stata ancora tradotta oppure è andata "
                               "perduta. La preghiamo di scegliere un’altra Comunicazione.")}));
  // Counted before the direct call below, which prints once more.
  EXPECT_EQ(disc.Launches().size(), 2u);
  EXPECT_TRUE(window->Form().PrintProclamation(u"0182"));
}

TEST_F(StartWindowTest, AfterAVerificationFailureDocumentsEndTheProgramButPrintingWorks) {
  auto window = Create();
  // Fills the booklet menus, without which the two entries used below would not exist.
  window->Form().FormActivate();
  CheckFailed = true;
  // The install buttons are hidden but not disabled, so click() still runs their actions.
  const std::function<void()> document_commands[] = {
      [&] { window->btnInstallAcrobat->click(); },   [&] { window->btnInstallSoftware->click(); },
      [&] { window->btnContent->click(); },          [&] { window->cmdIntroduction->trigger(); },
      [&] { window->btnOrderForm->click(); },        [&] { window->TntBitBtn6->click(); },
      [&] { window->TntBitBtn5->click(); },          [&] { uitest::Click(window->OvcURL1); },
      [&] { window->mnuBoekjes1->actions()[0]->trigger(); },
      [&] { window->mnuBoekjes6->actions()[19]->trigger(); },
  };
  for (const auto& command : document_commands) {
    // Cleared before each command, so that every one of them has to make the request itself.
    ResetTerminationRequest();
    command();
    EXPECT_TRUE(TerminationRequested());
  }
  EXPECT_TRUE(disc.Launches().empty());

  // Cleared again, so the check after printing tells about printing alone.
  ResetTerminationRequest();
  window->SucheKundgabe->setText(QStringLiteral("0182"));
  window->TntBitBtn4->click();
  EXPECT_FALSE(TerminationRequested());
  ASSERT_EQ(disc.Launches().size(), 1u);
  EXPECT_EQ(disc.Launches()[0].verb, "print");
}

TEST_F(StartWindowTest, TimerShowsTheWrongCDWindowOnce) {
  auto window = Create();
  EXPECT_TRUE(window->Timer1->isActive());
  EXPECT_EQ(window->Timer1->interval(), 50);
  TfrmError error_form;
  WrongCdWindowQt error_window(error_form);
  // The timer reaches the error window through this global pointer. It points to a local object
  // and is set back to null at the end of the test.
  frmError = &error_form;

  // With the flag not set the handler does nothing and leaves the timer running.
  window->Form().Timer1Timer();
  EXPECT_FALSE(error_window.isVisible());
  EXPECT_TRUE(window->Timer1->isActive());

  CheckFailed = true;
  // No direct call this time: the running timer has to notice the flag by itself.
  EXPECT_TRUE(uitest::WaitUntil([&] { return error_window.isVisible(); }));
  EXPECT_FALSE(window->Timer1->isActive());
  // Hidden by hand, so that a second showing would be visible to the last check.
  error_window.hide();
  // Several more timer periods pass with the flag still set.
  QEventLoop later;
  // 250 ms are five periods of the 50 ms timer.
  QTimer::singleShot(250, &later, &QEventLoop::quit);
  later.exec();
  EXPECT_FALSE(error_window.isVisible());
  frmError = nullptr;
}

// ---- close ----------------------------------------------------------------------------------

TEST_F(StartWindowTest, ClosingDeletesThePrintedCopiesOfThisRunOnly) {
  auto window = Create();
  ASSERT_TRUE(uitest::ShowAndActivate(window.get()));
  const fs::path temp = disc.TempFolder();
  // The folder is made here because the foreign files are written before the program prints
  // anything.
  fs::create_directories(temp);
  // Files of an earlier run, another disc or another program.
  for (const char* name : {"qz0001.pdf", "qz0012a.pdf", "qz.pdf", "other.pdf", "qz0001.txt", "registry.zip"})
    std::ofstream(temp / name) << "x";
  window->TntBitBtn4->click();  // prints 0182 into the temporary folder
  // Waits for the copy to be on disk; otherwise the permissions below could be set on a file that
  // isn't there yet.
  ASSERT_TRUE(uitest::WaitUntil([&] { return fs::exists(temp / "qz0182.pdf"); }));
  fs::permissions(temp / "qz0182.pdf", fs::perms::owner_read);  // read-only is deleted too

  int closed = 0;
  QObject::connect(window.get(), &MainWindowQt::Closed, [&closed] { ++closed; });
  window->btnClose->click();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(window->isVisible());
  // Closing the window also closes the archive.
  EXPECT_FALSE(window->Form().Unzip.IsOpen());
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(temp)) left.push_back(entry.path().filename().string());
  // A directory iterator reports its entries in no fixed order, so they are sorted before the
  // comparison.
  std::sort(left.begin(), left.end());
  // Everything but qz0182.pdf stays. qz0001.pdf has the same form of name, so the name alone
  // doesn't decide what is deleted.
  EXPECT_EQ(left, (std::vector<std::string>{"other.pdf", "qz.pdf", "qz0001.pdf", "qz0001.txt", "qz0012a.pdf",
                                            "registry.zip"}));
}

// ---- failures at creation -------------------------------------------------------------------

TEST_F(StartWindowTest, UnreadableArchiveIsReportedOnceTheLoopRunsAndTheRestOfCreationRuns) {
  // Both cases work on the same disc: the first removes the archive, the second puts an empty file
  // in its place.
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::u16string reason;
  } cases[] = {
      {"missing", [&] { disc.Remove("05_Vellaro\\data.zip"); }, u"No such file"},
      {"empty", [&] { disc.Write("05_Vellaro\\data.zip", ""); }, u"Not a zip archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    disc.Remove("setup.exe");
    MessageBoxRecorder boxes;
    auto window = Create();
    // The box waits for the message loop, when the other windows of the start exist.
    EXPECT_TRUE(boxes.boxes.empty());
    // Waiting runs the event loop, which is what lets the delayed box appear.
    ASSERT_TRUE(uitest::WaitUntil([&] { return !boxes.boxes.empty(); }));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].first, u"Verbaluce Autorun Application");
    const std::string path = disc.Path("05_Vellaro\\data.zip").string();
    // The path is widened byte by byte, which is right as long as the temporary folder's path is
    // plain ASCII.
    EXPECT_EQ(boxes.boxes[0].second, u"Cannot open archive " + std::u16string(path.begin(), path.end()) + u": " + c.reason);

    // The steps after the archive ran: the install buttons follow their files.
    EXPECT_EQ(window->btnInstallAcrobat->y(), 88);
    EXPECT_TRUE(window->btnInstallSoftware->isHidden());
    EXPECT_FALSE(window->Form().Unzip.IsOpen());

    NoticeRecorder notices;
    // Printing the preset number without an archive gives the ordinary notice and no launch, and
    // it doesn't raise a second error box.
    window->cmdPrintRevelation->trigger();
    EXPECT_EQ(notices.texts.size(), 1u);
    EXPECT_TRUE(disc.Launches().empty());
    EXPECT_EQ(boxes.boxes.size(), 1u);
  }
}

TEST_F(StartWindowTest, MissingRegistrySignatureRequestsTerminationAndCreationGoesOn) {
  disc.Remove("registry.sig");
  disc.Remove("setup.exe");
  auto window = Create();
  // Creation asks for the end of the program but still runs through: the archive is located and
  // the buttons are placed. The fixture clears the request afterwards.
  EXPECT_TRUE(TerminationRequested());
  EXPECT_TRUE(window->Form().Unzip.IsLocated());
  EXPECT_EQ(window->btnInstallAcrobat->y(), 88);
}

// ---- screenshot -----------------------------------------------------------------------------

TEST_F(StartWindowTest, WritesAScreenshotIntoTheBuildFolder) {
  auto window = Create();
  ASSERT_TRUE(uitest::ShowAndActivate(window.get()));
  const QString folder = QStringLiteral(VERBALUCE_TEST_BINARY_DIR "/screenshots");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QImage shot = window->grab().toImage();
  // grab() gives a picture in device pixels, so the window's size is multiplied by the screen's
  // scale: at a ratio of 2 it is 1158 by 866.
  EXPECT_EQ(shot.size(), QSize(579, 433) * window->devicePixelRatio());
  EXPECT_TRUE(shot.save(folder + QStringLiteral("/start-window.png")));
}

}  // namespace
