// The scanning layout of the full-text index must report exactly the words that contain a term,
// in key order, as a walk over the map with a substring test would.
#include "search/fulltext_words.h"

#include <gtest/gtest.h>

#include <random>

#include "base/errors.h"
#include "objstream/containers.h"

namespace {

using Words = std::vector<std::u16string>;

// Builds an index in which every word has the list 0182, which Containing checks. A word given
// twice becomes one key. The caller keeps the map alive while it uses a FulltextWords made from
// it.
std::unique_ptr<DMap> IndexOf(const Words& words) {
  auto map = std::make_unique<DMap>();
  for (const auto& w : words) map->Put(Atom::WideString(w), Atom::WideString(u"0182"));
  return map;
}

// Collects the words in the order they are reported, without sorting or removing repeats, so that
// a wrong order or a double report fails the comparison.
Words Containing(const FulltextWords& words, std::u16string_view term) {
  Words found;
  words.ForEachContaining(term, [&](std::u16string_view word, const Atom& list) {
    EXPECT_EQ(list.WideStringView(), u"0182");
    found.emplace_back(word);
  });
  return found;
}

// What a walk over the map finds.
Words Expected(const DMap& map, std::u16string_view term) {
  // The slow but obvious reference: it tests every key with find. UseKey makes the iterator yield
  // the words and not their lists.
  Words found;
  DIterator it = map.First();
  for (it.UseKey(); !it.IsEnd(); it.Next())
    if (it.CurrentRef().WideStringView().find(term) != std::u16string_view::npos)
      found.emplace_back(it.CurrentRef().WideStringView());
  return found;
}

// AMOREAMORE holds MOR twice but may be reported only once. ÀMORE comes last because À, U+00C0, is
// above Z. The long words put the term far from the start or leave a long tail after it.
TEST(FulltextWords, ReportsEachWordThatHoldsTheTermOnceInKeyOrder) {
  const auto index = IndexOf({u"AMORE", u"AMOREAMORE", u"MOR", u"MO", u"RE", u"AMORTE", u"ÀMORE",
                              u"XXXXXXXXXXXXXXXXMOR", u"MORXXXXXXXXXXXXXXXXXX", u"ZZZZZZZMOR", u"MORE,"});
  const DMap& map = *index;
  const FulltextWords words(map);
  EXPECT_EQ(words.Count(), map.Count());
  const struct {
    std::u16string_view term;
    Words found;
  } cases[] = {
      {u"MOR", {u"AMORE", u"AMOREAMORE", u"AMORTE", u"MOR", u"MORE,", u"MORXXXXXXXXXXXXXXXXXX",
                u"XXXXXXXXXXXXXXXXMOR", u"ZZZZZZZMOR", u"ÀMORE"}},
      {u"AMORE", {u"AMORE", u"AMOREAMORE"}},
      {u"MOREA", {u"AMOREAMORE"}},
      {u"EAM", {u"AMOREAMORE"}},
      {u"REM", {}},  // RE + MO would only meet across two words
      {u"ORE,", {u"MORE,"}},
      {u"AMOREAMOREX", {}},
      {u"ÀMO", {u"ÀMORE"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Containing(words, c.term), c.found) << std::string(c.term.begin(), c.term.end());
    // Also checks the list written by hand against the walk over the map, so the two expectations
    // cannot drift apart.
    EXPECT_EQ(Containing(words, c.term), Expected(map, c.term));
  }
}

TEST(FulltextWords, AgreesWithASubstringTestOnManyWords) {
  // The fixed seed gives the same words and terms in each run, so a failing round can be repeated.
  std::mt19937 random(7);
  const std::u16string letters = u"ABCDEÈ";
  Words list;
  for (int i = 0; i < 3000; ++i) {
    std::u16string w(1 + random() % 12, u'A');
    for (char16_t& c : w) c = letters[random() % letters.size()];
    list.push_back(w);
  }
  const auto index = IndexOf(list);
  const DMap& map = *index;
  const FulltextWords words(map);
  for (int i = 0; i < 200; ++i) {
    // Terms have 3 to 6 letters out of six, words 1 to 12. With only 216 possible terms of three
    // letters, 3000 words give many matches, and also words shorter than the term.
    std::u16string term(3 + random() % 4, u'A');
    for (char16_t& c : term) c = letters[random() % letters.size()];
    ASSERT_EQ(Containing(words, term), Expected(map, term)) << i;
  }
}

TEST(FulltextWords, AWordThatIsNoWideStringFailsTheScan) {
  DMap map;
  map.Put(Atom::WideString(u"AMORE"), Atom::WideString(u"0182"));
  map.Put(Atom::String("PACE"), Atom::WideString(u"0183"));  // a lower kind: ordered first
  const FulltextWords words(map);
  Words found;
  // Building the layout accepts the odd key; the scan is what throws. PACE comes first in key
  // order, so the scan fails before AMORE is reported.
  EXPECT_THROW(words.ForEachContaining(u"AMO", [&](std::u16string_view w, const Atom&) { found.emplace_back(w); }),
               AssertionError);
  EXPECT_TRUE(found.empty());
}

TEST(FulltextWords, AnEmptyIndexHasNoWords) {
  const DMap map;
  const FulltextWords words(map);
  EXPECT_TRUE(Containing(words, u"MOR").empty());
}

}  // namespace
