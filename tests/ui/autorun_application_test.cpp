#include "app/autorun_application_qt.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VERBALUCE_LEAK_CHECKS 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define VERBALUCE_LEAK_CHECKS 1
#endif
#ifdef VERBALUCE_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

#include "app/autorun_errorform_unicode.h"
#include "app/errors.h"
#include "app/message_box.h"
#include "app/termination.h"
#include "app/widget_text_qt.h"
#include "ui/start_window_helpers.h"

namespace {

struct RecordedBox {
  std::u16string caption;
  std::u16string text;
};

// Records message boxes instead of showing them, for the test's lifetime.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder() {
    SetMessageBoxHandler([this](std::u16string_view caption, std::u16string_view text) {
      boxes.push_back({std::u16string(caption), std::u16string(text)});
    });
  }
  ~MessageBoxRecorder() { SetMessageBoxHandler(nullptr); }
  std::vector<RecordedBox> boxes;
};

// While it lives, the leak checker ignores what is allocated. An error that escapes a mouse
// handler unwinds through QApplication::notify, which is compiled without exception clean-ups,
// and leaves the copy of the mouse event it made for the receiver undestroyed (its point list
// and the point's private data, 258 bytes). That copy is the toolkit's own; the leak checker's
// stack of it ends inside the toolkit, so no suppression entry could name it without hiding
// every leaked toolkit string. Only the one delivery that throws is exempt.
class ToolkitLeakExemption {
 public:
#ifdef VERBALUCE_LEAK_CHECKS
  ToolkitLeakExemption() { __lsan_disable(); }
  ~ToolkitLeakExemption() { __lsan_enable(); }
#else
  ToolkitLeakExemption() = default;
#endif
  ToolkitLeakExemption(const ToolkitLeakExemption&) = delete;
  ToolkitLeakExemption& operator=(const ToolkitLeakExemption&) = delete;
};

TAutorunApplication* App() { return qobject_cast<TAutorunApplication*>(QCoreApplication::instance()); }

TEST(ApplicationErrorBox, AnErrorEscapingAHandlerIsShownAndTheWindowStaysUsable) {
  MessageBoxRecorder recorder;
  QWidget window;
  QPushButton button(QStringLiteral("x"), &window);
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] {
    if (++clicks == 1) throw Error("Cannot open archive /disc/05_Vellaro/data.zip: No such file");
  });
  ASSERT_TRUE(uitest::ShowAndActivate(&window));

  {
    ToolkitLeakExemption exemption;
    uitest::Click(&button);
  }
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].caption, u"Verbaluce Autorun Application");
  EXPECT_EQ(recorder.boxes[0].text, u"Cannot open archive /disc/05_Vellaro/data.zip: No such file");

  uitest::Click(&button);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(recorder.boxes.size(), 1u);
  EXPECT_FALSE(button.isDown());
}

TEST(ApplicationErrorBox, InstalledHandlerShowsAMessageBoxWithTheErrorIcon) {
  SetMessageBoxHandler(&TAutorunApplication::ShowErrorBox);
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title, text;
  {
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
    QTimer::singleShot(20, App(), [] { RequestTermination(); });
    ShowNotice(u"finestra modale");
  });
  LoopGuard guard;
  EXPECT_EQ(App()->Run(), 0);
  ResetTerminationRequest();
}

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
  EXPECT_EQ(ErrorMessageText("Comunicazione \xe8 perduta \x93x\x94"),
            QStringLiteral("Comunicazione è perduta “x”"));
}

}  // namespace
