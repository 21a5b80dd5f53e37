// The full-text search command and its result window, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "base/autorun_resource.h"
#include "base/errors.h"
#include "search/SuchVolltext_Unicode.h"
#include "search/SuchVolltext_Unicode_qt.h"
#include "search/search_fixture.h"
#include "search/search_modal.h"
#include "ui/artwork_qt.h"
#include "ui/widget_text_qt.h"

namespace {

// Checks full-text search from the typed query down to the result window, on a small disc written
// by the fixture. The first group of tests calls SearchFulltext, which runs its window modally, so
// a handler armed beforehand has to inspect and close that window from inside the call. The second
// group builds the form and its window directly and shows them without blocking, so that test
// bodies can click buttons. Print requests and notices land in vectors of the fixture, while
// message boxes and started pages are read back from its logs.
QString Q(std::u16string_view text) { return QString::fromUtf16(text.data(), text.size()); }

QStringList Lines(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

class FulltextWindowTest : public search_fixture::SearchDisc {
 protected:
  void SetUp() override { WriteStandardDisc(); }

  // Answers true, as a print that worked, and keeps the number for the test to compare. The lambda
  // holds this, so whatever stores it must not outlive the fixture.
  PrintProclamationFn RecordPrint() {
    return [this](const std::u16string& number) {
      printed_.push_back(number);
      return true;
    };
  }
  SearchNoticeFn RecordNotice() {
    return [this](const std::u16string& text) { notices_.push_back(text); };
  }

  std::vector<std::u16string> printed_;
  std::vector<std::u16string> notices_;
};

TEST_F(FulltextWindowTest, SearchShowsTheHitsAndTheQueryAsTyped) {
  QString notify, title, caption;
  QStringList lines;
  bool modal = false;
  // Has to be armed before the search, because SearchFulltext returns after the window has closed.
  // The texts are copied out here since the window no longer exists by then, and the final click
  // is what lets the call return.
  OnNextModal([&](QWidget* window) {
    auto* w = qobject_cast<FulltextWindowQt*>(window);
    ASSERT_NE(w, nullptr);
    modal = w->isModal();
    caption = w->windowTitle();
    notify = w->findChild<QLabel*>("txtNotify")->text();
    title = w->findChild<QLabel*>("txtTitle")->text();
    lines = Lines(w->findChild<QListWidget*>("BegriffBox"));
    w->findChild<QPushButton*>("btnClose")->click();
  });
  // Outer blanks, a tab between the terms and mixed case do not hinder the search, yet the intro
  // line must repeat the query exactly as typed.
  SearchFulltext(nullptr, u"  Mor\tamorE ", RecordPrint(), RecordNotice());
  EXPECT_TRUE(modal);
  EXPECT_EQ(caption, Q(sSearchResult));
  EXPECT_EQ(title, Q(sFulltextSearchTitle));
  EXPECT_EQ(notify, Q(FormatText(sFulltextResultIntro, u"  Mor\tamorE ")));
  EXPECT_EQ(lines, (QStringList{"0182 L’amore di Dio", "0183 La pace"}));
  EXPECT_TRUE(notices_.empty());
  EXPECT_EQ(LiveWindows<FulltextWindowQt>(), 0);
}

TEST_F(FulltextWindowTest, NothingFoundShowsTheNoticeAndNoWindow) {
  bool window_shown = false;
  // The watch records and closes a window that should not appear, so a failure is reported instead
  // of blocking the test. Deleting it afterwards keeps it from catching a later test's window; the
  // QPointer turns null if the timer is already gone, which makes that delete harmless.
  QPointer<QTimer> watch = OnNextModal([&](QWidget* w) {
    window_shown = true;
    w->close();
  });
  SearchFulltext(nullptr, u"mor xyz", RecordPrint(), RecordNotice());
  delete watch;
  EXPECT_FALSE(window_shown);
  EXPECT_EQ(notices_, std::vector<std::u16string>{std::u16string(sNothingFound)});
}

TEST_F(FulltextWindowTest, QueriesWithoutUsableTermShowTheNoticeAndNoWindow) {
  bool window_shown = false;
  QPointer<QTimer> watch = OnNextModal([&](QWidget* w) {
    window_shown = true;
    w->close();
  });
  // The first two queries hold no term at all, the other two consist of stop words, one of them
  // capitalised. Both kinds end in the same notice.
  for (std::u16string_view query : {u"", u"   ", u"a di la", u"che Per"}) {
    // Emptied for each query, so the comparison below proves exactly one notice per search.
    notices_.clear();
    SearchFulltext(nullptr, std::u16string(query), RecordPrint(), RecordNotice());
    EXPECT_EQ(notices_, std::vector<std::u16string>{std::u16string(sSearchTermsTooCommon)});
  }
  delete watch;
  EXPECT_FALSE(window_shown);
}

TEST_F(FulltextWindowTest, TheFieldsInitialTextIsSearchedUnchanged) {
  QStringList lines;
  OnNextModal([&](QWidget* w) {
    lines = Lines(w->findChild<QListWidget*>("BegriffBox"));
    w->close();
  });
  SearchFulltext(nullptr, u"Parole di ricerca", RecordPrint(), RecordNotice());
  EXPECT_EQ(lines, QStringList{"0200 Parole di ricerca"});  // PAROLE and RICERCA
}

TEST_F(FulltextWindowTest, MissingStopWordsShowTheReadErrorAndEndTheProgram) {
  // The relative path relies on the disc folder being the current directory.
  std::filesystem::remove("09_data/qzs.od");
  bool window_shown = false;
  QPointer<QTimer> watch = OnNextModal([&](QWidget* w) {
    window_shown = true;
    w->close();
  });
  SearchFulltext(nullptr, u"amore", RecordPrint(), RecordNotice());
  delete watch;
  EXPECT_FALSE(window_shown);
  EXPECT_TRUE(notices_.empty());
  // Stops the test here if no box was shown, as the next lines index the first entry.
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].caption, sErrorCaption);
  EXPECT_EQ(boxes()[0].text, sReadError);
  EXPECT_TRUE(TerminationRequested());
}

