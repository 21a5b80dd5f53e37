// Loading the search data sets, splitting queries and building the topic table.
#ifndef _WIN32
#include <sys/stat.h>  // mkfifo
#endif

#include <gtest/gtest.h>

#include <algorithm>

#include "base/autorun_resource.h"
#include "base/termination.h"
#include "fixtures/byte_damage.h"
#include "fixtures/failure.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "search/autorun_data.h"
#include "search/wide_string_map.h"
#include "base/errors.h"
#include "search/search_fixture.h"
#include "support/log_capture.h"

namespace {

using search_fixture::Box;
using Words = std::vector<std::u16string>;
using search_fixture::Pairs;

const Box kReadErrorBox{std::u16string(sErrorCaption), std::u16string(sReadError)};

Words Terms(const DArray& array) {
  Words words;
  for (DIterator it = array.First(); !it.IsEnd(); it.Next()) words.push_back(it.Current().AsWideString());
  return words;
}

class SearchDataTest : public search_fixture::SearchDisc {
 protected:
  void SetUp() override { WriteStandardDisc(); }
};

TEST_F(SearchDataTest, SplitQueryDropsShortWordsAndStopWordsAndUpperCases) {
  const struct {
    std::u16string_view query;
    Words terms;
  } cases[] = {
      {u"amore di la pace", {u"AMORE", u"PACE"}},
      {u"amore  pace", {u"AMORE", u"PACE"}},
      {u"a b", {}},
      {u"", {}},
      {u"che per della", {}},
      {u"Che amore", {u"AMORE"}},
      {u"amore amore", {u"AMORE", u"AMORE"}},
      {u"amore,", {u"AMORE,"}},
      {u"amore\tpace\r\nvita", {u"AMORE", u"PACE", u"VITA"}},
      {u"amore\u2028pace", {u"AMORE", u"PACE"}},
      {u"amore\u00A0pace", {u"AMORE\u00A0PACE"}},
      {u"città perché", {u"CITTÀ", u"PERCHÉ"}},
      {u"Parole di ricerca", {u"PAROLE", u"RICERCA"}},
      {u"amo", {u"AMO"}},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<DArray> terms = SplitQuery(c.query);
    ASSERT_TRUE(terms);
    EXPECT_EQ(Terms(*terms), c.terms) << std::string(c.query.begin(), c.query.end());
  }
  EXPECT_TRUE(boxes().empty());
}

TEST_F(SearchDataTest, DataSetsAreLoadedOnceAndKept) {
  const WideStringMap* index = GetFulltextIndex();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->Count(), search_fixture::kIndex.size());
  ASSERT_TRUE(GetTitleIndex());
  EXPECT_EQ(GetTitleIndex()->Count(), search_fixture::kTitles.size());
  ASSERT_TRUE(GetStopWords());
  std::filesystem::remove_all("09_data");
  EXPECT_EQ(GetFulltextIndex(), index);
  EXPECT_TRUE(GetTitleIndex() && GetStopWords());
  EXPECT_TRUE(boxes().empty());
  EXPECT_FALSE(TerminationRequested());
}

TEST_F(SearchDataTest, StopWordsAreLoggedOneByOneWhenLoaded) {
  ScopedLogCapture log;
  ASSERT_TRUE(GetStopWords());
  GetStopWords();
  std::vector<std::pair<uint32_t, std::string>> messages;
  for (const auto& m : log.Messages()) messages.emplace_back(m.kind, m.text);
  EXPECT_EQ(messages, (std::vector<std::pair<uint32_t, std::string>>{{1, "CHE"}, {1, "DELLA"}, {1, "PER"}}));
}

