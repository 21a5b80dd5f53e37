// The topic search command and its result window, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "base/autorun_resource.h"
#include "base/errors.h"
#include "search/SuchThemen_Unicode.h"
#include "search/SuchThemen_Unicode_qt.h"
#include "search/search_fixture.h"
#include "search/search_modal.h"
#include "search/topic_search.h"
#include "ui/artwork_qt.h"
#include "ui/start_window_helpers.h"
#include "ui/toolkit_leak_exemption.h"
#include "ui/widget_text_qt.h"

namespace {

// The view's length is passed on, so the text need not end in a null character.
QString Q(std::u16string_view text) { return QString::fromUtf16(text.data(), text.size()); }

// Copies the row texts in display order. An empty list gives an empty QStringList, so a comparison
// with QStringList() checks that nothing is listed.
QStringList Lines(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

// Keys in byte order: B1 < M2 < a3 < b4; M2 lies between the hits B1 and a3 of AMORE.
const char kTopics[] =
    "B1\tL'AMORE E LA PACE\tPrima descrizione\t0182 0999\n"
    "M2\tAmore e Pace\tSeconda\t0182a\n"
    "a3\tAMORE DIVINO\tTerza descrizione\t0183 0182a\n"
    "b4\tAMORE SENZA NUMERI\tQuarta\t  \n";

// The tests reach the window in two ways. SearchThemes runs the whole command and shows the window
// modally, so OnNextModal has to be given the code that reads and closes it beforehand. Window()
// joins a form and its view directly and shows them without a modal loop, so the test body can
// drive the controls itself.
class TopicWindowTest : public search_fixture::SearchDisc {
 protected:
  void SetUp() override {
    WriteStandardDisc();
    // Written after the standard disc, so the searches read kTopics whatever table the disc setup
    // put there.
    WriteFile("07_HTML/themen.tab", kTopics);
  }

  // Looks the query up and hands the hits and the text to the form before the view is built over
  // it. Each call replaces form_, so a window from an earlier call must be gone by then.
  std::unique_ptr<TopicWindowQt> Window(std::u16string_view query) {
    // Stands in for printing: it records the number and reports success, so printed_ shows exactly
    // which proclamations were asked for.
    form_ = std::make_unique<TfrmSuchThemen>([this](const std::u16string& number) {
      printed_.push_back(number);
      return true;
    });
    form_->ShowHits(SearchTopicTable(query).keys);
    form_->SetSearchText(std::u16string(query));
    auto window = std::make_unique<TopicWindowQt>(nullptr, *form_);
    window->show();
    return window;
  }

  // The behaviour of the window that Window made; it outlives the window (declared first).
  std::unique_ptr<TfrmSuchThemen> form_;
  // Numbers handed to the print callback, in the order of the requests.
  std::vector<std::u16string> printed_;
};

// The query is in mixed case with blanks around it, yet it finds the upper-case titles. M2, whose
// stored title is "Amore e Pace", is not a hit.
TEST_F(TopicWindowTest, SearchShowsTheHitTitlesAndTheQueryAsTyped) {
  QString notify, caption;
  QStringList hits, proclamations;
  std::vector<std::u16string> notices;
  // Registered before the search, because SearchThemes does not return until the modal window is
  // closed. The texts are copied out here since the window no longer exists afterwards.
  OnNextModal([&](QWidget* window) {
    auto* w = qobject_cast<TopicWindowQt*>(window);
    ASSERT_NE(w, nullptr);
    caption = w->windowTitle();
    notify = w->findChild<QLabel*>("txtNotify")->text();
    hits = Lines(w->findChild<QListWidget*>("BegriffBox"));
    proclamations = Lines(w->findChild<QListWidget*>("X"));
    w->findChild<QPushButton*>("btnClose")->click();
  });
  SearchThemes(nullptr, u" Amore ", {}, [&](const std::u16string& text) { notices.push_back(text); });
  EXPECT_EQ(caption, Q(sSearchResult));
  // The intro repeats the query with its blanks, although the search found hits as if they were
  // not there.
  EXPECT_EQ(notify, Q(FormatText(sTopicResultIntro, u" Amore ")));
  EXPECT_EQ(hits, (QStringList{"L'AMORE E LA PACE", "AMORE DIVINO", "AMORE SENZA NUMERI"}));
  EXPECT_EQ(proclamations, QStringList());  // nothing selected yet
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(LiveWindows<TopicWindowQt>(), 0);

  // "AMORE DIVINO" contains these two letters, yet the answer is the notice about too common
  // terms, not the one about finding nothing.
  SearchThemes(nullptr, u"di", {}, [&](const std::u16string& text) { notices.push_back(text); });
  // Three titles contain AMORE but none contains CUORE, so one matching word out of two does not
  // make a hit.
  SearchThemes(nullptr, u"amore cuore", {}, [&](const std::u16string& text) { notices.push_back(text); });
  EXPECT_EQ(notices, (std::vector<std::u16string>{std::u16string(sSearchTermsTooCommon),
                                                  std::u16string(sNothingFound)}));
}

TEST_F(TopicWindowTest, MissingTopicTableEndsTheCommandWithItsError) {
  std::filesystem::remove("07_HTML/themen.tab");
  // The failure leaves the command as an exception; it is not turned into a notice through the
  // callback.
  EXPECT_THROW(SearchThemes(nullptr, u"amore", {}, [](const std::u16string&) {}), Error);
}

// Here the error starts in a button's slot, so it travels through Qt's event delivery up to the
// application's handler, which shows it in a box. The box must name the full path and the reason,
// and the program must go on running.
TEST_F(TopicWindowTest, MissingTopicTableReachesTheApplicationsErrorBox) {
  QWidget start;
  QPushButton search(QStringLiteral("Ricerca"), &start);
  QObject::connect(&search, &QPushButton::clicked,
                   [] { SearchThemes(nullptr, u"amore", {}, [](const std::u16string&) {}); });
  ASSERT_TRUE(uitest::ShowAndActivate(&start));
  const std::string path = (disc() / "07_HTML" / "themen.tab").string();
  // Widens the path one char at a time, which gives the right text as long as the temporary path
  // is plain ASCII.
  const std::u16string prefix = u"Cannot open file " + std::u16string(path.begin(), path.end()) + u". ";
  // Missing, and linked to a device that never ends: the link leads out of the disc, so the table
  // is not there.
  const struct {
    bool link_to_device;
    std::u16string reason;
  } cases[] = {{false, u"No such file or directory"}, {true, u"No such file or directory"}};
  for (const auto& c : cases) {
    // Each case starts without search data from an earlier search, so the click has to go to the
    // disc for the table.
    FreeSearchData();
    // Removing a file that is already missing is not an error, so the second case can run the same
    // step before it makes the link.
    std::filesystem::remove("07_HTML/themen.tab");
    if (c.link_to_device) std::filesystem::create_symlink("/dev/zero", "07_HTML/themen.tab");
    {
      // The inner block ends the exemption right after the click, so the checks and the next
      // case's setup are covered by the leak checker again.
      ToolkitLeakExemption exemption;
      uitest::Click(&search);
    }
    EXPECT_EQ(boxes(), (std::vector<search_fixture::Box>{{u"Verbaluce Autorun Application", prefix + c.reason}}));
    // Without this the second case would also see the box of the first.
    clear_boxes();
  }
  EXPECT_FALSE(TerminationRequested());
}

TEST_F(TopicWindowTest, ATitleThatIsNotAWideStringEndsTheSelectionAndTheWindowIsFreed) {
  // The first hit lists 0182, whose title is a narrow string: filling X throws the typed read's
  // error while the window is shown modally. The selection's command is run directly: an error
  // that unwinds through the toolkit's delivery leaves the toolkit's own guards behind, which
  // the leak check would report instead of the window.
  DMap titles;
  // The key is a wide string, as the lookup of 0182 needs, so the entry is found and only the type
  // of its value is wrong.
  titles.Put(Atom::WideString(u"0182"), Atom::String("titolo"));
  WriteObjectFile("09_data/qzt.od", &titles);
  std::string error;
  QStringList after;
  OnNextModal([&](QWidget* window) {
    auto* w = qobject_cast<TopicWindowQt*>(window);
    ASSERT_NE(w, nullptr);
    {
      // Changing the row would normally run the selection's command through the list's signal.
      // With signals blocked only the current row changes, and the command runs once, from the
      // call below, where its exception can be caught.
      const QSignalBlocker quiet(w->BegriffBox);
      w->BegriffBox->setCurrentRow(0);
    }
    try {
      w->Form().cmdSyncExecute();
    } catch (const AssertionError& e) {
      error = e.what();
    }
    // Read after the failure: the list must not be left with part of the topic's proclamations.
    after = Lines(w->X);
    // Ends the modal loop; without it SearchThemes would not return.
    w->close();
  });
  SearchThemes(nullptr, u"amore", {}, [](const std::u16string&) {});
  EXPECT_EQ(error, "Assertion failure");
  EXPECT_EQ(after, QStringList());
  EXPECT_EQ(LiveWindows<TopicWindowQt>(), 0);
}

// Selecting a hit fills the description and the list of proclamations, each row being the number
// followed by its title in the order the table gives them.
TEST_F(TopicWindowTest, SelectingTheSecondHitShowsItsDescriptionAndProclamations) {
  auto window = Window(u"amore");
  auto* hits = window->findChild<QListWidget*>("BegriffBox");
  auto* x = window->findChild<QListWidget*>("X");
  auto* subtitle = window->findChild<QPlainTextEdit*>("Subtitle");
  EXPECT_EQ(subtitle->toPlainText(), "");

  // Rows count hits, not table lines: M2 is no hit, so row 1 is a3. Its numbers "0183 0182a"
  // become two rows in that order.
  hits->setCurrentRow(1);
  EXPECT_EQ(subtitle->toPlainText(), "Terza descrizione");
  EXPECT_EQ(Lines(x), (QStringList{"0183 La pace", "0182a Amore e morte"}));

  // Going back replaces the earlier rows instead of adding to them. 0999 has no title, so its row
  // carries the not-yet-translated text and is still listed.
  hits->setCurrentRow(0);
  EXPECT_EQ(subtitle->toPlainText(), "Prima descrizione");
  EXPECT_EQ(Lines(x), (QStringList{"0182 L’amore di Dio", "0999 " + Q(sNotYetTranslated)}));

  hits->setCurrentRow(2);  // Numbers of blanks only
  EXPECT_EQ(subtitle->toPlainText(), "Quarta");
  EXPECT_EQ(Lines(x), QStringList());
}

TEST_F(TopicWindowTest, OnlyASelectionShowsATopic) {
  auto window = Window(u"amore");
  ASSERT_TRUE(uitest::ShowAndActivate(window.get()));
  auto* hits = window->findChild<QListWidget*>("BegriffBox");
  auto* x = window->findChild<QListWidget*>("X");
  auto* subtitle = window->findChild<QPlainTextEdit*>("Subtitle");

  // Reaching the list with the keyboard makes a row current but selects none.
  hits->setFocus(Qt::TabFocusReason);
  // Focus arrives through the event loop, so the checks that nothing is shown wait until the list
  // really has it.
  ASSERT_TRUE(uitest::WaitUntil([&] { return hits->hasFocus(); }));
  EXPECT_EQ(subtitle->toPlainText(), "");
  EXPECT_EQ(x->count(), 0);

  // A list receives mouse events on its viewport, and visualItemRect is in viewport coordinates,
  // so the click has to be sent there.
  uitest::Click(hits->viewport(), hits->visualItemRect(hits->item(1)).center());
  EXPECT_EQ(subtitle->toPlainText(), "Terza descrizione");
  // Goes to the focused list and moves the selection from row 1 to row 0, so the keyboard shows a
  // topic just as the mouse does.
  uitest::KeyClick(Qt::Key_Up);
  EXPECT_EQ(subtitle->toPlainText(), "Prima descrizione");
  EXPECT_EQ(Lines(x), (QStringList{"0182 L’amore di Dio", "0999 " + Q(sNotYetTranslated)}));
}

TEST_F(TopicWindowTest, OpenAndPrintTakeTheSelectedProclamation) {
  auto window = Window(u"amore");
  window->findChild<QListWidget*>("BegriffBox")->setCurrentRow(0);
  auto* x = window->findChild<QListWidget*>("X");

  window->findChild<QPushButton*>("btnDisplay")->click();
  window->findChild<QPushButton*>("btnPrint")->click();
  EXPECT_EQ(ShellLog(), "");
  EXPECT_TRUE(printed_.empty());

  x->setCurrentRow(0);
  emit x->itemDoubleClicked(x->item(0));
  EXPECT_EQ(ShellLog(), (disc() / "07_HTML" / "0").string() + "\topen\t0182.html\n");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier);
  QApplication::sendEvent(x, &enter);  // as a double-click
  EXPECT_EQ(ShellLog(), (disc() / "07_HTML" / "0").string() + "\topen\t0182.html\n" +
                            (disc() / "07_HTML" / "0").string() + "\topen\t0182.html\n");
  x->setCurrentRow(1);
  window->findChild<QPushButton*>("btnPrint")->click();
  EXPECT_EQ(printed_, std::vector<std::u16string>{u"0999"});

  QString text;
  OnNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    text = box->text();
    box->accept();
  });
  window->findChild<QPushButton*>("btnDisplay")->click();  // 0999 has no page
  EXPECT_EQ(text, ToDisplayText(sReadError));
  EXPECT_TRUE(window->isVisible());
}