TEST_F(FulltextWindowTest, ATitleThatIsNotAWideStringEndsTheCommandAndLeavesNoWindow) {
  // Filling the list throws the typed read's error; no window is made or left behind (the leak
  // check of the sanitizer build sees one that is not freed).
  DMap titles;
  // The key has the proper wide type and the value does not, so the lookup succeeds and the error
  // comes from reading the title.
  titles.Put(Atom::WideString(u"0182"), Atom::String("titolo"));
  WriteObjectFile("09_data/qzt.od", &titles);
  bool window_shown = false;
  QPointer<QTimer> watch = OnNextModal([&](QWidget* w) {
    window_shown = true;
    w->close();
  });
  try {
    SearchFulltext(nullptr, u"amore", RecordPrint(), RecordNotice());
    ADD_FAILURE() << "the search went on";
  } catch (const AssertionError& e) {
    EXPECT_STREQ(e.what(), "Assertion failure");
  }
  // Gives the watch a turn of the event loop before it is deleted; a window left open by the
  // exception would be noticed here.
  QCoreApplication::processEvents();
  delete watch;
  EXPECT_FALSE(window_shown);
  EXPECT_EQ(LiveWindows<FulltextWindowQt>(), 0);
  EXPECT_TRUE(notices_.empty());
}

TEST_F(FulltextWindowTest, MissingTitleIndexShowsTheReadErrorAndNoWindow) {
  std::filesystem::remove("09_data/qzt.od");
  bool window_shown = false;
  QPointer<QTimer> watch = OnNextModal([&](QWidget* w) {
    window_shown = true;
    w->close();
  });
  SearchFulltext(nullptr, u"amore", RecordPrint(), RecordNotice());
  delete watch;
  EXPECT_FALSE(window_shown);  // the program is ending
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(TerminationRequested());
}

// Holds a result window with three hits: row 0 is 0182, which has a page, row 1 is 0182a, which
// has none, and row 2 is 0190. The tests pick their case by row number.
class ResultWindowTest : public FulltextWindowTest {
 protected:
  void SetUp() override {
    FulltextWindowTest::SetUp();
    form_ = std::make_unique<TfrmSuchVolltext>(RecordPrint());
    window_ = std::make_unique<FulltextWindowQt>(nullptr, *form_);
    form_->SetSearchText(u"mor");
    form_->ShowHits({u"0182", u"0182a", u"0190"});
    list_ = window_->findChild<QListWidget*>("BegriffBox");
    window_->show();
  }
  void TearDown() override {
    // The window was built on the form, so it goes first.
    window_.reset();
    form_.reset();
  }

  void Click(const char* button) { window_->findChild<QPushButton*>(button)->click(); }

  std::unique_ptr<TfrmSuchVolltext> form_;
  std::unique_ptr<FulltextWindowQt> window_;
  // Owned by the window; not valid after TearDown.
  QListWidget* list_ = nullptr;
};

