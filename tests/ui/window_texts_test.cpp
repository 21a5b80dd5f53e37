// What the windows show a reader: every text whole in the control that shows it, measured with
// the face that control draws it in, and a name for every control that a screen reader reads.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <memory>
#include <string>

#include "app/autorun_controls_qt.h"
#include "app/autorun_errorform_unicode.h"
#include "app/autorun_errorform_unicode_qt.h"
#include "base/autorun_resource.h"
#include "search/SuchThemen_Unicode.h"
#include "search/SuchThemen_Unicode_qt.h"
#include "search/SuchVolltext_Unicode.h"
#include "search/SuchVolltext_Unicode_qt.h"
#include "ui/start_window_helpers.h"
#include "ui/text_fit_helpers.h"
#include "verify/autorun_error.h"
#include "verify/autorun_error_qt.h"
#include "verify/autorun_status.h"
#include "verify/autorun_status_qt.h"

namespace {

// Builds the program's windows one after another and checks that their texts fit and that their
// controls have names for a screen reader. ForEachWindow makes each window from its form, fills in
// sample text and passes it with a label to the caller's check, so a window added there is covered
// by both EveryWindow tests. The remaining tests look at the start window alone, at its exact
// names and at the fonts its captions end up with. NoPrint gives the search forms a print function
// that prints nothing and reports success.
PrintProclamationFn NoPrint() {
  return [](const std::u16string&) { return true; };
}

// Each window the program shows, made as the program makes it, with a function that checks it.
class EveryWindow : public ::testing::Test {
 protected:
  // Each window lives in a block of its own and is gone before the next is made, so a check must
  // not keep the reference. The label serves in failure messages and, up to a colon, in picture
  // file names.
  void ForEachWindow(const std::function<void(const std::string& window, QWidget& view)>& check) {
    {
      auto start = uitest::CreateStartWindow();
      check("start window", *start);
    }
    // The first notice is checked with its number filled in, since the finished text is what has
    // to fit.
    const std::u16string notices[] = {FormatText(sProclamationMissing, u"0182"), std::u16string(sNothingFound),
                                      std::u16string(sSearchTermsTooCommon), std::u16string(sReadError)};
    for (const std::u16string& text : notices) {
      TfrmErrorDialogUnicode form;
      // The notice is set before the dialog is built on the form.
      form.SetNotice(text, sErrorCaption, u"OK");
      NoticeDialogQt view(form);
      check("message dialog: " + QString::fromStdU16String(text).left(30).toStdString(), view);
    }
    {
      TfrmSuchVolltext form(NoPrint());
      form.SetSearchText(u"amore pace");
      FulltextWindowQt view(nullptr, form);
      check("full-text result window", view);
    }
    {
      TfrmSuchThemen form(NoPrint());
      form.SetSearchText(u"amore pace");
      TopicWindowQt view(nullptr, form);
      check("topic result window", view);
    }
    {
      TfrmError form;
      WrongCdWindowQt view(form);
      check("wrong-CD window", view);
    }
    {
      TfrmStatusDialog form;
      StatusWindowQt view(form);
      // The status label starts out empty; without this report there would be no text in it to
      // measure.
      form.ReportProgress(sStatusVerifyingInstallation, 80);
      check("status window", view);
    }
  }

  // A fixture member, so the disc is there before a test body makes its first window and stays
  // until the last is gone.
  uitest::TempDisc disc;
};

// Puts each item on an indented line of its own; an empty list gives an empty string.
std::string Listed(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += "\n  " + item;
  return out;
}

TEST_F(EveryWindow, ShowsEveryTextWholeInTheFacesItWasLaidOutFor) {
  // Substitute faces have other widths, so measuring with them would say nothing about the
  // designed layout.
  if (!uitest::DesignFacesInstalled()) GTEST_SKIP() << "the design faces (fonts-wine) are not installed";
  // Pictures of the windows, to look at, in the build folder's screenshots/.
  const QString folder = QStringLiteral(VERBALUCE_TEST_BINARY_DIR "/screenshots");
  ASSERT_TRUE(QDir().mkpath(folder));
  int shown = 0;
  ForEachWindow([&](const std::string& window, QWidget& view) {
    const std::vector<std::string> cut = uitest::CutTexts(view);
    // EXPECT lets the run go on, so one pass reports the cut texts of all windows and still saves
    // their pictures.
    EXPECT_TRUE(cut.empty()) << window << " cuts" << Listed(cut);
    view.show();
    // "message dialog: ..." is cut at the colon and becomes "message-dialog".
    QString name = QString::fromStdString(window).section(QLatin1Char(':'), 0, 0).replace(QLatin1Char(' '), QLatin1Char('-'));
    // The four notices share that name; the counter gives message-dialog1 to message-dialog4, so
    // no picture overwrites another.
    if (name == QLatin1String("message-dialog")) name += QString::number(++shown);
    EXPECT_TRUE(view.grab().save(folder + QStringLiteral("/texts-") + name + QStringLiteral(".png")));
  });
}

TEST_F(EveryWindow, NamesEveryControlForScreenReaders) {
  ForEachWindow([](const std::string& window, QWidget& view) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    // A failed ASSERT leaves only this lambda, so the windows after it are still checked.
    ASSERT_NE(accessible, nullptr) << window;
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << window << " has no name";
    const std::vector<std::string> unnamed = uitest::UnnamedControls(view);
    EXPECT_TRUE(unnamed.empty()) << window << " leaves unnamed" << Listed(unnamed);
  });
}

