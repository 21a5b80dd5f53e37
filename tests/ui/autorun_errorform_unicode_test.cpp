/*
 * Checks the notice dialog: its caption, text, button and fixed layout, the ways to end it, and
 * that it is destroyed afterwards. ShowNotice holds its caller until the dialog closes, so a
 * ModalAnswerer is set up before each call to inspect and close the dialog from inside it. Most
 * tests go through ShowAndRecord, which copies the dialog's state while it is alive and compares
 * it after the call.
 */
#include "app/autorun_errorform_unicode_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "base/autorun_resource.h"
#include "base/message_box.h"
#include "ui/start_window_helpers.h"
#include "ui/widget_text_qt.h"

namespace {

// Holds copies and no pointer to the dialog, which no longer exists when the tests compare the
// values.
struct SeenDialog {
  QString title;
  QString text;
  QString button;
  QRect label;
  QRect button_geometry;
  QSize client;
  Qt::WindowFlags flags;
  Qt::WindowModality modality = Qt::NonModal;
  bool is_message_dialog = false;
};

// Runs ShowNotice and answers its dialog with answer, recording what it showed.
SeenDialog ShowAndRecord(const std::function<void()>& show,
                         const std::function<void(NoticeDialogQt*)>& answer =
                             [](NoticeDialogQt* d) { d->btnClose->click(); }) {
  // Declared before the answerer, whose callback writes into it by reference.
  SeenDialog seen;
  uitest::ModalAnswerer answerer([&](QWidget* modal) {
    auto* dialog = qobject_cast<NoticeDialogQt*>(modal);
    seen.is_message_dialog = dialog != nullptr;
    // Another modal window is closed as well, so show() returns and the test fails on
    // is_message_dialog instead of hanging.
    if (!dialog) {
      modal->close();
      return;
    }
    // Everything is read before answer() runs, because answer() ends the dialog.
    seen.title = dialog->windowTitle();
    seen.text = dialog->lblText->text();
    seen.button = dialog->btnClose->text();
    seen.label = dialog->lblText->geometry();
    seen.button_geometry = dialog->btnClose->geometry();
    seen.client = dialog->size();
    seen.flags = dialog->windowFlags();
    seen.modality = dialog->windowModality();
    answer(dialog);
  });
  show();
  // Exactly one dialog per call: none would leave the record at its defaults, and a second would
  // overwrite it.
  EXPECT_EQ(answerer.Answers(), 1);
  return seen;
}

TEST(ShowNotice, ShowsTheTextModallyWithTheDefaultCaptionAndButton) {
  const SeenDialog seen = ShowAndRecord([] { ShowNotice(u"Testo di prova"); });
  ASSERT_TRUE(seen.is_message_dialog);
  EXPECT_EQ(seen.title, QStringLiteral("Si è manifestato un errore !"));
  EXPECT_EQ(seen.text, QStringLiteral("Testo di prova"));
  EXPECT_EQ(seen.button, QStringLiteral("OK"));
  // The label runs from x 8 to 353 in a client width of 361, which leaves a margin of 8 on both
  // sides.
  EXPECT_EQ(seen.label, QRect(8, 8, 345, 81));
  EXPECT_EQ(seen.button_geometry, QRect(144, 96, 81, 25));
  EXPECT_EQ(seen.client, QSize(361, 142));
  EXPECT_TRUE(seen.flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(seen.modality, Qt::ApplicationModal);
}

// The Greek letter isn't in the code page, so it becomes a question mark in the caption, while è
// survives; the text and the button keep the letter.
TEST(ShowNotice, CaptionGoesThroughTheCodePageTextAndButtonStayUnicode) {
  const SeenDialog seen =
      ShowAndRecord([] { ShowNotice(u"Ω “numero” ‚E’", u"Titolo Ω è", u"Chiudere Ω"); });
  EXPECT_EQ(seen.title, QStringLiteral("Titolo ? è"));
  EXPECT_EQ(seen.text, QStringLiteral("Ω “numero” ‚E’"));
  EXPECT_EQ(seen.button, QStringLiteral("Chiudere Ω"));
}

// Each break of the stored message must come out as one line feed; the space before a break stays.
TEST(ShowNotice, TableLineBreaksBecomeSingleLineBreaks) {
  const SeenDialog seen = ShowAndRecord([] { ShowNotice(sReadError); });
  EXPECT_EQ(seen.text,
            QStringLiteral("La Comunicazione scelta non ha potuto essere letta. \nProbabilmente il "
                           "Suo CD ha delle impurità. La preghiamo \ndi pulire la parte inferiore "
                           "del CD con un panno senza \npelucchi e provare di nuovo."));
}

// 60 repeats of 45 characters make 2700, far more than the label can show. The label still holds
// the whole text, so the cut is one of drawing alone.
TEST(ShowNotice, LongTextIsCutOffAndTheDialogKeepsItsSize) {
  std::u16string long_text;
  for (int i = 0; i < 60; ++i) long_text += u"Una riga di testo molto lunga che non entra. ";
  const SeenDialog seen = ShowAndRecord([&] { ShowNotice(long_text); });
  EXPECT_EQ(seen.label, QRect(8, 8, 345, 81));
  EXPECT_EQ(seen.client, QSize(361, 142));
  EXPECT_EQ(seen.text, ToQString(long_text));
}

// That the call returns at all is the point here; a close box without effect would leave it
// waiting.
TEST(ShowNotice, TheCloseBoxEndsTheCallToo) {
  const SeenDialog seen =
      ShowAndRecord([] { ShowNotice(u"x"); }, [](NoticeDialogQt* d) { d->close(); });
  EXPECT_TRUE(seen.is_message_dialog);
}

// The key is sent to the button, which has no use for Escape, so the event goes on to the dialog,
// as it does when the button has the focus.
TEST(ShowNotice, EscapeEndsTheCallToo) {
  const SeenDialog seen = ShowAndRecord([] { ShowNotice(u"x"); }, [](NoticeDialogQt* d) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(d->btnClose, &escape);
  });
  EXPECT_TRUE(seen.is_message_dialog);
}

TEST(ShowNotice, EachCallShowsItsOwnDialogAndDestroysIt) {
  // A QPointer turns null when its object is destroyed, so these show the end of each dialog
  // without keeping it alive.
  std::vector<QPointer<NoticeDialogQt>> dialogs;
  std::vector<QString> texts;
  {
    uitest::ModalAnswerer answerer([&](QWidget* modal) {
      auto* dialog = qobject_cast<NoticeDialogQt*>(modal);
      ASSERT_NE(dialog, nullptr);
      // The dialog of the first call is gone before the second shows.
      for (const auto& earlier : dialogs) EXPECT_TRUE(earlier.isNull());
      dialogs.emplace_back(dialog);
      texts.push_back(dialog->lblText->text());
      dialog->btnClose->click();
    });
    ShowNotice(u"primo");
    ShowNotice(u"secondo");
    EXPECT_EQ(answerer.Answers(), 2);
  }
  EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("primo"), QStringLiteral("secondo")}));
  // Checks the second dialog too, which had no later call to look at it.
  for (const auto& dialog : dialogs) EXPECT_TRUE(dialog.isNull());
}

}  // namespace
