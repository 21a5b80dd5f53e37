// The code page and the case mapping of the Linux edition, on ICU.
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <memory>
#include <stdexcept>

#include "base/codepage.h"

namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Writes "?" for every character the code page lacks. The library's own substitution skips
// default-ignorable characters such as U+FEFF, which the system's conversion turns into "?".
void SubstituteQuestionMark(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t,
                            UChar32, UConverterCallbackReason reason, UErrorCode* status) {
  // The library also calls this when a converter is reset, closed or cloned; there is no character
  // to replace then. An unpaired surrogate arrives as UCNV_ILLEGAL and also becomes "?". Clearing
  // the status below tells the converter that the character is dealt with, so it goes on instead
  // of stopping with an error.
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  *status = U_ZERO_ERROR;
  ucnv_cbFromUWriteBytes(args, "?", 1, 0, status);
}

// One converter per thread: a converter keeps state and must not be shared between threads.
UConverter* AnsiConverter() {
  // Opened at a thread's first conversion and closed when the thread ends. If opening throws, the
  // variable stays uninitialised and the next call tries again.
  thread_local ConverterPtr converter = [] {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open("windows-1252", &status));
    if (U_FAILURE(status)) throw std::runtime_error("code page windows-1252 unavailable");
    ucnv_setFromUCallBack(c.get(), SubstituteQuestionMark, nullptr, nullptr, nullptr, &status);
    return c;
  }();
  // Drops whatever an earlier conversion left behind, for instance one that stopped with an error,
  // so that each caller starts from a clean state.
  ucnv_reset(converter.get());
  return converter.get();
}

}  // namespace

std::u16string NarrowToWide(std::string_view narrow) {
  if (narrow.empty()) return {};
  // Windows-1252 gives one unit per byte, so this is more than enough; the resize below cuts the
  // text to the n units written.
  std::u16string out(narrow.size() * 2, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(AnsiConverter(), reinterpret_cast<UChar*>(out.data()),
                            static_cast<int32_t>(out.size()), narrow.data(),
                            static_cast<int32_t>(narrow.size()), &status);
  if (U_FAILURE(status)) throw std::runtime_error("conversion from windows-1252 failed");
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string WideToNarrow(std::u16string_view wide) {
  if (wide.empty()) return {};
  // The code page has one byte per character, so the output is never longer than the input. Three
  // units get a buffer of 10 bytes, and at most 3 of them are kept.
  std::string out(wide.size() * 2 + 4, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(AnsiConverter(), out.data(), static_cast<int32_t>(out.size()),
                              reinterpret_cast<const UChar*>(wide.data()),
                              static_cast<int32_t>(wide.size()), &status);
  if (U_FAILURE(status)) throw std::runtime_error("conversion to windows-1252 failed");
  out.resize(static_cast<size_t>(n));
  return out;
}

std::u16string UpperCaseWide(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& c : upper) {
    // Half of a surrogate pair means nothing alone, so characters above U+FFFF keep their case.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const UChar32 mapped = u_toupper(c);
    // A result that needs two units could not replace one in place. The text therefore keeps its
    // length, and positions in it stay valid in the original.
    if (mapped <= 0xFFFF) c = static_cast<char16_t>(mapped);
  }
  return upper;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  const int r = u_strCaseCompare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                                 reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()),
                                 U_FOLD_CASE_DEFAULT, &status);
  // A comparison that fails counts as unequal.
  return U_SUCCESS(status) && r == 0;
}
