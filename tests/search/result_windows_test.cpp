// The two result windows' behaviour (TfrmSuchVolltext, TfrmSuchThemen) and their search
// commands without a toolkit: fake views stand for the lists' selection, the error box and the
// modal show.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/autorun_resource.h"
#include "base/termination.h"
#include "search/SuchThemen_Unicode.h"
#include "search/SuchVolltext_Unicode.h"
#include "search/search_fixture.h"
#include "search/side_index.h"

namespace {

using search_fixture::Box;
using Lines = std::vector<std::u16string>;

// What the views of both windows record.
struct ViewRecord {
  // Boxes that a window asks its view to show, such as for a missing page. Boxes raised while a
  // data file is loaded do not come here; the fixture's boxes() records those.
  std::vector<Box> error_boxes;
  // Close only counts: the form stays usable after it, so a test can check that a command did not
  // close the window.
  int closes = 0;
};

// Stands for the toolkit's window: it records what the form asks to be shown and answers with the
// selection that the test has set. The form must outlive it, so tests declare the form first.
class FakeFulltextView : public FulltextWindowView {
 public:
  explicit FakeFulltextView(TfrmSuchVolltext& form) : form_(form) {
    // The view is attached before FormCreate, so that whatever the form shows while it is being
    // created can already reach it.
    form_.SetView(this);
    form_.FormCreate();
  }
  // Detaches the form, which lives longer and would otherwise keep a pointer to a destroyed view.
  ~FakeFulltextView() override { form_.SetView(nullptr); }
  // A copy's destructor would detach the form while the first view is still in use.
  FakeFulltextView(const FakeFulltextView&) = delete;
  FakeFulltextView& operator=(const FakeFulltextView&) = delete;

  void ShowWindowLook() override { ++window_looks; }
  void ShowLook(FulltextControl control) override { shown.push_back(control); }
  std::optional<std::size_t> SelectedLine() const override { return selected; }
  void ShowErrorBox(std::u16string_view caption, std::u16string_view text) override {
    record.error_boxes.push_back({std::u16string(caption), std::u16string(text)});
  }
  void Close() override { ++record.closes; }

  // Empty means that no line is selected, which is the state a test starts in.
  std::optional<std::size_t> selected;
  // Controls in the order in which the form refreshed them, repeats included.
  std::vector<FulltextControl> shown;
  int window_looks = 0;
  ViewRecord record;

 private:
  TfrmSuchVolltext& form_;
};

// The topic window's counterpart of FakeFulltextView, with the same attaching and detaching. It
// keeps two selections, because this window has a list of topics and a list of the selected
// topic's proclamations.
class FakeTopicView : public TopicWindowView {
 public:
  explicit FakeTopicView(TfrmSuchThemen& form) : form_(form) {
    form_.SetView(this);
    form_.FormCreate();
  }
  ~FakeTopicView() override { form_.SetView(nullptr); }
  FakeTopicView(const FakeTopicView&) = delete;
  FakeTopicView& operator=(const FakeTopicView&) = delete;

  void ShowWindowLook() override {}
  void ShowLook(TopicControl control) override { shown.push_back(control); }
  std::optional<std::size_t> SelectedLine(TopicControl list) const override {
    // X is the list of proclamations; any other control is answered with the selection in the list
    // of topics.
    return list == TopicControl::X ? selected_x : selected_hit;
  }
  void ShowErrorBox(std::u16string_view caption, std::u16string_view text) override {
    record.error_boxes.push_back({std::u16string(caption), std::u16string(text)});
  }
  void Close() override { ++record.closes; }

  std::optional<std::size_t> selected_hit, selected_x;
  std::vector<TopicControl> shown;
  ViewRecord record;

 private:
  TfrmSuchThemen& form_;
};

// One expected box for both ways of failing: a page that a window cannot open and a data file that
// cannot be loaded.
const Box kReadError{std::u16string(sErrorCaption), std::u16string(sReadError)};

class ResultWindowBehaviour : public search_fixture::SearchDisc {
 protected:
  void SetUp() override {
    WriteStandardDisc();
    // The two topics cover the cases of the topic window: 0182 has a title and a page, 0999 has
    // neither, and a3 names 0183 before 0182a, so that a sorted list would be noticed.
    WriteFile("07_HTML/themen.tab",
              "B1\tL'AMORE E LA PACE\tPrima descrizione\t0182 0999\n"
              "a3\tAMORE DIVINO\tTerza descrizione\t0183 0182a\n");
  }

