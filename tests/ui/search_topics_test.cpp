// The topic search command and its result window, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/autorun_resource.h"
#include "app/errors.h"
#include "search/SuchThemen_Unicode.h"
#include "search/search_fixture.h"
#include "search/search_modal.h"
#include "search/topic_search.h"

namespace {

QString Q(std::u16string_view text) { return QString::fromUtf16(text.data(), text.size()); }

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

class TopicWindowTest : public search_fixture::SearchDisc {
 protected:
  void SetUp() override {
    WriteStandardDisc();
    WriteFile("07_HTML/themen.tab", kTopics);
  }

  std::unique_ptr<TfrmSuchThemen> Window(std::u16string_view query) {
    auto window = std::make_unique<TfrmSuchThemen>(nullptr, [this](const std::u16string& number) {
      printed_.push_back(number);
      return true;
    });
    window->ShowHits(SearchTopicTable(query).keys);
    window->SetSearchText(std::u16string(query));
    window->show();
    return window;
  }

  std::vector<std::u16string> printed_;
};

TEST_F(TopicWindowTest, SearchShowsTheHitTitlesAndTheQueryAsTyped) {
  QString notify, caption;
  QStringList hits, proclamations;
  std::vector<std::u16string> notices;
  OnNextModal([&](QWidget* window) {
    auto* w = qobject_cast<TfrmSuchThemen*>(window);
    ASSERT_NE(w, nullptr);
    caption = w->windowTitle();
    notify = w->findChild<QLabel*>("txtNotify")->text();
    hits = Lines(w->findChild<QListWidget*>("BegriffBox"));
    proclamations = Lines(w->findChild<QListWidget*>("X"));
    w->findChild<QPushButton*>("btnClose")->click();
  });
  SearchThemes(nullptr, u" Amore ", {}, [&](const std::u16string& text) { notices.push_back(text); });
  EXPECT_EQ(caption, Q(sSearchResult));
  EXPECT_EQ(notify, Q(FormatText(sTopicResultIntro, u" Amore ")));
  EXPECT_EQ(hits, (QStringList{"L'AMORE E LA PACE", "AMORE DIVINO", "AMORE SENZA NUMERI"}));
  EXPECT_EQ(proclamations, QStringList());  // nothing selected yet
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(LiveWindows<TfrmSuchThemen>(), 0);

  SearchThemes(nullptr, u"di", {}, [&](const std::u16string& text) { notices.push_back(text); });
  SearchThemes(nullptr, u"amore cuore", {}, [&](const std::u16string& text) { notices.push_back(text); });
  EXPECT_EQ(notices, (std::vector<std::u16string>{std::u16string(sSearchTermsTooCommon),
                                                  std::u16string(sNothingFound)}));
}

TEST_F(TopicWindowTest, MissingTopicTableEndsTheCommandWithItsError) {
  std::filesystem::remove("07_HTML/themen.tab");
  EXPECT_THROW(SearchThemes(nullptr, u"amore", {}, [](const std::u16string&) {}), Error);
}

TEST_F(TopicWindowTest, SelectingTheSecondHitShowsItsDescriptionAndProclamations) {
  auto window = Window(u"amore");
  auto* hits = window->findChild<QListWidget*>("BegriffBox");
  auto* x = window->findChild<QListWidget*>("X");
  auto* subtitle = window->findChild<QPlainTextEdit*>("Subtitle");
  EXPECT_EQ(subtitle->toPlainText(), "");

  hits->setCurrentRow(1);
  EXPECT_EQ(subtitle->toPlainText(), "Terza descrizione");
  EXPECT_EQ(Lines(x), (QStringList{"0183 La pace", "0182a Amore e morte"}));

  hits->setCurrentRow(0);
  EXPECT_EQ(subtitle->toPlainText(), "Prima descrizione");
  EXPECT_EQ(Lines(x), (QStringList{"0182 L’amore di Dio", "0999 " + Q(sNotYetTranslated)}));

  hits->setCurrentRow(2);  // Numbers of blanks only
  EXPECT_EQ(subtitle->toPlainText(), "Quarta");
  EXPECT_EQ(Lines(x), QStringList());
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
  EXPECT_EQ(text, Q(sReadError));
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
  EXPECT_EQ(window->HitTopics().size(), 3u);
  EXPECT_EQ(window->SearchText(), u"amore");
}

}  // namespace
