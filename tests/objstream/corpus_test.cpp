// The corpus generator: deterministic for a seed, and shaped as the disc's texts and index are.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "corpus/corpus_generator.h"
#include "objstream_test_util.h"

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Narrows each code unit to one char, so only ASCII text keeps its characters; the proclamation
// numbers are such text.
std::string Ascii(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// The numbers of a number list.
std::vector<std::u16string> Numbers(std::u16string_view list) {
  std::vector<std::u16string> numbers;
  std::size_t start = 0;
  // The comparison includes the size because the last number has no blank after it. For "0001
  // 0002" the start goes from 0 to 5 to 10, which is past the size of 9 and ends the loop. An
  // empty list gives one empty string.
  while (start <= list.size()) {
    const std::size_t blank = std::min(list.find(u' ', start), list.size());
    numbers.emplace_back(list.substr(start, blank - start));
    start = blank + 1;
  }
  return numbers;
}

TEST(Corpus, IsTheSameForASeedAndDiffersBetweenSeeds) {
  const auto first = corpus::GenerateCorpus({.proclamations = 60, .seed = 7, .wordsPerProclamation = 100});
  const auto again = corpus::GenerateCorpus({.proclamations = 60, .seed = 7, .wordsPerProclamation = 100});
  const auto other = corpus::GenerateCorpus({.proclamations = 60, .seed = 8, .wordsPerProclamation = 100});
  ASSERT_EQ(first.size(), 60u);
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].number, again[i].number);
    EXPECT_EQ(first[i].title, again[i].title);
    EXPECT_EQ(first[i].body, again[i].body);
  }
  std::size_t differ = 0;
  // Adds 1 for each pair of bodies that differ; with another seed all 60 must.
  for (std::size_t i = 0; i < first.size(); ++i) differ += first[i].body != other[i].body;
  EXPECT_EQ(differ, first.size());
}

TEST(Corpus, HasNumbersTitlesAndItalianLikeBodies) {
  const auto proclamations = corpus::GenerateCorpus({.proclamations = 1500, .seed = 3, .wordsPerProclamation = 60});
  const std::regex number("[0-9]{4}[ab]?");
  std::size_t suffixed = 0;
  std::size_t untitled = 0;
  std::set<char16_t> accented;
  bool capitals = false;
  for (std::size_t i = 0; i < proclamations.size(); ++i) {
    const corpus::Proclamation& p = proclamations[i];
    // Four digits, with an "a" or "b" after them in some cases.
    ASSERT_TRUE(std::regex_match(Ascii(p.number), number)) << Ascii(p.number);
    if (i > 0) {
      // Strictly ascending as text, so no number occurs twice. A number with a suffix follows its
      // plain form: "0001", "0001a", "0002".
      EXPECT_LT(proclamations[i - 1].number, p.number);
    }
    // Only a number with a suffix has five characters.
    suffixed += p.number.size() == 5;
    untitled += p.title.empty();
    for (const char16_t c : p.body) {
      if (std::u16string_view(u"àèéìòù").find(c) != std::u16string_view::npos) accented.insert(c);
      capitals = capitals || (c >= u'A' && c <= u'Z');
    }
  }
  EXPECT_EQ(proclamations.front().number, u"0001");
  // The limits are loose on purpose of the check: they ask that suffixes and missing titles occur,
  // not how many exactly.
  EXPECT_GT(suffixed, 10u);
  EXPECT_GT(untitled, 20u);
  EXPECT_LT(untitled, 200u);
  // All six accented vowels have to turn up somewhere in the 1500 bodies.
  EXPECT_EQ(accented.size(), 6u);
  EXPECT_TRUE(capitals);
  EXPECT_THROW(corpus::GenerateCorpus({.proclamations = 20000, .seed = 1, .wordsPerProclamation = 1}),
               std::invalid_argument);
}

TEST(FulltextIndex, WordsAreRunsOfLettersInUpperCase) {
  // Whatever is not a letter ends a word: the comma without a blank still separates, "12" gives no
  // word, and the apostrophe splits "l'amore" in two. Accented letters count as letters and get
  // their capital form.
  EXPECT_THAT(corpus::IndexWords(u"Perché la città,è bella! 12 l'amore"),
              ElementsAre(u"PERCHÉ", u"LA", u"CITTÀ", u"È", u"BELLA", u"L", u"AMORE"));
}

TEST(FulltextIndex, ListsTheNumbersOfEveryWordInOrder) {
  const std::vector<corpus::Proclamation> proclamations = {
      {u"0001", u"La pace", u"Amore e pace. Amore!"},
      {u"0001a", u"", u"La pace, figli."},
      {u"0002", u"Figli", u"amore"},
  };
  // Titles are indexed along with bodies: "FIGLI" has 0002 from a title alone. "Amore" occurs
  // twice in 0001, which is still listed once.
  EXPECT_THAT(corpus::BuildFulltextIndex(proclamations),
              ElementsAre(Pair(u"AMORE", u"0001 0002"), Pair(u"E", u"0001"), Pair(u"FIGLI", u"0001a 0002"),
                          Pair(u"LA", u"0001 0001a"), Pair(u"PACE", u"0001 0001a")));
}

TEST(FulltextIndex, IsGeneratedToTheShapeAskedFor) {
  const corpus::FulltextEntries entries = corpus::GenerateFulltextIndex(500, 6000, 300, 5);
  ASSERT_EQ(entries.size(), 500u);
  std::size_t total = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [key, list] = entries[i];
    if (i > 0) {
      // Strictly ascending keys also mean that no word occurs twice.
      EXPECT_LT(entries[i - 1].first, key);
    }
    // Accepts A to Z and the Latin-1 range from 0xC0 to 0xDE, where the accented capitals are.
    for (const char16_t c : key) EXPECT_TRUE((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE)) << Ascii(key);
    const std::vector<std::u16string> numbers = Numbers(list);
    // Within one list the numbers ascend strictly, so none is repeated.
    for (std::size_t n = 1; n < numbers.size(); ++n) EXPECT_LT(numbers[n - 1], numbers[n]);
    total += numbers.size();
  }
  // The second argument is the sum over all lists, which makes 12 numbers a word on average.
  EXPECT_EQ(total, 6000u);
  // The same arguments must give the same entries again.
  EXPECT_EQ(corpus::GenerateFulltextIndex(500, 6000, 300, 5), entries);

  const std::unique_ptr<DMap> map = corpus::FulltextIndexMap(entries);
  // The keys are unique, so the map keeps one entry for each of the 500 words.
  EXPECT_EQ(map->Count(), 500u);
  EXPECT_EQ(map->Find(W(entries[17].first)).Current().AsWideString(), entries[17].second);
}

}  // namespace
