// The status and wrong-CD windows, on the offscreen platform.
#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/autorun_resource.h"
#include "base/check_failed.h"
#include "base/termination.h"
#include "ui/start_window_helpers.h"
#include "ui/text_fit_helpers.h"
#include "ui/verify_windows_helpers.h"
#include "verify/autorun_check.h"
#include "verify/autorun_error.h"
#include "verify/autorun_error_qt.h"
#include "verify/autorun_status.h"
#include "verify/autorun_status_qt.h"
#include "verify/wrong_cd_artwork_qt.h"

namespace fs = std::filesystem;
using namespace verify_ui_test;
using uitest::ExpectLargestFittingSize;

namespace {

// Builds the status window and the wrong-CD window on their forms and compares geometry, fonts,
// texts and button actions with fixed expected values. A form is created first and its window
// second; calls on the form, such as PlaceForWorkArea and ReportProgress, must then show up in the
// window's widgets. The button test also changes process-wide state, CheckFailed and the
// termination request, and resets both before it ends. Q brings a resource text into the shape a
// label shows, for comparison with the text on screen.
QString Q(std::u16string_view text) {
  QString out = QString::fromStdU16String(std::u16string(text));
  // Only the order line feed, then carriage return is matched: "a\n\rb" becomes "a\nb".
  return out.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
}

TEST(StatusWindow, LayoutAndLook) {
  TfrmStatusDialog form;
  // Declared after its form, so the window is destroyed first and does not outlive the form it was
  // built on.
  StatusWindowQt window(form);
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // One step of 1/255 is about 0.0039, so the tolerance of 0.002 absorbs rounding but still fails
  // for 191 or 193.
  EXPECT_NEAR(window.windowOpacity(), 192.0 / 255.0, 0.002);
  EXPECT_EQ(window.size(), QSize(316, 65));  // client area 312 × 61 inside a border of 2
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Verifying CD...."));
  EXPECT_EQ(window.font().family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(window.font().pixelSize(), 11);
  EXPECT_EQ(window.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));

  // The label and the meter are placed inside this client area, so their x of 8 is 10 when counted
  // from the window's own corner.
  EXPECT_EQ(window.Hinweis->parentWidget()->geometry(), QRect(2, 2, 312, 61));
  EXPECT_EQ(window.Hinweis->geometry(), QRect(8, 8, 300, 33));
  EXPECT_TRUE(window.Hinweis->wordWrap());
  EXPECT_TRUE(window.Hinweis->text().isEmpty());
  EXPECT_EQ(window.Fortschritt->geometry(), QRect(8, 48, 300, 8));
  EXPECT_EQ(window.Fortschritt->orientation(), Qt::Horizontal);
  EXPECT_EQ(window.Fortschritt->value(), 0);
  EXPECT_EQ(window.Fortschritt->minimum(), 0);
  EXPECT_EQ(window.Fortschritt->maximum(), 100);
}

TEST(StatusWindow, SitsAtTheLowerLeftOfTheWorkArea) {
  TfrmStatusDialog form;
  StatusWindowQt window(form);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect work = screen->availableGeometry();
  // The left gap counts from the whole screen, the lower one from the work area: its bottom edge
  // less the height of 65 and a gap of 16. The window has this place as soon as it is built.
  EXPECT_EQ(window.pos(), QPoint(screen->geometry().x() + 16, work.y() + work.height() - 65 - 16));

  // A task bar at the bottom whose top edge is at 1040.
  form.PlaceForWorkArea(Rect{0, 0, 1920, 1040}, Rect{0, 0, 1920, 1080});
  // 1040 - 16 - 65 puts the top edge at 959. The call goes to the form, and the window built on it
  // has to move.
  EXPECT_EQ(window.geometry(), QRect(16, 1040 - 16 - 65, 316, 65));
  // A task bar at the left: the left edge stays 16 pixels from the screen's edge.
  form.PlaceForWorkArea(Rect{60, 0, 1860, 1080}, Rect{0, 0, 1920, 1080});
  EXPECT_EQ(window.pos(), QPoint(16, 1080 - 16 - 65));
  form.PlaceForWorkArea(std::nullopt, Rect());
  // Without a work area there is nothing to measure from, and the window takes a fixed place.
  EXPECT_EQ(window.pos(), QPoint(50, 50));
}

TEST(StatusWindow, MeterShowsValuesClampedToItsRange) {
  TfrmStatusDialog form;
  StatusWindowQt window(form);
  // Values above 100 belong here because a verification can report them; the meter then has to
  // stay full.
  const std::pair<int, int> cases[] = {{-3, 0}, {0, 0}, {42, 42}, {100, 100}, {101, 100}, {103, 100}, {105, 100}};
  for (const auto& [value, shown] : cases) {
    form.ReportProgress(u"Verifying Installation....", value);
    EXPECT_EQ(window.Fortschritt->value(), shown) << value;
  }
  EXPECT_EQ(window.Hinweis->text(), QStringLiteral("Verifying Installation...."));
}

TEST(WrongCdWindow, IsCentredOnTheWholeScreen) {
  // The whole screen, not the part a task bar leaves free.
  const struct {
    Rect screen;
    Rect place;
  } cases[] = {
      {{0, 0, 1920, 1080}, {572, 317, 775, 446}},
      {{0, 0, 1280, 1024}, {252, 289, 775, 446}},
      {{1920, -200, 1024, 768}, {2044, -39, 775, 446}},
      {{0, 0, 640, 480}, {-67, 17, 775, 446}},
  };
  // Half the leftover space goes before the window on each axis: 1920 - 775 = 1145 gives 572, and
  // 1080 - 446 = 634 gives 317. The screen's own origin is added, as in 1920 + 124 = 2044. On a
  // screen narrower than the window, -135 / 2 is cut toward zero to -67, so the left edge lies off
  // the screen.
  for (const auto& c : cases) EXPECT_EQ(TfrmError::PlaceOnDesktop(c.screen), c.place) << c.screen.width;

  TfrmError form;
  WrongCdWindowQt window(form);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(window.pos(), QPoint(screen.x() + (screen.width() - 775) / 2, screen.y() + (screen.height() - 446) / 2));
}

TEST(WrongCdWindow, LayoutTextsAndPictures) {
  TfrmError form;
  WrongCdWindowQt window(form);
  EXPECT_TRUE(window.isHidden());
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::Tool));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_EQ(window.size(), QSize(775, 446));
  EXPECT_EQ(window.palette().color(QPalette::Window), QColor(250, 239, 216));
  EXPECT_EQ(window.font().family(), QStringLiteral("Arial"));
  EXPECT_EQ(window.font().pixelSize(), 11);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("CD sbagliato"));

  const struct {
    QWidget* widget;
    QRect geometry;
  } layout[] = {
      {window.TntLabel1, {0, 4, 775, 36}},      {window.Image1, {16, 48, 241, 297}},
      {window.Information, {272, 48, 489, 305}}, {window.txtProblems, {16, 352, 241, 41}},
      {window.btnAcrobat, {64, 400, 153, 28}},   {window.btnPrint, {448, 400, 153, 28}},
      {window.btnClose, {608, 400, 153, 28}},
  };
  for (const auto& item : layout) EXPECT_EQ(item.widget->geometry(), item.geometry) << item.widget->objectName().toStdString();

  EXPECT_EQ(window.TntLabel1->text(), QString::fromUtf8("Questo CD è stato o modificato da  un terzo oppure danneggiato"));
  // The texts keep the designed face and take the largest size up to the designed one at which
  // the whole text fits (the stand-in faces are wider than the design's).
  ExpectLargestFittingSize(window.TntLabel1, 32);
  EXPECT_TRUE(window.TntLabel1->alignment().testFlag(Qt::AlignHCenter));
  EXPECT_EQ(window.Information->text(), Q(sWrongCDInformation));
  ExpectLargestFittingSize(window.Information, 16);
  EXPECT_TRUE(window.Information->font().bold());
  EXPECT_TRUE(window.Information->wordWrap());
  EXPECT_EQ(window.txtProblems->text(), Q(sOrderFormHint));
  EXPECT_TRUE(window.txtProblems->wordWrap());
  EXPECT_EQ(window.btnAcrobat->text(), QStringLiteral("Install Adobe Reader"));
  // The button the window asks the reader to press: its caption does not fit on one line in a
  // legible size, and is broken into two (a screen reader still reads it as one line).
  EXPECT_EQ(window.btnPrint->text(), QString::fromUtf8("Stampare il modulo\nper l’ordinazione"));
  EXPECT_EQ(window.btnPrint->accessibleName(), QString::fromUtf8("Stampare il modulo per l’ordinazione"));
  EXPECT_GE(QFontInfo(window.btnPrint->font()).pixelSize(), kSmallestFittedPixels);
  EXPECT_EQ(window.btnClose->text(), QStringLiteral("Chiudere la finestra"));

  for (QPushButton* button : {window.btnAcrobat, window.btnPrint, window.btnClose}) {
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->iconSize(), QSize(16, 16));
  }
  std::vector<QWidget*> tab_order;
  for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
    if (w->focusPolicy() & Qt::TabFocus) tab_order.push_back(w);
  }
  EXPECT_EQ(tab_order, (std::vector<QWidget*>{window.btnClose, window.btnPrint, window.btnAcrobat}));

  const QImage portrait = PortraitPicture();
  EXPECT_EQ(portrait.size(), QSize(248, 369));
  EXPECT_EQ(portrait.colorCount(), 32);
  EXPECT_EQ(window.Image1->pixmap().size(), QSize(248, 369));
  for (ButtonPicture picture : {ButtonPicture::InstallReader, ButtonPicture::PrintOrderForm, ButtonPicture::CloseWindow})
    EXPECT_EQ(ButtonPixmap(picture).size(), QSize(16, 16));
}

