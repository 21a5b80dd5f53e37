// The full-text search over the fixture disc: terms, hit sets, their intersection, the log of
// the term loop and the hit lines.
#include <gtest/gtest.h>

#include "base/autorun_resource.h"
#include "base/termination.h"
#include "search/fulltext_search.h"
#include "search/search_fixture.h"
#include "support/log_capture.h"

namespace {

using Numbers = std::vector<std::u16string>;

// Each test starts from a newly written standard disc, so it may delete or overwrite data files.
// The data sets are read at first use, not in SetUp, which is why damage done at the start of a
// test still reaches the search.
class FulltextSearchTest : public search_fixture::SearchDisc {
 protected:
  void SetUp() override { WriteStandardDisc(); }
};

TEST_F(FulltextSearchTest, FindsTheNumbersThatEveryTermFound) {
  // The hits of a query are the numbers that all its terms share. AMORE gives 0182 and 0183, PACE
  // gives 0183 and 0190, so either order of the two words leaves 0183 alone.
  const struct {
    std::u16string_view query;
    SearchOutcome outcome;
    Numbers hits;
  } cases[] = {
      // MOR is in AMORE, AMOREVOLE and MORTE; 0182 is reached three times and listed once.
      {u"mor", SearchOutcome::Hits, {u"0182", u"0182a", u"0183", u"0190"}},
      {u"amore", SearchOutcome::Hits, {u"0182", u"0183"}},
      {u"amore pace", SearchOutcome::Hits, {u"0183"}},
      {u"pace amore", SearchOutcome::Hits, {u"0183"}},
      {u"  Morte\t", SearchOutcome::Hits, {u"0182a", u"0190"}},
      {u"Parole di ricerca", SearchOutcome::Hits, {u"0200"}},
      {u"vita,", SearchOutcome::Hits, {u"0300"}},
      // The list of CITTÀ ends at its tab: 0400 is not part of it.
      {u"città", SearchOutcome::Hits, {u"0183"}},
      {u"amore xyz", SearchOutcome::NothingFound, {}},
      {u"vita", SearchOutcome::Hits, {u"0300"}},
      {u"vita amore", SearchOutcome::NothingFound, {}},
      {u"", SearchOutcome::NoTerms, {}},
      {u"   ", SearchOutcome::NoTerms, {}},
      {u"a b di", SearchOutcome::NoTerms, {}},
      {u"che Per DELLA", SearchOutcome::NoTerms, {}},
  };
  for (const auto& c : cases) {
    const FulltextSearchResult result = SearchFulltextIndex(c.query);
    // The message narrows each UTF-16 unit to one char. That is exact for ASCII queries and only
    // marks the failing case for the others.
    EXPECT_EQ(result.outcome, c.outcome) << std::string(c.query.begin(), c.query.end());
    EXPECT_EQ(result.hits, c.hits) << std::string(c.query.begin(), c.query.end());
  }
  // Neither a query without terms nor one without hits counts as a data error, so no box may
  // appear in the whole table.
  EXPECT_TRUE(boxes().empty());
}

TEST_F(FulltextSearchTest, LowerCaseIndexWordsAreNeverFound) {
  // "amore" (lower case, 0999) is in the index; the term is AMORE.
  const FulltextSearchResult result = SearchFulltextIndex(u"amore");
  EXPECT_EQ(std::count(result.hits.begin(), result.hits.end(), u"0999"), 0);
}

TEST_F(FulltextSearchTest, LogsEveryTermAndEveryWordItIsFoundIn) {
  GetStopWords();  // their own log at loading is not part of this
  // The capture starts only after the stop words are loaded, so that it holds the messages of the
  // term loop alone.
  ScopedLogCapture log;
  SearchFulltextIndex(u"amore xyz");
  search_fixture::LogLines messages;
  for (const auto& m : log.Messages()) messages.emplace_back(m.kind, m.text);
  EXPECT_EQ(messages, search_fixture::kAmoreXyzLog);
}

TEST_F(FulltextSearchTest, LogTextsAreInTheCodePage) {
  // Loading the standard stop words logs CHE, DELLA and PER. Without this call the capture below
  // would hold six messages instead of three.
  GetStopWords();
  ScopedLogCapture log;
  SearchFulltextIndex(u"città");
  // An assertion that ends the test, because the next lines index into the messages.
  ASSERT_EQ(log.Messages().size(), 3u);
  // The term is upper-cased first, then À is logged as the single byte C0, not as the two bytes it
  // has in UTF-8.
  EXPECT_EQ(log.Messages()[0].text, "Processing Search Word CITT\xC0.");
  EXPECT_EQ(log.Messages()[1].text, "Found Search Word in Item: CITT\xC0");
}

TEST_F(FulltextSearchTest, HitLinesCarryTheTitleOrTheMarker) {
  EXPECT_EQ(FulltextHitLines({u"0182", u"0182a", u"0190"}),
            (Numbers{u"0182 L’amore di Dio", u"0182a Amore e morte",
                     u"0190 " + std::u16string(sNotYetTranslated)}));
}

// The hit lines load the title index themselves. When that fails, the result is an empty list, not
// lines without titles, and the one box comes from the load.
TEST_F(FulltextSearchTest, WithoutTitleIndexTheListIsEmpty) {
  std::filesystem::remove("09_data/qzt.od");
  EXPECT_TRUE(FulltextHitLines({u"0182"}).empty());
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(TerminationRequested());
}

TEST_F(FulltextSearchTest, MissingStopWordsShowTheReadErrorAndAbandonTheSearch) {
  std::filesystem::remove("09_data/qzs.od");
  // The empty query fails as well: the stop words are fetched before the split can tell that there
  // are no terms, so the outcome is DataError and not NoTerms.
  for (std::u16string_view query : {u"amore", u""}) {
    const FulltextSearchResult result = SearchFulltextIndex(query);
    EXPECT_EQ(result.outcome, SearchOutcome::DataError);
  }
  ASSERT_EQ(boxes().size(), 2u);  // tried again at the second search
  EXPECT_EQ(boxes()[0].caption, sErrorCaption);
  EXPECT_EQ(boxes()[0].text, sReadError);
  EXPECT_TRUE(TerminationRequested());
}

TEST_F(FulltextSearchTest, MissingIndexAbandonsTheSearchAfterTheReadError) {
  std::filesystem::remove("09_data/qz.od");
  // Both words are too short to be terms, so the search ends before it asks for the index.
  EXPECT_EQ(SearchFulltextIndex(u"a b").outcome, SearchOutcome::NoTerms);  // not needed yet
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(SearchFulltextIndex(u"amore").outcome, SearchOutcome::DataError);
  EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(FulltextSearchTest, IndexWithNullObjectEndsTheSearchSilently) {
  // One zero byte reads as a null object. That is a load without a result, not a read error, so
  // the search ends with DataError but without a box or a termination request.
  WriteFile("09_data/qz.od", std::string(1, '\0'));
  EXPECT_EQ(SearchFulltextIndex(u"amore").outcome, SearchOutcome::DataError);
  EXPECT_TRUE(boxes().empty());
  EXPECT_FALSE(TerminationRequested());
}

TEST_F(FulltextSearchTest, StopWordsThatFailWhileTheyAreReadEndTheSearchAsADataError) {
  DSet stop_words;
  stop_words.Insert(Atom::WideString(u"CHE"));
  stop_words.Insert(Atom::String("PER"));  // not a wide string: reading the set fails
  WriteObjectFile("09_data/qzs.od", &stop_words);
  EXPECT_EQ(SearchFulltextIndex(u"amore").outcome, SearchOutcome::DataError);
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(TerminationRequested());
}

// RunFulltextSearch differs from SearchFulltextIndex in that it also loads the title index once
// there are hits. If that load fails, the hits are dropped and the outcome becomes DataError.
TEST_F(FulltextSearchTest, TheCommandsSearchLoadsTheTitleIndexForHits) {
  std::filesystem::remove("09_data/qzt.od");
  EXPECT_EQ(RunFulltextSearch(u"amore xyz").outcome, SearchOutcome::NothingFound);  // no list to fill
  EXPECT_TRUE(boxes().empty());
  const FulltextSearchResult result = RunFulltextSearch(u"amore");
  EXPECT_EQ(result.outcome, SearchOutcome::DataError);
  EXPECT_TRUE(result.hits.empty());
  EXPECT_EQ(boxes().size(), 1u);
}

// A null title index is no failure: the outcome and the hits stay, and only the hit lines come out
// empty.
TEST_F(FulltextSearchTest, TheCommandsSearchKeepsItsHitsWhenTheTitleIndexHoldsNoObject) {
  WriteFile("09_data/qzt.od", std::string(1, '\0'));
  const FulltextSearchResult result = RunFulltextSearch(u"amore");
  EXPECT_EQ(result.outcome, SearchOutcome::Hits);
  EXPECT_EQ(result.hits, (Numbers{u"0182", u"0183"}));
  EXPECT_TRUE(FulltextHitLines(result.hits).empty());
  EXPECT_TRUE(boxes().empty());
  EXPECT_FALSE(TerminationRequested());
}

TEST(SearchOutcomeNotice, IsTheNoticeOfAnEndWithoutWindow) {
  EXPECT_EQ(SearchOutcomeNotice(SearchOutcome::NoTerms), sSearchTermsTooCommon);
  EXPECT_EQ(SearchOutcomeNotice(SearchOutcome::NothingFound), sNothingFound);
  EXPECT_TRUE(SearchOutcomeNotice(SearchOutcome::Hits).empty());
  // A data error has no notice of its own; where a box is due, the load has already shown it.
  EXPECT_TRUE(SearchOutcomeNotice(SearchOutcome::DataError).empty());
}

TEST(NumberSet, KeepsCodeUnitOrderAndIntersects) {
  NumberSet a;
  for (std::u16string_view n : {u"0183", u"0182a", u"12", u"0182", u"01 0", u"0182b", u"9999", u"0000", u"0182"})
    a.Insert(n);
  // The order is that of text, not of numeric value: "01 0" precedes "0182" because a blank sorts
  // before 8, and "12" follows "0183". The second 0182 adds nothing.
  EXPECT_EQ(a.Numbers(), (Numbers{u"0000", u"01 0", u"0182", u"0182a", u"0182b", u"0183", u"12", u"9999"}));
  NumberSet b;
  for (std::u16string_view n : {u"0182a", u"12", u"0184", u"ABCD"}) b.Insert(n);
  a.IntersectWith(b);
  EXPECT_EQ(a.Numbers(), (Numbers{u"0182a", u"12"}));
  EXPECT_FALSE(a.Empty());
  a.IntersectWith(NumberSet());
  EXPECT_TRUE(a.Empty());
  EXPECT_TRUE(a.Numbers().empty());
}

TEST(HitLineNumber, IsTheTextBeforeTheFirstBlankTrimmed) {
  EXPECT_EQ(HitLineNumber(u"0182 L’amore di Dio"), "0182");
  EXPECT_EQ(HitLineNumber(u"0182a Amore"), "0182a");
  // Only the space ends the number here; the tab and the carriage return before it are trimmed
  // afterwards.
  EXPECT_EQ(HitLineNumber(u"\t0183\r Titolo"), "0183");
  EXPECT_EQ(HitLineNumber(u"0190"), "0190");
  // The cut comes before the trimming, so a line that begins with a blank has an empty number.
  EXPECT_EQ(HitLineNumber(u" 0190 x"), "");
}

}  // namespace
