/*
 * Pins how the search text helpers cut tab-separated fields and proclamation numbers out of UTF-16
 * text, and how they classify and upper-case single code units. TakeField and TakeNumber consume
 * their argument: each returns a piece and leaves the remainder in the same string, so repeated
 * calls walk through a line. ForEachNumber is held against that walk and must report the same
 * numbers without the empty ones.
 */
#include "base/codepage.h"
#include "search/qztools_unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TakeFieldCase {
  std::u16string text;
  std::u16string field;
  std::u16string rest;
};

class TakeFieldTest : public ::testing::TestWithParam<TakeFieldCase> {};

// The parameter is const, so a copy is cut. The return value and what stays in the copy are both
// part of the contract: "A\t" and "A" would both leave nothing behind.
TEST_P(TakeFieldTest, CutsTheFirstFieldAndDropsTheTab) {
  std::u16string text = GetParam().text;
  EXPECT_EQ(TakeField(text), GetParam().field);
  EXPECT_EQ(text, GetParam().rest);
}

INSTANTIATE_TEST_SUITE_P(Cases, TakeFieldTest,
                         ::testing::Values(TakeFieldCase{u"A\tB\tC", u"A", u"B\tC"},
                                           TakeFieldCase{u"\tB", u"", u"B"},
                                           TakeFieldCase{u"ABC", u"ABC", u""},
                                           TakeFieldCase{u"", u"", u""},
                                           TakeFieldCase{u"A\t", u"A", u""},
                                           TakeFieldCase{u" A \t B", u" A ", u" B"}));

// Every number TakeNumber yields until the text is empty, empty ones included.
std::vector<std::u16string> AllNumbers(std::u16string text) {
  // The loop ends only because each call shortens the text. Blank text such as "   " yields one
  // empty number and is then used up.
  std::vector<std::u16string> numbers;
  while (!text.empty()) numbers.push_back(TakeNumber(text));
  return numbers;
}

struct TakeNumberCase {
  std::u16string list;
  std::vector<std::u16string> numbers;
};

class TakeNumberTest : public ::testing::TestWithParam<TakeNumberCase> {};

TEST_P(TakeNumberTest, TakesTheListApart) {
  EXPECT_EQ(AllNumbers(GetParam().list), GetParam().numbers);
}

TEST_P(TakeNumberTest, ForEachNumberYieldsTheNonEmptyNumbers) {
  std::vector<std::u16string> expected;
  for (const auto& n : GetParam().numbers)
    if (!n.empty()) expected.push_back(n);
  std::vector<std::u16string> numbers;
  ForEachNumber(GetParam().list, [&](std::u16string_view n) { numbers.emplace_back(n); });
  EXPECT_EQ(numbers, expected);
}

// The cases fix the order of steps: cut at the first tab, trim both ends, take up to four code
// units, then a directly following lower-case "a" or "b". So "\t0182" gives one empty number, and
// "0182 01 0190" gives "01 0" and "190", because blanks inside the four units count.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakeNumberTest,
    ::testing::Values(TakeNumberCase{u"0182 0183a 0190", {u"0182", u"0183a", u"0190"}},
                      TakeNumberCase{u"01820183a0190", {u"0182", u"0183a", u"0190"}},
                      TakeNumberCase{u"0182\t0200", {u"0182"}},
                      TakeNumberCase{u"0183A", {u"0183", u"A"}},
                      TakeNumberCase{u"0183b", {u"0183b"}},
                      TakeNumberCase{u"0183c", {u"0183", u"c"}},
                      TakeNumberCase{u"12", {u"12"}},
                      TakeNumberCase{u"   ", {u""}},
                      TakeNumberCase{u"\r\n 0182 \n", {u"0182"}},
                      TakeNumberCase{u"\t0182", {u""}},
                      TakeNumberCase{u" 0182a\r\n0183 b  ", {u"0182a", u"0183", u"b"}},
                      TakeNumberCase{u"0182 01 0190", {u"0182", u"01 0", u"190"}}));

TEST(TakeNumber, LeavesTheRestUntrimmed) {
  std::u16string text = u"0182  0183";
  EXPECT_EQ(TakeNumber(text), u"0182");
  EXPECT_EQ(text, u"  0183");
}

TEST(CharacterClasses, WhiteIsUpToTheBlankAndLineSeparatorIsU2028Only) {
  struct Case {
    char16_t c;
    bool white;
    bool separator;
  };
  const Case cases[] = {{u'\t', true, false},   {u'\r', true, false},   {u'\n', true, false},
                        {u' ', true, false},    {0x0000, true, false},  {0x001F, true, false},
                        {u'!', false, false},   {0x00A0, false, false}, {0x2028, false, true},
                        {0x2029, false, false}, {0x0085, false, false}};
  for (const Case& c : cases) {
    // The cast prints the code on failure; C++20 deletes narrow stream output of char16_t.
    EXPECT_EQ(IsWhite(c.c), c.white) << int(c.c);
    EXPECT_EQ(IsLineSeparator(c.c), c.separator) << int(c.c);
  }
}

TEST(UpperCaseWide, MapsEachCodeUnitOnItsOwn) {
  EXPECT_EQ(UpperCaseWide(u"amore, pace!"), u"AMORE, PACE!");
  EXPECT_EQ(UpperCaseWide(u"città perché"), u"CITTÀ PERCHÉ");
  // No one-to-one upper case: stays (no expansion to "SS").
  EXPECT_EQ(UpperCaseWide(u"straße"), u"STRAßE");
  EXPECT_EQ(UpperCaseWide(u"ÿ"), u"\u0178");  // µ and the other differences of the editions: codepage_test
  // Surrogates are left alone, so a character beyond U+FFFF keeps its two code units.
  EXPECT_EQ(UpperCaseWide(u"\U00010428"), u"\U00010428");
}

}  // namespace