TEST_F(TopicWindowTest, ControlsCarryTheProgramTexts) {
  auto window = Window(u"amore");
  EXPECT_EQ(window->findChild<QLabel*>("txtTitle")->text(), Q(sTopicSearchTitle));
  EXPECT_EQ(window->findChild<QLabel*>("txtDef1")->text(), Q(sBookletDescription));
  EXPECT_EQ(window->findChild<QLabel*>("txtDef2")->text(), Q(sMatchingProclamations));
  EXPECT_EQ(window->findChild<QPushButton*>("btnClose")->text(), Q(sWindow));
  EXPECT_EQ(window->findChild<QPushButton*>("btnDisplay")->text(), Q(sAnnouncements));
  EXPECT_EQ(window->findChild<QPushButton*>("btnPrint")->text(), Q(sPrint));
  // The form keeps the three hits and the query as it was given, in lower case.
  EXPECT_EQ(window->Form().HitTopics.size(), 3u);
  EXPECT_EQ(window->Form().SearchText, u"amore");
}

// The design gives the window's outer size; its client area is that less the frame, and every
// control lies inside it.
TEST_F(TopicWindowTest, IsItsOuterSizeWithTheFrame) {
  auto window = Window(u"amore");
  EXPECT_EQ(window->size(), QSize(688, 383));
  // The outer size adds a border on both sides: 696 - 688 = 8, so the border is 4. Of the 410 -
  // 383 = 27 in height, 8 are borders and 19 the title bar.
  EXPECT_EQ(window->size() + QSize(2 * kFrameBorder, 2 * kFrameBorder + kTitleBarHeight), QSize(696, 410));
  EXPECT_EQ(form_->Window().width, 688);
  EXPECT_EQ(form_->Window().height, 383);
  // A child's geometry is relative to its parent, so only direct children can be compared with the
  // window's rectangle. Children that are windows themselves have screen coordinates and are
  // skipped.
  for (const QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control->isWindow()) continue;
    EXPECT_TRUE(window->rect().contains(control->geometry())) << control->objectName().toStdString();
  }
}

