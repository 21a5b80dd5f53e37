#include "base/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <memory>
#include <stdexcept>

namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Writes "?" for every character the code page lacks. The library's own substitution skips
// default-ignorable characters such as U+FEFF, which the system's conversion turns into "?".
void SubstituteQuestionMark(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t,
                            UChar32, UConverterCallbackReason reason, UErrorCode* status) {
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  *status = U_ZERO_ERROR;
  ucnv_cbFromUWriteBytes(args, "?", 1, 0, status);
}

// One converter per thread: a converter keeps state and must not be shared between threads.
UConverter* AnsiConverter() {
  thread_local ConverterPtr converter = [] {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open("windows-1252", &status));
    if (U_FAILURE(status)) throw std::runtime_error("code page windows-1252 unavailable");
    ucnv_setFromUCallBack(c.get(), SubstituteQuestionMark, nullptr, nullptr, nullptr, &status);
    return c;
  }();
  ucnv_reset(converter.get());
  return converter.get();
}

}  // namespace

std::u16string NarrowToWide(std::string_view narrow) {
  if (narrow.empty()) return {};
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
  std::string out(wide.size() * 2 + 4, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(AnsiConverter(), out.data(), static_cast<int32_t>(out.size()),
                              reinterpret_cast<const UChar*>(wide.data()),
                              static_cast<int32_t>(wide.size()), &status);
  if (U_FAILURE(status)) throw std::runtime_error("conversion to windows-1252 failed");
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string WideToUtf8(std::u16string_view wide) {
  if (wide.empty()) return {};
  std::string out(wide.size() * 3, '\0');
  int32_t n = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &n,
                     reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()),
                     0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) throw std::runtime_error("conversion to UTF-8 failed");
  out.resize(static_cast<size_t>(n));
  return out;
}

std::u16string Utf8ToWide(std::string_view utf8) {
  if (utf8.empty()) return {};
  std::u16string out(utf8.size(), u'\0');
  int32_t n = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &n,
                       utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) throw std::runtime_error("conversion from UTF-8 failed");
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string NarrowToUtf8(std::string_view narrow) { return WideToUtf8(NarrowToWide(narrow)); }

std::string Utf8ToNarrow(std::string_view utf8) { return WideToNarrow(Utf8ToWide(utf8)); }

std::u16string TrimWide(std::u16string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] <= u' ') ++b;
  while (e > b && text[e - 1] <= u' ') --e;
  return std::u16string(text.substr(b, e - b));
}

std::string TrimNarrow(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}
