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