TEST_F(ResultWindowTest, WithoutSelectionOpenAndPrintDoNothing) {
  QPointer<QTimer> watch = OnNextModal([](QWidget* w) { w->close(); });
  Click("btnDisplay");
  Click("btnPrint");
  // Runs the open command directly as well, so the missing selection is tested without a button in
  // between.
  form_->cmdOpenRevelationExecute();
  delete watch;
  EXPECT_TRUE(printed_.empty());
  EXPECT_EQ(ShellLog(), "");
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(ResultWindowTest, OpenStartsThePageOfTheSelectedHit) {
  list_->setCurrentRow(0);
  Click("btnDisplay");
  // A log entry is folder, verb and file, parted by tabs. Number 0182 gives folder 0 and file
  // 0182.html.
  EXPECT_EQ(ShellLog(), (disc() / "07_HTML" / "0").string() + "\topen\t0182.html\n");
}

TEST_F(ResultWindowTest, DoubleClickOpensTheHit) {
  list_->setCurrentRow(0);
  // Emits the list's signal directly, which needs no mouse events or item coordinates.
  emit list_->itemDoubleClicked(list_->item(0));
  EXPECT_EQ(ShellLog(), (disc() / "07_HTML" / "0").string() + "\topen\t0182.html\n");
}

TEST_F(ResultWindowTest, EnterOpensTheSelectedHitAndEscapeClosesTheWindow) {
  const auto press = [this](int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(list_, &event);
  };
  press(Qt::Key_Return);  // no line selected: nothing
  EXPECT_EQ(ShellLog(), "");
  list_->setCurrentRow(0);
  press(Qt::Key_Return);
  EXPECT_EQ(ShellLog(), (disc() / "07_HTML" / "0").string() + "\topen\t0182.html\n");
  EXPECT_TRUE(window_->isVisible());
  press(Qt::Key_Escape);
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(ResultWindowTest, OpenOfAHitWithoutPageShowsTheReadErrorAndTheWindowStays) {
  list_->setCurrentRow(1);
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QWidget* parent = nullptr;
  // The error box is modal and would hold up the click below, so its details are read and it is
  // accepted from this handler.
  OnNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    text = box->text();
    icon = box->icon();
    parent = box->parentWidget();
    box->accept();
  });
  Click("btnDisplay");
  EXPECT_EQ(caption, Q(sErrorCaption));
  EXPECT_EQ(text, ToDisplayText(sReadError));
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(parent, window_.get());
  EXPECT_EQ(ShellLog(), "");
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(ResultWindowTest, PrintPassesTheNumberOfTheSelectedLine) {
  list_->setCurrentRow(1);
  Click("btnPrint");
  // The number arrives without the title, and a hit lacking a page can still be printed.
  EXPECT_EQ(printed_, std::vector<std::u16string>{u"0182a"});
}

TEST_F(ResultWindowTest, ControlsCarryTheProgramTexts) {
  EXPECT_EQ(form_->SearchText, u"mor");
  EXPECT_EQ(window_->findChild<QPushButton*>("btnDisplay")->text(), Q(sAnnouncements));
  EXPECT_EQ(window_->findChild<QPushButton*>("btnPrint")->text(), Q(sPrint));
  EXPECT_EQ(window_->findChild<QPushButton*>("btnClose")->text(), Q(sWindow));
  EXPECT_EQ(window_->size(), QSize(339, 453));
  Click("btnClose");
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(FulltextWindowTest, ControlsSitWhereTheWindowPlacesThem) {
  TfrmSuchVolltext form({});
  FulltextWindowQt window(nullptr, form);
  EXPECT_EQ(window.size(), QSize(339, 453));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());  // a fixed dialog border
  EXPECT_EQ(window.font().family(), "Times New Roman");
  EXPECT_EQ(window.font().pixelSize(), 12);
  const struct {
    const char* name;
    QRect geometry;  // an empty size: only the position is fixed
    const char* family;
    int pixels;
  } controls[] = {
      {"txtTitle", QRect(16, 8, 0, 0), "Arial", 21},
      {"txtNotify", QRect(8, 40, 321, 81), "Times New Roman", 12},
      {"BegriffBox", QRect(8, 128, 321, 281), "Times New Roman", 11},
      {"btnDisplay", QRect(8, 416, 97, 25), "Times New Roman", 12},
      {"btnPrint", QRect(120, 416, 97, 25), "Times New Roman", 12},
      {"btnClose", QRect(232, 416, 99, 25), "Times New Roman", 12},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name);
    const auto* widget = window.findChild<QWidget*>(c.name);
    ASSERT_NE(widget, nullptr);
    // QRect counts a zero width or height as empty, so txtTitle with 0 by 0 is compared by
    // position alone and the other controls by full geometry.
    if (c.geometry.isEmpty())
      EXPECT_EQ(widget->pos(), c.geometry.topLeft());
    else
      EXPECT_EQ(widget->geometry(), c.geometry);
    EXPECT_EQ(widget->font().family(), c.family);
    EXPECT_EQ(widget->font().pixelSize(), c.pixels);
  }
  const auto* notify = window.findChild<QLabel*>("txtNotify");
  EXPECT_TRUE(notify->wordWrap());
  // The row height can be measured only with items in the list, so hits are filled in and the
  // window shown first.
  form.ShowHits({u"0182", u"0190"});
  window.show();
  const auto* list = window.findChild<QListWidget*>("BegriffBox");
  EXPECT_FALSE(list->isSortingEnabled());
  EXPECT_EQ(list->visualItemRect(list->item(0)).height(), 14);
}

TEST(ResultWindowGlyphs, AreThoseOfTheStartWindowsImageList) {
  TfrmSuchVolltext form({});
  FulltextWindowQt window(nullptr, form);
  // QIcon has no comparison operator, so both icons are rendered at 16 by 16 and compared as
  // images.
  const auto pixel = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
  const auto glyph = [&](const char* name) { return pixel(window.findChild<QPushButton*>(name)->icon()); };
  EXPECT_EQ(glyph("btnDisplay"), pixel(ImageListGlyph(10)));
  EXPECT_EQ(glyph("btnPrint"), pixel(ImageListGlyph(6)));
  EXPECT_EQ(glyph("btnClose"), pixel(ImageListGlyph(8)));
}

}  // namespace