// The widget must be one for which Qt supplies an accessible interface, as the result is used at
// once.
QString NameOf(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name); }

TEST(StartWindowNames, FieldsAreNamedByTheirLabelsButtonsByTheirCaptions) {
  uitest::TempDisc disc;
  auto window = uitest::CreateStartWindow();
  EXPECT_EQ(NameOf(window.get()), QStringLiteral("Verbaluce"));
  EXPECT_EQ(NameOf(window->SucheVolltext), QString::fromUtf8("Ricerca dell’intero testo:"));
  EXPECT_EQ(NameOf(window->SucheKundgabe), QStringLiteral("Aprire"));
  EXPECT_EQ(NameOf(window->SucheThemen), QStringLiteral("Ricerca nei libretti tematici:"));
  EXPECT_EQ(NameOf(window->btnOrderForm), QString::fromUtf8("Stampare il modulo per l’ordinazione"));
  EXPECT_EQ(NameOf(window->TntBitBtn4), QStringLiteral("Stampare"));
  EXPECT_EQ(NameOf(window->btnClose), QStringLiteral("Close"));
  EXPECT_EQ(NameOf(window->OvcURL1), QStringLiteral("Su questa ricerca"));
  // A picture has no caption to be named by, so it needs a name given to it.
  EXPECT_EQ(NameOf(window->Image1), QStringLiteral("Copertina di Verbaluce"));
  // A screen reader reads the field's text as its value.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(window->SucheKundgabe)->text(QAccessible::Value), QStringLiteral("0182"));
}

// With the design faces, a caption keeps the window's face and size wherever it fits; only the
// order-form button, whose caption is wider than the room beside its glyph, draws it smaller.
TEST(StartWindowCaptions, KeepTheWindowsFaceWhereTheyFit) {
  if (!uitest::DesignFacesInstalled()) GTEST_SKIP() << "the design faces (fonts-wine) are not installed";
  uitest::TempDisc disc;
  auto window = uitest::CreateStartWindow();
  // QFontInfo tells which face is really in use, not which was asked for. If this fails, the
  // comparisons below would be made with a substitute.
  EXPECT_EQ(QFontInfo(window->font()).family(), QStringLiteral("MS Sans Serif"));
  for (TGlyphButton* button : window->findChildren<TGlyphButton*>()) {
    SCOPED_TRACE(button->objectName().toStdString());
    if (button == window->btnOrderForm) {
      // The window's font stays set on the button; only the font for drawing the caption shrinks.
      EXPECT_LT(QFontInfo(button->CaptionFont()).pixelSize(), QFontInfo(button->font()).pixelSize());
      EXPECT_EQ(button->GlyphMargin(), 5);  // the glyph stays in the column of the others
    } else {
      EXPECT_EQ(button->CaptionFont(), button->font());
    }
  }
  for (QLabel* label : window->findChildren<QLabel*>()) {
    // Image1 is a QLabel too, but shows a picture and has no caption to measure.
    if (label == window->Image1) continue;
    SCOPED_TRACE(label->objectName().toStdString());
    // TntLabel1 is compared with its own font, which exempts it from having the window's size.
    const QFont designed = label == window->TntLabel1 ? label->font() : window->font();
    EXPECT_EQ(QFontInfo(label->font()).pixelSize(), QFontInfo(designed).pixelSize());
    EXPECT_EQ(QFontInfo(label->font()).family(), QFontInfo(designed).family());
  }
}

}  // namespace
