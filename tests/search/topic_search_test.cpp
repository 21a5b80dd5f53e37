// The topic search over the fixture topic table: case-sensitive title matches, intersection,
// key order, its log, and the proclamation lines of a topic.
#include <gtest/gtest.h>

#include "base/autorun_resource.h"
#include "base/errors.h"
#include "base/termination.h"
#include "search/search_fixture.h"
#include "search/topic_search.h"
#include "support/log_capture.h"

namespace {

using Keys = std::vector<std::string>;

// Keys in byte order: B1 < M2 < a3 < b4.
const char kTopics[] =
    "b4\tLA PACE DEL CUORE\tQuarta\t0183\n"
    "B1\tL'AMORE E LA PACE\tPrima\t0182 0999\n"
    "M2\tAmore e Pace\tSeconda\t0182a\n"
    "a3\tAMORE DIVINO\tTerza\t\n";

class TopicSearchTest : public search_fixture::SearchDisc {
 protected:
  // The topic table is written after the standard disc, so whatever the disc holds at that path,
  // the searches below read kTopics.
  void SetUp() override {
    WriteStandardDisc();
    WriteFile("07_HTML/themen.tab", kTopics);
  }
};

// Terms are compared in capitals with the titles as they stand, so "Pace" finds what "pace" finds
// while M2, whose title is in mixed case, is not hit. NothingFound and NoTerms are different
// outcomes: for "cuore amore" each term has a title (CUORE in b4, AMORE in B1 and a3) but no title
// has both, whereas "di la" leaves no term to search for.
TEST_F(TopicSearchTest, FindsTheTopicsWhoseTitleHoldsEveryTerm) {
  const struct {
    std::u16string_view query;
    SearchOutcome outcome;
    Keys keys;
  } cases[] = {
      {u"amore", SearchOutcome::Hits, {"B1", "a3"}},  // not "Amore e Pace"
      {u"pace", SearchOutcome::Hits, {"B1", "b4"}},
      {u"pace amore", SearchOutcome::Hits, {"B1"}},
      {u"amore pace", SearchOutcome::Hits, {"B1"}},
      {u"cuore amore", SearchOutcome::NothingFound, {}},
      {u"Pace", SearchOutcome::Hits, {"B1", "b4"}},
      {u"di la", SearchOutcome::NoTerms, {}},
      {u"per", SearchOutcome::NoTerms, {}},
  };
  for (const auto& c : cases) {
    const TopicSearchResult result = SearchTopicTable(c.query);
    EXPECT_EQ(result.outcome, c.outcome) << std::string(c.query.begin(), c.query.end());
    EXPECT_EQ(result.keys, c.keys) << std::string(c.query.begin(), c.query.end());
  }
}

TEST_F(TopicSearchTest, LogsEveryTermAndEveryTitleItIsFoundIn) {
  // The stop words are loaded before the capture starts. The expected list is exact, so a message
  // logged while loading them would make it fail.
  GetStopWords();
  ScopedLogCapture log;
  SearchTopicTable(u"amore divino");
  std::vector<std::pair<uint32_t, std::string>> messages;
  // Only kind and text are compared; the debugger index and the attached data play no part here.
  for (const auto& m : log.Messages()) messages.emplace_back(m.kind, m.text);
  EXPECT_EQ(messages, (std::vector<std::pair<uint32_t, std::string>>{
                          {6, "Processing Search Word AMORE."},
                          {1, "Found in L'AMORE E LA PACE"},
                          {1, "Found in AMORE DIVINO"},
                          {7, "Search Word End."},
                          {6, "Processing Search Word DIVINO."},
                          {1, "Found in AMORE DIVINO"},
                          {7, "Search Word End."},
                      }));
}

// The first query succeeds although the table file is gone, which shows that the terms are worked
// out before the table is read.
TEST_F(TopicSearchTest, TopicTableIsNotReadForAQueryWithoutTerms) {
  std::filesystem::remove("07_HTML/themen.tab");
  EXPECT_EQ(SearchTopicTable(u"a").outcome, SearchOutcome::NoTerms);
  EXPECT_THROW(SearchTopicTable(u"amore"), Error);
  // The table stays as it was filled (empty): later searches find nothing.
  WriteFile("07_HTML/themen.tab", kTopics);
  EXPECT_EQ(SearchTopicTable(u"amore").outcome, SearchOutcome::NothingFound);
}

// Unlike a missing topic table, which throws, this failure comes back as an outcome, together with
// one message box and a request to terminate.
TEST_F(TopicSearchTest, MissingStopWordsEndTheSearchAsADataError) {
  std::filesystem::remove("09_data/qzs.od");
  EXPECT_EQ(SearchTopicTable(u"amore").outcome, SearchOutcome::DataError);
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(TerminationRequested());
}

TEST_F(TopicSearchTest, HitTopicsComeInTheOrderOfTheResultSet) {
  ASSERT_EQ(SearchTopicTable(u"pace").outcome, SearchOutcome::Hits);
  // A key without a topic is skipped and leaves no null entry, so three keys give two topics. They
  // follow the keys passed in, not the file, where b4 stands before B1.
  const auto topics = TopicsOfKeys({"B1", "b4", "missing"});
  ASSERT_EQ(topics.size(), 2u);
  EXPECT_EQ(topics[0]->Description, u"Prima");
  EXPECT_EQ(topics[1]->Description, u"Quarta");
}

// B1 lists 0182 and 0999: the first gets its title, the second the text for a missing translation.
// The empty number list of a3 gives a present but empty vector, which callers must tell apart from
// the absent result of a failure.
TEST_F(TopicSearchTest, ProclamationLinesFollowTheNumberList) {
  SearchTopicTable(u"pace");
  const auto topics = TopicsOfKeys({"B1", "a3"});
  const auto lines = TopicProclamationLines(*topics[0]);
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (std::vector<std::u16string>{u"0182 L’amore di Dio",
                                                 u"0999 " + std::u16string(sNotYetTranslated)}));
  const auto none = TopicProclamationLines(*topics[1]);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(TopicSearchTest, ProclamationLinesNeedTheTitleIndex) {
  SearchTopicTable(u"pace");
  // The index is removed only after the search, so the absent result and the single box belong to
  // the title look-up.
  std::filesystem::remove("09_data/qzt.od");
  EXPECT_FALSE(TopicProclamationLines(*TopicsOfKeys({"B1"})[0]));
  EXPECT_EQ(boxes().size(), 1u);
}

}  // namespace