  // The returned function writes into this fixture and must not outlive it. A test passes it where
  // the program would print, then reads the numbers from `printed`.
  PrintProclamationFn RecordPrint() {
    return [this](const std::u16string& number) {
      printed.push_back(number);
      return true;
    };
  }
  // Collects the notices in order, under the same condition as RecordPrint: it refers to the
  // fixture.
  SearchNoticeFn RecordNotice() {
    return [this](const std::u16string& text) { notices.push_back(text); };
  }

  std::vector<std::u16string> printed;
  std::vector<std::u16string> notices;
};

// ---- the full-text window ---------------------------------------------------------------------

TEST_F(ResultWindowBehaviour, FulltextWindowShowsTheProgramTextsTheQueryAndTheHits) {
  TfrmSuchVolltext form(RecordPrint());
  FakeFulltextView view(form);
  EXPECT_EQ(form.Window().caption, sSearchResult);
  EXPECT_EQ(view.window_looks, 1);
  EXPECT_EQ(form.Look(FulltextControl::txtTitle).text, sFulltextSearchTitle);
  EXPECT_EQ(form.Look(FulltextControl::btnDisplay).text, sAnnouncements);
  EXPECT_EQ(form.Look(FulltextControl::btnPrint).text, sPrint);
  EXPECT_EQ(form.Look(FulltextControl::btnClose).text, sWindow);

  // Forgets the controls shown during creation, so that the check below sees only the two updates
  // that follow.
  view.shown.clear();
  form.SetSearchText(u" Mor ");
  form.ShowHits({u"0182", u"0190"});
  // The query is kept as typed, with its blanks and its case, and appears in the same form in the
  // intro text.
  EXPECT_EQ(form.SearchText, u" Mor ");
  EXPECT_EQ(form.Look(FulltextControl::txtNotify).text, FormatText(sFulltextResultIntro, u" Mor "));
  EXPECT_EQ(form.Look(FulltextControl::BegriffBox).lines,
            (Lines{u"0182 L’amore di Dio", u"0190 " + std::u16string(sNotYetTranslated)}));
  // Each call refreshes just the control it changes, in the order of the calls.
  EXPECT_EQ(view.shown, (std::vector<FulltextControl>{FulltextControl::txtNotify, FulltextControl::BegriffBox}));
  EXPECT_EQ(form.Look(FulltextControl::BegriffBox).line_height, 14);
}

// The view's selection is left empty although there are hits, so both commands must return without
// printing, opening or showing an error.
TEST_F(ResultWindowBehaviour, FulltextWithoutSelectionOpenAndPrintDoNothing) {
  TfrmSuchVolltext form(RecordPrint());
  FakeFulltextView view(form);
  form.ShowHits({u"0182", u"0182a"});
  form.cmdOpenRevelationExecute();
  form.cmdPrintRevelationExecute();
  EXPECT_TRUE(printed.empty());
  EXPECT_TRUE(view.record.error_boxes.empty());
  EXPECT_EQ(ShellLog(), "");
}

TEST_F(ResultWindowBehaviour, FulltextOpenOfAHitWithoutPageShowsTheReadErrorAndTheWindowStays) {
  TfrmSuchVolltext form(RecordPrint());
  FakeFulltextView view(form);
  form.ShowHits({u"0182", u"0182a"});
  // 0182a has a title but no page on the disc. The command reports this in the view's box, and the
  // shell is not asked to open anything.
  view.selected = 1;
  form.cmdOpenRevelationExecute();
  EXPECT_EQ(view.record.error_boxes, std::vector<Box>{kReadError});
  EXPECT_EQ(view.record.closes, 0);
  EXPECT_EQ(ShellLog(), "");

  view.selected = 0;
  form.cmdOpenRevelationExecute();
  // A shell log entry holds the folder, the verb and the file name, separated by tabs. The earlier
  // failed attempt left no entry.
  EXPECT_EQ(ShellLog(), (disc() / "07_HTML" / "0").string() + "\topen\t0182.html\n");
  EXPECT_EQ(view.record.error_boxes.size(), 1u);
}

TEST_F(ResultWindowBehaviour, FulltextPrintPassesTheNumberOfTheSelectedLine) {
  TfrmSuchVolltext form(RecordPrint());
  FakeFulltextView view(form);
  form.ShowHits({u"0182", u"0182a"});
  view.selected = 1;
  form.cmdPrintRevelationExecute();
  // Only the number in front of the title is passed on. Printing does not look for the page here:
  // 0182a has none, yet its number arrives.
  EXPECT_EQ(printed, std::vector<std::u16string>{u"0182a"});
  form.cmdCloseExecute();
  EXPECT_EQ(view.record.closes, 1);
}

TEST_F(ResultWindowBehaviour, FulltextCommandShowsTheWindowOrTheOutcomesNotice) {
  std::vector<Lines> shown;
  // Plays the window layer: it attaches a view, reads the filled list and lets the view go before
  // the command continues, so the form is detached again by then.
  const ShowFulltextWindowFn show = [&](TfrmSuchVolltext& window) {
    FakeFulltextView view(window);  // as the window layer makes it
    shown.push_back(window.Look(FulltextControl::BegriffBox).lines);
    EXPECT_EQ(window.SearchText, u"amore pace");
  };
  SearchFulltext(u"amore pace", RecordPrint(), RecordNotice(), show);
  EXPECT_EQ(shown, std::vector<Lines>{Lines{u"0183 La pace"}});
  EXPECT_TRUE(notices.empty());

  SearchFulltext(u"di la", RecordPrint(), RecordNotice(), show);
  SearchFulltext(u"amore xyz", RecordPrint(), RecordNotice(), show);
  EXPECT_EQ(notices, (std::vector<std::u16string>{std::u16string(sSearchTermsTooCommon), std::u16string(sNothingFound)}));
  // Still the one window of the first query: a notice takes the place of a window.
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_TRUE(boxes().empty());
}

// AMORE has hits, but their titles cannot be loaded. The load has shown its box already, so the
// command must add neither a window nor a notice.
TEST_F(ResultWindowBehaviour, FulltextCommandAfterADataErrorShowsNothingFurther) {
  std::filesystem::remove("09_data/qzt.od");
  int windows = 0;
  SearchFulltext(u"amore", RecordPrint(), RecordNotice(), [&](TfrmSuchVolltext&) { ++windows; });
  EXPECT_EQ(windows, 0);  // the program is ending
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(boxes(), std::vector<Box>{kReadError});
  EXPECT_TRUE(TerminationRequested());
}

TEST_F(ResultWindowBehaviour, FulltextCommandWhoseTitlesCannotBeReadShowsNoWindow) {
  // The side index of the titles matches qzt.od's size, but qzt.od no longer holds a map: the
  // titles are read whole, which fails while the hit list is made.
  const std::string qzt = ReadFile("09_data/qzt.od");
  // Built from the intact bytes, so this has to happen before qzt.od is overwritten below.
  const auto side = SideIndex::Build({reinterpret_cast<const std::uint8_t*>(qzt.data()), qzt.size()});
  ASSERT_TRUE(side);
  WriteFile("09_data/qzt.idx", std::string(side->begin(), side->end()));
  // The length is kept on purpose, since the side index is matched by size. The failure then comes
  // later than in the test before, when the hits are already being turned into lines.
  WriteFile("09_data/qzt.od", std::string(qzt.size(), 'x'));
  int windows = 0;
  SearchFulltext(u"amore", RecordPrint(), RecordNotice(), [&](TfrmSuchVolltext&) { ++windows; });
  EXPECT_EQ(windows, 0);  // the program is ending
  EXPECT_EQ(boxes(), std::vector<Box>{kReadError});
  EXPECT_TRUE(TerminationRequested());
}

// ---- the topic window -------------------------------------------------------------------------

TEST_F(ResultWindowBehaviour, TopicSelectionShowsTheDescriptionAndTheProclamations) {
  TfrmSuchThemen form(RecordPrint());
  FakeTopicView view(form);
  EXPECT_EQ(form.Look(TopicControl::txtDef1).text, sBookletDescription);
  EXPECT_EQ(form.Look(TopicControl::txtDef2).text, sMatchingProclamations);
  // The key "missing" is not in the topic table and is skipped, which leaves two topics in the
  // order of the keys given.
  form.ShowHits({"B1", "a3", "missing"});
  form.SetSearchText(u"amore");
  EXPECT_EQ(form.HitTopics.size(), 2u);
  EXPECT_EQ(form.Look(TopicControl::BegriffBox).lines, (Lines{u"L'AMORE E LA PACE", u"AMORE DIVINO"}));
  EXPECT_EQ(form.Look(TopicControl::txtNotify).text, FormatText(sTopicResultIntro, u"amore"));

  form.cmdSyncExecute();  // nothing selected
  EXPECT_EQ(form.Look(TopicControl::Subtitle).text, u"");
  // The view only holds the selection; the description and the proclamations follow when
  // cmdSyncExecute reads it.
  view.selected_hit = 1;
  form.cmdSyncExecute();
  EXPECT_EQ(form.Look(TopicControl::Subtitle).text, u"Terza descrizione");
  // The numbers keep the order they have in the topic's line, 0183 before 0182a.
  EXPECT_EQ(form.Look(TopicControl::X).lines, (Lines{u"0183 La pace", u"0182a Amore e morte"}));
  // Going back to the first topic must replace the second one's lines, not add to them.
  view.selected_hit = 0;
  form.cmdSyncExecute();
  EXPECT_EQ(form.Look(TopicControl::Subtitle).text, u"Prima descrizione");
  EXPECT_EQ(form.Look(TopicControl::X).lines, (Lines{u"0182 L’amore di Dio", u"0999 " + std::u16string(sNotYetTranslated)}));
}

TEST_F(ResultWindowBehaviour, TopicOpenAndPrintTakeTheSelectedProclamation) {
  TfrmSuchThemen form(RecordPrint());
  FakeTopicView view(form);
  form.ShowHits({"B1"});
  view.selected_hit = 0;
  form.cmdSyncExecute();

  // A topic is selected but no proclamation is. Open and print go by the second list alone, so
  // nothing happens.
  form.cmdOpenExecute();
  form.cmdPrintExecute();
  EXPECT_EQ(ShellLog(), "");
  EXPECT_TRUE(printed.empty());

  view.selected_x = 0;
  form.cmdOpenExecute();
  EXPECT_EQ(ShellLog(), (disc() / "07_HTML" / "0").string() + "\topen\t0182.html\n");
  view.selected_x = 1;
  form.cmdPrintExecute();
  // 0999 has neither title nor page, and its number is still handed to the print function; only
  // opening it fails.
  EXPECT_EQ(printed, std::vector<std::u16string>{u"0999"});
  form.cmdOpenExecute();  // 0999 has no page
  EXPECT_EQ(view.record.error_boxes, std::vector<Box>{kReadError});
  EXPECT_EQ(view.record.closes, 0);
}

TEST_F(ResultWindowBehaviour, TopicCommandShowsTheWindowOrTheOutcomesNotice) {
  std::vector<Lines> shown;
  // No view is attached here: the list and the query can be read from the form itself, because the
  // command fills them before it shows the window.
  const ShowTopicWindowFn show = [&](TfrmSuchThemen& window) {
    shown.push_back(window.Look(TopicControl::BegriffBox).lines);
    EXPECT_EQ(window.SearchText, u" Amore ");
  };
  SearchThemes(u" Amore ", RecordPrint(), RecordNotice(), show);
  EXPECT_EQ(shown, (std::vector<Lines>{Lines{u"L'AMORE E LA PACE", u"AMORE DIVINO"}}));
  SearchThemes(u"di", RecordPrint(), RecordNotice(), show);
  // AMORE alone finds both topics, but neither title has CUORE, so the two words together find
  // nothing.
  SearchThemes(u"amore cuore", RecordPrint(), RecordNotice(), show);
  EXPECT_EQ(notices, (std::vector<std::u16string>{std::u16string(sSearchTermsTooCommon), std::u16string(sNothingFound)}));
  EXPECT_EQ(shown.size(), 1u);
}

// ---- the shared parts -------------------------------------------------------------------------

TEST(ResultWindowParts, EveryOutcomeButHitsEndsTheCommand) {
  std::vector<std::u16string> notices;
  const SearchNoticeFn notice = [&](const std::u16string& text) { notices.push_back(text); };
  // False lets the command go on to its window; true ends it.
  EXPECT_FALSE(EndsWithoutWindow(SearchOutcome::Hits, notice));
  EXPECT_TRUE(EndsWithoutWindow(SearchOutcome::NoTerms, notice));
  EXPECT_TRUE(EndsWithoutWindow(SearchOutcome::NothingFound, notice));
  EXPECT_TRUE(EndsWithoutWindow(SearchOutcome::DataError, notice));
  // Three outcomes ended the command but only two gave a notice: DataError ends it without calling
  // the function.
  EXPECT_EQ(notices, (std::vector<std::u16string>{std::u16string(sSearchTermsTooCommon), std::u16string(sNothingFound)}));
}

}  // namespace
