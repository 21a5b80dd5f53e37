// Our UTF-8 conversion against the library's, on the same inputs: both editions must read and
// write UTF-8 alike, and the Linux edition used the library's before.
#include <unicode/ustring.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/codepage.h"

namespace {

std::u16string LibraryUtf8ToWide(const std::string& utf8) {
  std::u16string out(utf8.size() + 1, u'\0');
  int32_t n = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &n, utf8.data(),
                       int32_t(utf8.size()), 0xFFFD, nullptr, &status);
  out.resize(std::size_t(n));
  return out;
}

std::string LibraryWideToUtf8(const std::u16string& wide) {
  std::string out(wide.size() * 3 + 1, '\0');
  int32_t n = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), int32_t(out.size()), &n, reinterpret_cast<const UChar*>(wide.data()),
                     int32_t(wide.size()), 0xFFFD, nullptr, &status);
  out.resize(std::size_t(n));
  return out;
}

TEST(Utf8AgainstTheLibrary, AgreesOnRandomBytesAndCodeUnits) {
  std::mt19937 random(1821);
  // Bytes drawn mostly from the ranges where sequences begin and continue, so that well-formed,
  // cut and ill-formed sequences all occur.
  const unsigned char interesting[] = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                       0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(random() % 8, '\0');
    for (char& b : bytes) b = static_cast<char>(interesting[random() % sizeof interesting]);
    ASSERT_EQ(Utf8ToWide(bytes), LibraryUtf8ToWide(bytes)) << "round " << round;

    std::u16string units(random() % 6, u'\0');
    const char16_t unit_choices[] = {u'a', 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
    for (char16_t& u : units) u = unit_choices[random() % std::size(unit_choices)];
    ASSERT_EQ(WideToUtf8(units), LibraryWideToUtf8(units)) << "round " << round;
  }
}

}  // namespace