TEST(WrongCdWindow, ButtonsWorkAfterAFailedVerification) {
  ScopedDisc disc(TestKey().key);
  const fs::path log = disc.root() / "launches.log";
  ::setenv("VERBALUCE_SHELL", VERBALUCE_TEST_SOURCE_DIR "/tests/fixtures/record-shell.sh", 1);
  ::setenv("VERBALUCE_SHELL_LOG", log.c_str(), 1);
  CheckFailed = true;
  ResetTerminationRequest();

  TfrmError form;
  WrongCdWindowQt window(form);
  window.show();
  // The reader's installer is a Windows program: on Linux its button is not offered.
  EXPECT_FALSE(window.btnAcrobat->isVisible());
  EXPECT_TRUE(window.btnPrint->isVisible());
  window.btnPrint->click();
  const std::string cwd = fs::current_path().string();
  EXPECT_EQ(ReadFile(log), cwd + "/02_Contents\topen\tOrderForm.IT.pdf\n");
  EXPECT_FALSE(TerminationRequested());

  window.btnClose->click();
  EXPECT_TRUE(TerminationRequested());

  ::unsetenv("VERBALUCE_SHELL");
  ::unsetenv("VERBALUCE_SHELL_LOG");
  ResetTerminationRequest();
  CheckFailed = false;
}