// Each unreadable form of an object stream file: the read-error box, a termination request and
// none; a later call reads the file again.
TEST_F(SearchDataTest, UnreadableFilesShowTheReadErrorAndEndTheProgram) {
  const struct {
    const char* name;
    std::function<void()> damage;
  } cases[] = {
      {"missing", [] { std::filesystem::remove("09_data/qz.od"); }},
      {"empty", [] { WriteFile("09_data/qz.od", ""); }},
      {"truncated",
       [] { test_fixtures::CutFileAfter("09_data/qz.od", std::filesystem::file_size("09_data/qz.od") - 3); }},
      {"another class", [] { WriteSet("09_data/qz.od", {u"AMORE"}); }},
      {"a folder", [] {
         std::filesystem::remove("09_data/qz.od");
         std::filesystem::create_directory("09_data/qz.od");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreeSearchData();
    ResetTerminationRequest();
    std::filesystem::remove_all("09_data/qz.od");
    WriteStandardDisc();
    c.damage();
    const size_t before = boxes().size();
    EXPECT_EQ(GetFulltextIndex(), nullptr);
    ASSERT_EQ(boxes().size(), before + 1);
    EXPECT_EQ(boxes().back(), kReadErrorBox);
    EXPECT_TRUE(TerminationRequested());
    EXPECT_NE(LastSearchDataError().find("09_data\\qz.od: "), std::string::npos) << LastSearchDataError();

    std::filesystem::remove_all("09_data/qz.od");
    WriteStandardDisc();
    EXPECT_NE(GetFulltextIndex(), nullptr);
  }
}

// The disc can change or go away under the program: what was loaded stays whole. (A file mapped
// into memory ended the process with a bus error when its pages went with it.)
TEST_F(SearchDataTest, IndexesCutShortAfterTheyWereLoadedKeepWhatWasRead) {
  const WideStringMap* index = GetFulltextIndex();
  const WideStringMap* titles = GetTitleIndex();
  ASSERT_TRUE(index && titles);
  std::filesystem::resize_file("09_data/qz.od", 0);
  std::filesystem::resize_file("09_data/qzt.od", 0);
  for (const auto& [map, pairs] : {std::pair{index, &search_fixture::kIndex}, std::pair{titles, &search_fixture::kTitles}}) {
    Pairs read;
    std::u16string scratch;
    for (std::size_t i = 0; i < map->Count(); ++i) {
      const std::u16string key = map->Key(i);
      read.emplace_back(key, std::u16string(map->Find(key)->Text(scratch)));
    }
    Pairs expected = *pairs;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(read, expected);
  }
  EXPECT_TRUE(boxes().empty());
}

// The indexes are read in place when they have the form that the index tool writes; whatever a
// damaged file holds, the load ends as reading its DMap with the object stream reader does: the
// same pairs, none for a null object, or the reader's message (or the class error) with the box.
TEST_F(SearchDataTest, AnIndexFileLoadsAsTheObjectStreamReaderReadsIt) {
  const std::string good = ReadFile("09_data/qz.od");
  std::vector<std::string> variants;
  for (std::size_t keep = 0; keep < good.size(); ++keep) variants.push_back(test_fixtures::CutAfter(good, keep));
  for (std::size_t at = 0; at < good.size(); ++at)
    for (std::uint8_t mask : {0x01, 0x80, 0xFF}) variants.push_back(test_fixtures::FlipByte(good, at, mask));
  std::size_t loaded = 0, refused = 0;
  for (const std::string& bytes : variants) {
    FreeSearchData();
    ResetTerminationRequest();
    const std::size_t boxes_before = boxes().size();
    WriteFile("09_data/qz.od", bytes);
    std::unique_ptr<TObject> object;
    const test_fixtures::Failure failure = test_fixtures::FailureOf([&] { object = ReadObjectFile("09_data/qz.od"); });
    std::string expected_error;
    if (failure.error) expected_error = failure.message;
    else if (object && !ObjectAs<DMap>(object.get()))
      expected_error = "the file holds a " + std::string(object->ClassName()) + ", not a DMap";

    const WideStringMap* index = GetFulltextIndex();
    SCOPED_TRACE(testing::PrintToString(bytes));
    if (!expected_error.empty()) {
      ++refused;
      EXPECT_EQ(index, nullptr);
      EXPECT_EQ(LastSearchDataError(), "09_data\\qz.od: " + expected_error);
      ASSERT_EQ(boxes().size(), boxes_before + 1);
      EXPECT_EQ(boxes().back(), kReadErrorBox);
      continue;
    }
    EXPECT_EQ(boxes().size(), boxes_before);
    if (!object) {
      EXPECT_EQ(index, nullptr);
      continue;
    }
    ++loaded;
    ASSERT_NE(index, nullptr);
    const DMap& map = *ObjectAs<DMap>(object.get());
    ASSERT_EQ(index->Count(), map.Count());
    std::size_t i = 0;
    std::u16string scratch;
    for (DIterator it = map.First(); !it.IsEnd(); it.Next(), ++i) {
      it.UseKey();
      const Atom key = it.Current();
      it.UseValue();
      if (key.Kind() != AtomKind::WideString) break;  // the scan fails there, as it does on the map
      EXPECT_EQ(index->Key(i), key.WideStringView());
      const auto value = index->Find(key.WideStringView());
      ASSERT_TRUE(value);
      if (it.CurrentRef().Kind() == AtomKind::WideString) EXPECT_EQ(value->Text(scratch), it.CurrentRef().WideStringView());
      else EXPECT_THROW(value->Text(scratch), AssertionError);
    }
  }
  // Both ends were met: damage that the reader refuses and damage that it reads (in a key or a
  // number list).
  EXPECT_GT(refused, 100u);
  EXPECT_GT(loaded, 100u);
}

TEST_F(SearchDataTest, MissingStopWordsAbandonTheSplit) {
  std::filesystem::remove("09_data/qzs.od");
  EXPECT_EQ(SplitQuery(u"amore"), nullptr);
  EXPECT_EQ(boxes(), std::vector<Box>{kReadErrorBox});
  EXPECT_TRUE(TerminationRequested());
}

TEST_F(SearchDataTest, AStopWordThatIsNoWideStringKeepsTheSet) {
  DSet set;
  set.Insert(Atom::String("CHE"));
  WriteObjectFile("09_data/qzs.od", &set);
  DSet* stop = GetStopWords();
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(boxes(), std::vector<Box>{kReadErrorBox});
  EXPECT_TRUE(TerminationRequested());
  EXPECT_EQ(GetStopWords(), stop);  // kept: not read again
  EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(SearchDataTest, ANullObjectIsNoneWithoutMessageAndIsReadAgain) {
  WriteFile("09_data/qzt.od", std::string(1, '\0'));
  EXPECT_EQ(GetTitleIndex(), nullptr);
  EXPECT_TRUE(boxes().empty());
  EXPECT_FALSE(TerminationRequested());
  WriteMap("09_data/qzt.od", search_fixture::kTitles);
  EXPECT_NE(GetTitleIndex(), nullptr);
}

TEST_F(SearchDataTest, AMultiSetPassesAsStopWords) {
  DMultiSet set;
  set.Insert(Atom::WideString(u"CHE"));
  WriteObjectFile("09_data/qzs.od", &set);
  EXPECT_NE(GetStopWords(), nullptr);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(SearchDataTest, DataFilesAreFoundWhateverTheCaseOfTheirNames) {
  std::filesystem::rename("09_data", "09_DATA");
  std::filesystem::rename("09_DATA/qz.od", "09_DATA/QZ.OD");
  EXPECT_NE(GetFulltextIndex(), nullptr);
}

// The topic table.

const singleThema& Topic(const DMap& table, const std::string& key) {
  const DIterator found = table.Find(Atom::String(key));
  if (found.IsEnd()) throw std::runtime_error("no topic " + key);
  return *ObjectAs<singleThema>(found.Current().AsObject());
}

std::vector<std::string> Keys(const DMap& table) {
  std::vector<std::string> keys;
  DIterator it = table.First();
  for (it.UseKey(); !it.IsEnd(); it.Next()) keys.push_back(it.Current().AsString());
  return keys;
}

TEST_F(SearchDataTest, TopicTableHasOneTopicPerLine) {
  WriteFile("07_HTML/themen.tab",
            "K1\tL\xE2\x80\x99" "AMORE\tDescrizione\t0182 0183a\r\n"
            "K2\tSolo titolo\n"
            "\n"
            "K\xC3\xA8\tT\tD\t0200\tquinto campo\r"
            "K1\tAMORE di nuovo\tDue\t0300");
  const DMap* table = GetTopicTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Keys(*table), (std::vector<std::string>{"", "K1", "K2", "K\xE8"}));

  const singleThema& k1 = Topic(*table, "K1");  // the later line replaced the first
  EXPECT_EQ(k1.Title, u"AMORE di nuovo");
  EXPECT_EQ(k1.Description, u"Due");
  EXPECT_EQ(k1.Numbers, "0300");
  const singleThema& k2 = Topic(*table, "K2");
  EXPECT_EQ(k2.Title, u"Solo titolo");
  EXPECT_EQ(k2.Description, u"");
  EXPECT_EQ(k2.Numbers, "");
  const singleThema& empty = Topic(*table, "");
  EXPECT_EQ(empty.Title, u"");
  const singleThema& ke = Topic(*table, "K\xE8");
  EXPECT_EQ(ke.Numbers, "0200");  // the fifth field is ignored
  EXPECT_EQ(GetTopicTable(), table);
}

TEST_F(SearchDataTest, TopicTableKeepsAByteOrderMarkInTheFirstKey) {
  WriteFile("07_HTML/themen.tab", "\xEF\xBB\xBFK1\tTitolo\tD\t0182 0183a\n");
  const DMap* table = GetTopicTable();
  // The mark reaches the first field (see the line reader's tests); U+FEFF has no place in the
  // code page, so the narrow Key begins with "?".
  EXPECT_EQ(Keys(*table), std::vector<std::string>{"?K1"});
  EXPECT_EQ(Topic(*table, "?K1").Numbers, "0182 0183a");
}

TEST_F(SearchDataTest, TopicTableThatCannotBeOpenedNamesItsPathAndStaysEmpty) {
  const std::string full = (disc() / "07_HTML" / "themen.tab").string();
  ASSERT_EQ(test_fixtures::MessageOf([] { GetTopicTable(); }),
            "Cannot open file " + full + ". No such file or directory");
  // The table was kept before the file was opened; later searches use it as it is.
  WriteFile("07_HTML/themen.tab", "K1\tTitolo\n");
  const DMap* table = GetTopicTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Count(), 0u);
  EXPECT_TRUE(boxes().empty());
  EXPECT_FALSE(TerminationRequested());
}

#ifndef _WIN32
TEST_F(SearchDataTest, TopicTableLinkedToADeviceEndsWithItsErrorBeforeAnythingIsRead) {
  const std::string full = (disc() / "07_HTML" / "themen.tab").string();
  // A device under the table's name is refused by the reader; one reached by a link, by the disc's
  // boundary, as a file that is not there.
  ASSERT_EQ(::mkfifo("07_HTML/themen.tab", 0600), 0);
  EXPECT_EQ(test_fixtures::MessageOf([] { GetTopicTable(); }), "Cannot open file " + full + ". Invalid argument");
  std::filesystem::remove("07_HTML/themen.tab");
  FreeSearchData();  // the table that stayed after the failure would be used as it is
  std::filesystem::create_symlink("/dev/zero", "07_HTML/themen.tab");
  EXPECT_EQ(test_fixtures::MessageOf([] { GetTopicTable(); }),
            "Cannot open file " + full + ". No such file or directory");
  EXPECT_EQ(GetTopicTable()->Count(), 0u);
  EXPECT_TRUE(boxes().empty());
  EXPECT_FALSE(TerminationRequested());
}
#endif

TEST_F(SearchDataTest, ATopicTableOfMoreThanSixteenMebibytesEndsWithItsErrorBeforeAnyTopic) {
  const std::string full = (disc() / "07_HTML" / "themen.tab").string();
  std::string table = "K1\tPrimo\n";
  while (table.size() <= (16u << 20)) table += "A\n";
  WriteFile("07_HTML/themen.tab", table);
  EXPECT_EQ(test_fixtures::MessageOf([] { GetTopicTable(); }),
            "Cannot read file " + full + ". The file is larger than 16777216 bytes");
  EXPECT_EQ(GetTopicTable()->Count(), 0u);
  EXPECT_TRUE(boxes().empty());
  EXPECT_FALSE(TerminationRequested());
}

TEST_F(SearchDataTest, TopicTableWithALineOfMoreThanOneMebibyteEndsWithItsError) {
  // The lines before it make their topics, then reading ends.
  const std::string full = (disc() / "07_HTML" / "themen.tab").string();
  WriteFile("07_HTML/themen.tab", "K1\tPrimo\n" + std::string((1u << 20) + 1, 'x') + "\nK3\tTerzo\n");
  EXPECT_EQ(test_fixtures::MessageOf([] { GetTopicTable(); }),
            "Cannot read file " + full + ". Line 2 is longer than 1048576 bytes");
  const DMap* table = GetTopicTable();
  EXPECT_EQ(Keys(*table), std::vector<std::string>{"K1"});
  EXPECT_EQ(Topic(*table, "K1").Title, u"Primo");
  EXPECT_TRUE(boxes().empty());
  EXPECT_FALSE(TerminationRequested());
}

}  // namespace