TEST_F(TopicWindowTest, ControlsSitWhereTheWindowPlacesThem) {
  auto window = Window(u"amore");
  EXPECT_EQ(window->font().family(), "Arial");
  EXPECT_EQ(window->font().pixelSize(), 11);
  const struct {
    const char* name;
    QRect geometry;  // an empty size: only the position is fixed
    int pixels;      // of "Arial"
  } controls[] = {
      {"txtTitle", QRect(16, 4, 0, 0), 21},        {"txtNotify", QRect(16, 32, 329, 97), 11},
      {"txtDef1", QRect(352, 8, 0, 0), 11},        {"Subtitle", QRect(352, 32, 321, 105), 11},
      {"txtDef2", QRect(352, 144, 0, 0), 11},      {"BegriffBox", QRect(8, 144, 329, 185), 11},
      {"X", QRect(352, 160, 321, 169), 11},        {"btnClose", QRect(120, 340, 121, 25), 11},
      {"btnDisplay", QRect(360, 340, 153, 25), 11}, {"btnPrint", QRect(520, 340, 153, 25), 11},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name);
    const auto* widget = window->findChild<QWidget*>(c.name);
    ASSERT_NE(widget, nullptr);
    // A rectangle such as (16, 4, 0, 0) is empty, so only the position is compared; the label's
    // size then depends on its text.
    if (c.geometry.isEmpty())
      EXPECT_EQ(widget->pos(), c.geometry.topLeft());
    else
      EXPECT_EQ(widget->geometry(), c.geometry);
    EXPECT_EQ(widget->font().family(), "Arial");
    EXPECT_EQ(widget->font().pixelSize(), c.pixels);
  }
  EXPECT_TRUE(window->findChild<QLabel*>("txtNotify")->wordWrap());
  EXPECT_TRUE(window->findChild<QPlainTextEdit*>("Subtitle")->isReadOnly());
  auto* hits = window->findChild<QListWidget*>("BegriffBox");
  auto* x = window->findChild<QListWidget*>("X");
  // X stays empty until a topic is selected, and the row height below can only be measured on an
  // existing row.
  hits->setCurrentRow(0);
  for (const QListWidget* list : {hits, x}) {
    // Sorting by the toolkit would break the link between a row and its place in the hits or
    // numbers.
    EXPECT_FALSE(list->isSortingEnabled());
    ASSERT_GT(list->count(), 0);
    EXPECT_EQ(list->visualItemRect(list->item(0)).height(), 14);
  }

  // QIcon has no comparison, so icons are compared by the 16 by 16 images they draw.
  const auto pixel = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
  const auto glyph = [&](const char* name) { return pixel(window->findChild<QPushButton*>(name)->icon()); };
  EXPECT_EQ(glyph("btnClose"), pixel(ImageListGlyph(8)));
  EXPECT_EQ(glyph("btnDisplay"), pixel(ImageListGlyph(10)));
  EXPECT_EQ(glyph("btnPrint"), pixel(ImageListGlyph(6)));
  // Shows that the glyphs differ; if they all drew alike, the three checks above would pass with
  // the wrong glyph.
  EXPECT_NE(pixel(ImageListGlyph(6)), pixel(ImageListGlyph(8)));
  EXPECT_NE(pixel(ImageListGlyph(8)), pixel(ImageListGlyph(10)));
}

}  // namespace