// Shown while another window of the program is active, the window takes the focus, on its
// first button; shown while a modal box is open, it leaves the focus to the box and takes it once
// the box is closed.
TEST(WrongCdWindow, TakesTheFocusWhenShownOnceNoModalBoxHoldsIt) {
  QWidget start;
  ASSERT_TRUE(uitest::ShowAndActivate(&start));
  TfrmError form;
  WrongCdWindowQt window(form);
  form.Show();
  EXPECT_TRUE(uitest::WaitUntil([&] { return QApplication::activeWindow() == &window; }))
      << "the active window is " << QApplication::activeWindow();
  EXPECT_EQ(QApplication::focusWidget(), window.btnClose);

  form.FormClose();
  ASSERT_TRUE(uitest::ShowAndActivate(&start));
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("An error"), QMessageBox::Ok);
  bool box_kept_the_focus = false;
  QTimer::singleShot(0, &box, [&] {
    form.Show();
    // What the window system has to tell about the new window arrives meanwhile.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    box_kept_the_focus = window.isVisible() && QApplication::activeWindow() == &box;
    box.accept();
  });
  box.exec();
  EXPECT_TRUE(box_kept_the_focus);
  EXPECT_TRUE(uitest::WaitUntil([&] { return QApplication::activeWindow() == &window; }))
      << "the active window is " << QApplication::activeWindow();
}

TEST(WrongCdWindow, CloseBoxOnlyHides) {
  TfrmError form;
  // Made on the heap because a window that deleted itself on closing would be destroyed twice if
  // it were a local; the guard turns null in that case.
  auto* window = new WrongCdWindowQt(form);
  QPointer<WrongCdWindowQt> guard(window);
  window->show();
  // The window may refuse the close event and hide itself, or accept it; both count, as long as it
  // ends up hidden.
  EXPECT_TRUE(window->close() == false || window->isHidden());
  EXPECT_TRUE(window->isHidden());
  QCoreApplication::processEvents();
  // An ASSERT, since the delete at the end needs a window that still exists.
  ASSERT_FALSE(guard.isNull());
  EXPECT_FALSE(TerminationRequested());
  delete window;
}

}  // namespace
