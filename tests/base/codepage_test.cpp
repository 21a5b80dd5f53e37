#include <gtest/gtest.h>

#include <string>

#include "base/codepage.h"

namespace {

struct NarrowCase {
  const char* name;
  std::u16string wide;
  std::string narrow;
};

class WideToNarrowTest : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(WideToNarrowTest, MapsToTheCodePageAndMarksWhatItLacks) {
  EXPECT_EQ(WideToNarrow(GetParam().wide), GetParam().narrow);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideToNarrowTest,
    ::testing::Values(NarrowCase{"Ascii", u"0182 abc", "0182 abc"},
                      NarrowCase{"TypographicQuotes", u"\u2019\u201C\u201D\u2013", "\x92\x93\x94\x96"},
                      NarrowCase{"Latin1Letters", u"\u00E8\u00E0", "\xE8\xE0"},
                      NarrowCase{"ByteOrderMark", u"\uFEFFK1", "?K1"},
                      NarrowCase{"OutsideTheCodePage", u"a\u4E00b", "a?b"}),
    [](const ::testing::TestParamInfo<NarrowCase>& info) { return info.param.name; });

TEST(CodePage, RoundTripsTheTypographicCharactersOfTheBookletNames) {
  const std::u16string title = u"PROMESSE DI GESU\u2019 \u201CVerr\u00F2 come un ladro nella notte!\u201D";
  EXPECT_EQ(NarrowToWide(WideToNarrow(title)), title);
  EXPECT_EQ(WideToUtf8(NarrowToWide("\x92")), "\xE2\x80\x99");
}

}  // namespace

namespace {

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string wide;
};

class Utf8ToWideTest : public ::testing::TestWithParam<Utf8Case> {};

// Every ill-formed piece is one U+FFFD: a byte that cannot begin a sequence, or the start of a
// sequence that the next byte breaks off.
TEST_P(Utf8ToWideTest, ReplacesEachIllFormedPieceOnce) { EXPECT_EQ(Utf8ToWide(GetParam().utf8), GetParam().wide); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToWideTest,
    ::testing::Values(Utf8Case{"Ascii", "0182 abc", u"0182 abc"},
                      Utf8Case{"TwoThreeAndFourBytes", "\xC3\xA8\xE2\x80\x99\xF0\x9F\x98\x80", u"\u00E8\u2019\U0001F600"},
                      Utf8Case{"OverlongTwoBytes", "\xC0\x80", u"\uFFFD\uFFFD"},
                      Utf8Case{"OverlongThreeBytes", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"AboveTheLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"BrokenOffByAnAsciiByte", "\xE2\x80x", u"\uFFFDx"},
                      Utf8Case{"CutAtTheEnd", "a\xF0\x9F\x98", u"a\uFFFD"},
                      Utf8Case{"LoneTrailAndInvalidLeads", "\x80\xF5\xFF", u"\uFFFD\uFFFD\uFFFD"}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

TEST(WideToUtf8, WritesPairsAsOneCharacterAndALoneSurrogateAsTheReplacement) {
  EXPECT_EQ(WideToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(WideToUtf8(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

}  // namespace
