// The side index of the full-text index: what it records, the search through it (the same hits as
// the search through qz.od, on random discs and queries against a plain scan), the reads it
// makes, and every way in which it is not used and the search loads qz.od instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "base/autorun_resource.h"
#include "base/byte_order.h"
#include "base/crc32.h"
#include "base/crypto.h"
#include "search/autorun_data.h"
#include "search/fulltext_search.h"
#include "search/side_index.h"
#include "search/search_fixture.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;
using search_fixture::Pairs;

std::span<const std::uint8_t> Span(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class SideIndexTest : public search_fixture::SearchDisc {
 protected:
  void WriteDisc(const Pairs& index, std::uint32_t keys_per_block = SideIndex::kKeysPerBlock) {
    WriteMap("09_data/qz.od", index);
    WriteMap("09_data/qzt.od", search_fixture::kTitles);
    WriteSet("09_data/qzs.od", search_fixture::kStopWords);
    WriteSideIndex(keys_per_block);
  }
  // The side index of the qz.od on the disc.
  static void WriteSideIndex(std::uint32_t keys_per_block = SideIndex::kKeysPerBlock) {
    const auto side = SideIndex::Build(Span(ReadFile("09_data/qz.od")), keys_per_block);
    ASSERT_TRUE(side);
    WriteFile("09_data/qz.idx", Text(*side));
  }
  static FulltextSearchResult Search(std::u16string_view query) {
    FreeSearchData();
    return SearchFulltextIndex(query);
  }
  // The search with the side index, then without it: both must give the same.
  static FulltextSearchResult SearchBothWays(std::u16string_view query) {
    const FulltextSearchResult with = Search(query);
    EXPECT_NE(GetFulltextSideIndex(), nullptr) << FulltextSideIndexProblem();
    const std::string side = ReadFile("09_data/qz.idx");
    fs::remove("09_data/qz.idx");
    const FulltextSearchResult without = Search(query);
    WriteFile("09_data/qz.idx", side);
    EXPECT_EQ(with.outcome, without.outcome);
    EXPECT_EQ(with.hits, without.hits);
    return with;
  }
};

TEST_F(SideIndexTest, RecordsTheKeysOfQzOdInOrderWithItsSizeAndDigest) {
  for (const Pairs& index : {search_fixture::kIndex, Pairs{{u"ĀBC", u"0001"}, {u"ĀBCD", u"0002"}, {u"ŽZ", u""}}}) {
    WriteDisc(index);
    const std::string qz = ReadFile("09_data/qz.od");
    const std::string bytes = ReadFile("09_data/qz.idx");
    EXPECT_EQ(bytes.substr(0, 8), "VLQZIDX2");
    std::string problem;
    const auto side = SideIndex::Parse(Span(bytes), qz.size(), problem);
    ASSERT_TRUE(side) << problem;
    EXPECT_EQ(side->IndexedDigest(), Md5::Of(qz));
    std::map<std::u16string, std::u16string> sorted(index.begin(), index.end());
    ASSERT_EQ(side->Count(), sorted.size());
    std::size_t i = 0;
    for (const auto& [key, value] : sorted) EXPECT_EQ(side->Key(i++), key);
    EXPECT_EQ(SideIndexMismatch(Span(qz), Span(bytes)), "");
  }
}

// Little-endian integers as bytes.
std::string U32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

TEST_F(SideIndexTest, LaysOutTheKeyTextAndTheBlockTable) {
  WriteDisc({{u"AB", u"0001"}, {u"C", u"0002 0003"}, {u"DE", u""}}, 2);
  const std::string qz = ReadFile("09_data/qz.od"), bytes = ReadFile("09_data/qz.idx");
  auto crc = [](std::string_view b) { return Crc32({reinterpret_cast<const std::uint8_t*>(b.data()), b.size()}); };
  // The pairs: key atom and value atom of 6 bytes of head each, two bytes a unit.
  const std::size_t first = qz.find(std::string("\x0f\0\x04\0\0\0A\0B\0", 10));
  ASSERT_NE(first, std::string::npos);
  const std::size_t third = first + 12 + 4 + 8 + 12 + 2 + 18, end = third + 12 + 4;
  const Md5Digest md5 = Md5::Of(qz);
  std::string expected = "VLQZIDX2" + U32(std::uint32_t(qz.size())) + U32(0) + std::string(md5.begin(), md5.end()) +
                         U32(3) + U32(1) + U32(2) + U32(8) + std::string("AB\0C\0DE\0", 8) +
                         U32(0) + U32(std::uint32_t(first)) + U32(crc(std::string_view(qz).substr(first, third - first))) +
                         U32(5) + U32(std::uint32_t(third)) + U32(crc(std::string_view(qz).substr(third, end - third))) +
                         U32(8) + U32(std::uint32_t(end)) + U32(0);
  expected += U32(crc(expected));
  EXPECT_EQ(bytes, expected);
}

TEST_F(SideIndexTest, FindsTheSameHitsAsTheSearchThroughQzOd) {
  WriteDisc(search_fixture::kIndex);
  const struct {
    std::u16string_view query;
    std::vector<std::u16string> hits;
  } cases[] = {
      {u"mor", {u"0182", u"0182a", u"0183", u"0190"}},
      {u"amore pace", {u"0183"}},
      {u"città", {u"0183"}},
      {u"vita amore", {}},
      {u"xyz", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchBothWays(c.query).hits, c.hits);
  EXPECT_EQ(SearchBothWays(u"che per").outcome, SearchOutcome::NoTerms);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(SideIndexTest, LogsAsTheSearchThroughQzOdDoes) {
  WriteDisc(search_fixture::kIndex);
  GetStopWords();
  ScopedLogCapture log;
  SearchFulltextIndex(u"amore xyz");
  ASSERT_NE(GetFulltextSideIndex(), nullptr);
  search_fixture::LogLines messages;
  for (const auto& m : log.Messages()) messages.emplace_back(m.kind, m.text);
  EXPECT_EQ(messages, search_fixture::kAmoreXyzLog);
}

// Random discs of keys over a few letters (one of them beyond U+00FF on the wide discs), some
// with long lists so that the lists lie far apart in qz.od; random queries of one to three terms
// against a plain scan of the keys.
TEST_F(SideIndexTest, RandomQueriesFindWhatAPlainScanFinds) {
  std::mt19937 random(26);
  const struct {
    std::u16string letters;
    std::size_t keys;
    std::size_t long_list;  // numbers of every 10th key's list
    std::uint32_t keys_per_block;
  } discs[] = {{u"ABCÀ", 300, 0, SideIndex::kKeysPerBlock}, {u"ABCĀ", 300, 0, 5}, {u"ABÀC", 400, 12000, 1}};
  for (const auto& d : discs) {
    auto word = [&](std::size_t min, std::size_t max) {
      std::u16string w(std::uniform_int_distribution<std::size_t>(min, max)(random), u'A');
      for (char16_t& c : w) c = d.letters[std::uniform_int_distribution<std::size_t>(0, d.letters.size() - 1)(random)];
      return w;
    };
    std::map<std::u16string, std::set<std::u16string>> numbers_of;
    while (numbers_of.size() < d.keys) {
      const std::size_t count = d.long_list && numbers_of.size() % 10 == 0 ? d.long_list : 1 + random() % 6;
      auto& numbers = numbers_of[word(1, 8)];
      for (std::size_t n = 0; n < count; ++n) {
        std::u16string number(4, u'0');
        for (char16_t& c : number) c = char16_t(u'0' + random() % 10);
        if (random() % 7 == 0) number += u'a';
        numbers.insert(number);
      }
    }
    Pairs index;
    for (const auto& [key, numbers] : numbers_of) {
      std::u16string list;
      for (const auto& n : numbers) list += (list.empty() ? u"" : u" ") + n;
      index.emplace_back(key, list);
    }
    WriteDisc(index, d.keys_per_block);
    for (int q = 0; q < 60; ++q) {
      std::vector<std::u16string> terms(1 + random() % 3);
      std::u16string query;
      for (auto& t : terms) query += (query.empty() ? u"" : u" ") + (t = word(3, 4));
      std::optional<std::set<std::u16string>> expected;
      for (const auto& t : terms) {
        std::set<std::u16string> hits;
        for (const auto& [key, numbers] : numbers_of)
          if (key.find(t) != std::u16string::npos) hits.insert(numbers.begin(), numbers.end());
        if (expected)
          std::erase_if(*expected, [&](const auto& n) { return !hits.contains(n); });
        else
          expected = hits;
      }
      const FulltextSearchResult result = SearchBothWays(query);
      EXPECT_EQ(result.hits, std::vector<std::u16string>(expected->begin(), expected->end()));
      EXPECT_EQ(result.outcome, expected->empty() ? SearchOutcome::NothingFound : SearchOutcome::Hits);
    }
  }
  EXPECT_TRUE(boxes().empty());
}

TEST_F(SideIndexTest, ReadsListsThatLieCloseTogetherInOneRead) {
  // A list of 100 KB between B and D, of 400 KB between D and F: A, B and D are read at once, F
  // apart.
  const std::u16string big(50 * 1000, u'1');
  const Pairs index = {{u"A", u"0001"}, {u"B", u"0002"}, {u"C", big}, {u"D", u"0004"}, {u"E", big + big + big + big}, {u"F", u"0006"}};
  WriteDisc(index, 1);
  std::string problem;
  const std::string bytes = ReadFile("09_data/qz.idx");
  const auto side = SideIndex::Parse(Span(bytes), fs::file_size("09_data/qz.od"), problem);
  ASSERT_TRUE(side) << problem;
  const struct {
    std::vector<std::uint32_t> keys;
    std::size_t reads;
  } cases[] = {{{0}, 1}, {{0, 1, 3}, 1}, {{0, 5}, 2}, {{0, 1, 3, 5}, 2}, {{}, 0}};
  for (const auto& c : cases) {
    std::size_t reads = 99;
    const auto lists = side->ReadLists("09_data/qz.od", c.keys, problem, &reads, SideIndex::Reading::JoinedOnly);
    ASSERT_TRUE(lists) << problem;
    EXPECT_EQ(reads, c.reads);
    for (std::size_t k = 0; k < c.keys.size(); ++k) EXPECT_EQ(lists->List(k), u"000" + std::u16string(1, char16_t(u'1' + c.keys[k])));
    // Read block by block from the system's memory where it can: the same lists.
    const auto cached = side->ReadLists("09_data/qz.od", c.keys, problem);
    ASSERT_TRUE(cached) << problem;
    EXPECT_EQ(cached->units, lists->units);
    EXPECT_EQ(cached->begins, lists->begins);
  }
  // In blocks of 32 keys, the six keys are one block, read once.
  WriteDisc(index);
  const auto blocks = SideIndex::Parse(Span(ReadFile("09_data/qz.idx")), fs::file_size("09_data/qz.od"), problem);
  ASSERT_TRUE(blocks) << problem;
  std::size_t reads = 99;
  const std::vector<std::uint32_t> keys = {0, 5};
  const auto lists = blocks->ReadLists("09_data/qz.od", keys, problem, &reads, SideIndex::Reading::JoinedOnly);
  ASSERT_TRUE(lists) << problem;
  EXPECT_EQ(reads, 1u);
  EXPECT_EQ(lists->List(0), u"0001");
  EXPECT_EQ(lists->List(1), u"0006");
}

// A byte of a file changed in place, counted from the end.
void Damage(const fs::path& file, std::size_t at_from_end) {
  std::string bytes = test_fixtures::ReadFileBytes(file);
  bytes[bytes.size() - at_from_end] ^= 0x01;
  test_fixtures::WriteFileBytes(file, bytes);
}

// A number list of qz.od (ASCII, written as UTF-16LE there) replaced by one of the same length.
void ChangeList(std::string_view list, std::string_view changed) {
  auto utf16le = [](std::string_view ascii) {
    std::string bytes;
    for (const char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
  };
  std::string qz = test_fixtures::ReadFileBytes("09_data/qz.od");
  const std::size_t at = qz.find(utf16le(list));
  ASSERT_NE(at, std::string::npos);
  qz.replace(at, 2 * list.size(), utf16le(changed));
  test_fixtures::WriteFileBytes("09_data/qz.od", qz);
}

TEST_F(SideIndexTest, WithoutAMatchingSideIndexTheSearchLoadsQzOd) {
  const struct {
    const char* what;
    std::function<void()> change;
    std::string problem;
    std::vector<std::u16string> hits;  // of "amore"
  } cases[] = {
      {"absent", [] { fs::remove("09_data/qz.idx"); }, "absent", {u"0182", u"0183"}},
      {"damaged", [] { Damage("09_data/qz.idx", 20); }, "damaged", {u"0182", u"0183"}},
      {"not a side index", [] { WriteFile("09_data/qz.idx", "VLQZ"); }, "not a side index", {u"0182", u"0183"}},
      {"of a smaller qz.od",
       [] {
         WriteMap("09_data/qz.od", {{u"AMORE", u"0182"}});
         WriteSideIndex();
         WriteMap("09_data/qz.od", search_fixture::kIndex);
       },
       "made from an index file of another size",
       {u"0182", u"0183"}},
      // AMORE's list (key 0) changed: the block read does not match.
      {"a list that the search reads changed", [] { ChangeList("0182 0183", "0182 0184"); },
       "the pairs of keys 0 to 8 in qz.od are not the ones recorded",
       {u"0182", u"0184"}},
      // The end mark of AMORE turned into a letter (the CRC mended): its block holds a key less.
      {"a block that does not hold its keys",
       [] {
         std::string side = test_fixtures::ReadFileBytes("09_data/qz.idx");
         side[48 + 5] = 'X';
         byte_order::PutU32(reinterpret_cast<std::uint8_t*>(side.data()) + side.size() - 4,
                            Crc32(Span(side.substr(0, side.size() - 4))));
         test_fixtures::WriteFileBytes("09_data/qz.idx", side);
       },
       "block 0 does not hold its keys",
       {u"0182", u"0183"}},
  };
  for (const auto& c : cases) {
    WriteDisc(search_fixture::kIndex);
    c.change();
    const FulltextSearchResult result = Search(u"amore");
    EXPECT_EQ(result.hits, c.hits) << c.what;
    EXPECT_EQ(GetFulltextSideIndex(), nullptr) << c.what;
    EXPECT_EQ(FulltextSideIndexProblem(), c.problem) << c.what;
    EXPECT_TRUE(boxes().empty()) << c.what;
  }
}

TEST_F(SideIndexTest, HitLinesReadTheirTitlesThroughTheSideIndexOfTheTitles) {
  WriteDisc(search_fixture::kIndex);
  const auto titles_side = SideIndex::Build(Span(ReadFile("09_data/qzt.od")), 2);
  ASSERT_TRUE(titles_side);
  WriteFile("09_data/qzt.idx", Text(*titles_side));
  const std::vector<std::u16string> hits = {u"0001", u"0182", u"0182a", u"0190", u"0200", u"0999"};
  const std::vector<std::u16string> lines = {
      u"0001 " + std::u16string(sNotYetTranslated), u"0182 L’amore di Dio", u"0182a Amore e morte",
      u"0190 " + std::u16string(sNotYetTranslated), u"0200 Parole di ricerca", u"0999 " + std::u16string(sNotYetTranslated)};
  FreeSearchData();
  EXPECT_EQ(FulltextHitLines(hits), lines);
  // It is read only from the system's memory; where the system cannot tell what it holds (Windows,
  // some file systems), the title index is loaded instead.
  if (TitleSideIndexProblem() == "not in memory") GTEST_SKIP() << "the system does not tell what it holds in memory";
  EXPECT_NE(GetTitleSideIndex(), nullptr) << TitleSideIndexProblem();
  // A title changed in qzt.od, of the same length: its block does not match, and the titles are
  // read from qzt.od whole.
  std::string qzt = ReadFile("09_data/qzt.od");
  const std::string pace("p\0a\0c\0e\0", 8);
  ASSERT_NE(qzt.find(pace), std::string::npos);
  qzt.replace(qzt.find(pace), 8, std::string("P\0A\0C\0E\0", 8));
  WriteFile("09_data/qzt.od", qzt);
  FreeSearchData();
  EXPECT_EQ(FulltextHitLines({u"0183"}), std::vector<std::u16string>{u"0183 La PACE"});
  EXPECT_EQ(GetTitleSideIndex(), nullptr);
  EXPECT_EQ(TitleSideIndexProblem(), "the pairs of keys 2 to 3 in qzt.od are not the ones recorded");
  EXPECT_TRUE(boxes().empty());
}

TEST_F(SideIndexTest, AMissingQzOdIsReportedAsWithoutTheSideIndex) {
  WriteDisc(search_fixture::kIndex);
  fs::remove("09_data/qz.od");
  EXPECT_EQ(Search(u"amore").outcome, SearchOutcome::DataError);
  ASSERT_EQ(boxes().size(), 1u);
}

TEST_F(SideIndexTest, DamageThatTheSearchSkipsIsFoundByTheCheckOfTheWholeFile) {
  WriteDisc(search_fixture::kIndex, 1);
  ChangeList("0999", "0998");
  EXPECT_EQ(Search(u"pace").hits, (std::vector<std::u16string>{u"0183", u"0190"}));
  EXPECT_NE(GetFulltextSideIndex(), nullptr);
  const std::string qz = ReadFile("09_data/qz.od"), side = ReadFile("09_data/qz.idx");
  EXPECT_EQ(SideIndexMismatch(Span(qz), Span(side)), "made from another index file");

  const struct {
    std::string qz, side, problem;
  } cases[] = {
      {qz, side.substr(0, 40), "not a side index"},
      {qz.substr(1), side, "the index file is not a map of wide strings in ascending key order"},
      {qz + "x", side, "made from an index file of another size"},
  };
  for (const auto& c : cases) EXPECT_EQ(SideIndexMismatch(Span(c.qz), Span(c.side)), c.problem);
}

}  // namespace
