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

namespace {

// The system's upper-case mapping, code unit by code unit, on both editions: Windows' own
// conversion and the Linux edition's library agree on Windows-1252 and the Latin letters, and
// differ on 27 code units below U+2200, which Windows leaves as they are: µ (the only one of the
// code page), dotless ı, long ſ, the title-case digraphs, Greek symbol forms, the combining
// iota, old Cyrillic forms, ẛ and the Greek prosgegrammeni.
struct UpperCase {
  char16_t in;
  char16_t on_windows;
  char16_t on_linux;
};

constexpr UpperCase kUpperCases[] = {
    // Windows-1252's letters.
    {u'a', u'A', u'A'}, {u'z', u'Z', u'Z'}, {u'à', u'À', u'À'}, {u'è', u'È', u'È'}, {u'é', u'É', u'É'},
    {u'ì', u'Ì', u'Ì'}, {u'ò', u'Ò', u'Ò'}, {u'ù', u'Ù', u'Ù'}, {u'ç', u'Ç', u'Ç'}, {u'ñ', u'Ñ', u'Ñ'},
    {u'ö', u'Ö', u'Ö'}, {u'ø', u'Ø', u'Ø'}, {u'þ', u'Þ', u'Þ'}, {u'ÿ', u'Ÿ', u'Ÿ'}, {u'š', u'Š', u'Š'},
    {u'œ', u'Œ', u'Œ'}, {u'ž', u'Ž', u'Ž'}, {u'ß', u'ß', u'ß'}, {u'÷', u'÷', u'÷'}, {u'’', u'’', u'’'},
    {u'€', u'€', u'€'}, {u'1', u'1', u'1'},
    // Latin letters beyond the code page.
    {u'ā', u'Ā', u'Ā'}, {u'ł', u'Ł', u'Ł'}, {u'ő', u'Ő', u'Ő'}, {u'ǎ', u'Ǎ', u'Ǎ'}, {u'ș', u'Ș', u'Ș'},
    {u'ẞ', u'ẞ', u'ẞ'}, {u'ǆ', u'Ǆ', u'Ǆ'},
    // The code units where the editions differ.
    {u'µ', u'µ', u'Μ'}, {u'ı', u'ı', u'I'}, {u'ſ', u'ſ', u'S'}, {u'ǅ', u'ǅ', u'Ǆ'}, {u'ǈ', u'ǈ', u'Ǉ'},
    {u'ǋ', u'ǋ', u'Ǌ'}, {u'ǲ', u'ǲ', u'Ǳ'}, {u'\u0345', u'\u0345', u'Ι'}, {u'ς', u'ς', u'Σ'}, {u'ϐ', u'ϐ', u'Β'},
    {u'ϑ', u'ϑ', u'Θ'}, {u'ϕ', u'ϕ', u'Φ'}, {u'ϖ', u'ϖ', u'Π'}, {u'ϰ', u'ϰ', u'Κ'}, {u'ϱ', u'ϱ', u'Ρ'},
    {u'ϵ', u'ϵ', u'Ε'}, {u'\u1C80', u'\u1C80', u'В'}, {u'\u1C81', u'\u1C81', u'Д'}, {u'\u1C82', u'\u1C82', u'О'},
    {u'\u1C83', u'\u1C83', u'С'}, {u'\u1C84', u'\u1C84', u'Т'}, {u'\u1C85', u'\u1C85', u'Т'},
    {u'\u1C86', u'\u1C86', u'Ъ'}, {u'\u1C87', u'\u1C87', u'Ѣ'}, {u'\u1C88', u'\u1C88', u'\uA64A'},
    {u'ẛ', u'ẛ', u'Ṡ'}, {u'\u1FBE', u'\u1FBE', u'Ι'},
};

TEST(UpperCaseWide, MapsAsTheSystemDoesOnEachEdition) {
  for (const UpperCase& c : kUpperCases) {
#ifdef _WIN32
    const char16_t expected = c.on_windows;
#else
    const char16_t expected = c.on_linux;
#endif
    EXPECT_EQ(UpperCaseWide(std::u16string(1, c.in)), std::u16string(1, expected)) << "U+" << std::hex << int(c.in);
  }
}

}  // namespace
