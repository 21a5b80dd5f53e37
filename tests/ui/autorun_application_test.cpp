/*
 * Checks what the application object does around its event loop: an exception that leaves a click
 * handler ends in a message box, and a termination request ends Run() whether it is made before
 * the loop, during it or inside a modal dialog. The last test covers how wide strings and error
 * messages become display text. The message box handler and the termination request are global, so
 * each test that sets one has to reset it before it ends.
 */
#include "app/autorun_application_qt.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

#include "app/autorun_errorform_unicode_qt.h"
#include "base/errors.h"
#include "base/message_box.h"
#include "base/termination.h"
#include "ui/start_window_helpers.h"
#include "ui/toolkit_leak_exemption.h"
#include "ui/widget_text_qt.h"

namespace {

// Owns its strings, because the handler receives views that need not outlive the call.
struct RecordedBox {
  std::u16string caption;
  std::u16string text;
};

// Records message boxes instead of showing them, for the test's lifetime.
class MessageBoxRecorder {
 public:
  // The handler keeps a pointer to this object, so a recorder must stay where it was made while it
  // is installed.
  MessageBoxRecorder() {
    SetMessageBoxHandler([this](std::u16string_view caption, std::u16string_view text) {
      boxes.push_back({std::u16string(caption), std::u16string(text)});
    });
  }
  // Taking the handler out is required: a later message box would otherwise write into a destroyed
  // recorder.
  ~MessageBoxRecorder() { SetMessageBoxHandler(nullptr); }
  std::vector<RecordedBox> boxes;
};

// Null when the test program runs under an application object of another class; the first
// termination test asserts that it isn't.
TAutorunApplication* App() { return qobject_cast<TAutorunApplication*>(QCoreApplication::instance()); }

TEST(ApplicationErrorBox, AnErrorEscapingAHandlerIsShownAndTheWindowStaysUsable) {
  MessageBoxRecorder recorder;
  QWidget window;
  QPushButton button(QStringLiteral("x"), &window);
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] {
    // Throws on the first click and not on later ones, so the second click can show that the
    // window still works.
    if (++clicks == 1) throw Error("Cannot open archive /disc/05_Vellaro/data.zip: No such file");
  });
  ASSERT_TRUE(uitest::ShowAndActivate(&window));

  {
    // The exemption covers just the click that throws; the normal click below runs outside it.
    ToolkitLeakExemption exemption;
    uitest::Click(&button);
  }
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].caption, u"Verbaluce Autorun Application");
  EXPECT_EQ(recorder.boxes[0].text, u"Cannot open archive /disc/05_Vellaro/data.zip: No such file");

  uitest::Click(&button);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(recorder.boxes.size(), 1u);
  // The exception cuts the handling of the click short, which must not leave the button drawn as
  // pressed.
  EXPECT_FALSE(button.isDown());
}

// Uses the real box instead of a recorder. The text with tags must arrive in the box unchanged.
TEST(ApplicationErrorBox, InstalledHandlerShowsAMessageBoxWithTheErrorIcon) {
  SetMessageBoxHandler(&TAutorunApplication::ShowErrorBox);
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title, text;
  {
    // The answerer must exist before the error is shown, because the modal box holds the call
    // until someone closes it.
    uitest::ModalAnswerer answerer([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      icon = box->icon();
      title = box->windowTitle();
      text = box->text();
      box->button(QMessageBox::Ok)->click();
    });
    TAutorunApplication::ShowApplicationError(Error("Cannot open archive /d/x.zip: <b>gone</b>"));
    EXPECT_EQ(answerer.Answers(), 1);
  }
  SetMessageBoxHandler(nullptr);
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(title, QStringLiteral("Verbaluce Autorun Application"));
  EXPECT_EQ(text, QStringLiteral("Cannot open archive /d/x.zip: <b>gone</b>"));
}

// Guards a Run() that should end by itself: after five seconds the loop is ended with 99.
class LoopGuard {
 public:
  LoopGuard() {
    timer_.setSingleShot(true);
    // 99 differs from the 0 that the tests expect, so a loop that doesn't end by itself fails the
    // test instead of hanging it.
    QObject::connect(&timer_, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    timer_.start(5000);
  }

 private:
  QTimer timer_;
};

TEST(TerminationRequest, MadeBeforeTheLoopItEndsTheLoopAsItStarts) {
  ASSERT_NE(App(), nullptr);
  RequestTermination();
  // A modal box shown before the loop runs a loop of its own; the request must survive it.
  {
    uitest::ModalAnswerer answerer([](QWidget* modal) { modal->close(); });
    ShowNotice(u"prima del ciclo");
  }
  LoopGuard guard;
  EXPECT_EQ(App()->Run(), 0);
  // The request would otherwise still stand when the next test starts its loop.
  ResetTerminationRequest();
}

TEST(TerminationRequest, MadeWhileTheLoopRunsItEndsTheLoop) {
  QTimer::singleShot(0, App(), [] { RequestTermination(); });
  LoopGuard guard;
  EXPECT_EQ(App()->Run(), 0);
  ResetTerminationRequest();
}

TEST(TerminationRequest, EndsTheLoopFromInsideAModalDialog) {
  // A document command inside a result window ends the program, not just the dialog.
  QTimer::singleShot(0, App(), [] {
    // The timer is started before the notice, since ShowNotice returns only after its dialog has
    // ended; it fires 20 ms later inside the dialog's own loop.
    QTimer::singleShot(20, App(), [] { RequestTermination(); });
    ShowNotice(u"finestra modale");
  });
  LoopGuard guard;
  EXPECT_EQ(App()->Run(), 0);
  ResetTerminationRequest();
}

// A line feed and a carriage return side by side, in either order, make one break, and a lone one
// makes a break too: "a\n\n\rb" is one line feed and one pair, so two breaks.
TEST(WidgetText, LineBreaksAndErrorMessages) {
  struct Case {
    std::u16string wide;
    QString shown;
  } breaks[] = {
      {u"a\n\rb", QStringLiteral("a\nb")},  {u"a\r\nb", QStringLiteral("a\nb")},
      {u"a\n\n\rb", QStringLiteral("a\n\nb")}, {u"a\rb\n", QStringLiteral("a\nb\n")},
      {u"", QString()},
  };
  for (const Case& c : breaks) EXPECT_EQ(ToDisplayText(c.wide), c.shown);

  // Messages naming native paths are UTF-8; others are in the code page.
  EXPECT_EQ(ErrorMessageText("Cannot open archive /home/zoë/data.zip: gone"),
            QStringLiteral("Cannot open archive /home/zoë/data.zip: gone"));
  // In the code page \xe8 is è, and \x93 and \x94 are the curly quotes.
  EXPECT_EQ(ErrorMessageText("Comunicazione \xe8 perduta \x93x\x94"),
            QStringLiteral("Comunicazione è perduta “x”"));
}

}  // namespace
