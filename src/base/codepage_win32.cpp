// The code page and the case mapping of the Windows edition: the system's own conversions.
#include <windows.h>

#include <stdexcept>

#include "base/codepage.h"

namespace {

// Named outright instead of CP_ACP, so that results do not depend on the language settings of the
// machine.
constexpr UINT kAnsiCodePage = 1252;

// wchar_t is a 16-bit UTF-16 unit on Windows, so the text can be passed on without copying.
const wchar_t* Units(std::u16string_view text) { return reinterpret_cast<const wchar_t*>(text.data()); }

}  // namespace

std::u16string NarrowToWide(std::string_view narrow) {
  // The system call rejects a length of zero, which would end in the exception below.
  if (narrow.empty()) return {};
  // One unit per byte is enough, since every Windows-1252 byte becomes a single unit.
  std::u16string out(narrow.size(), u'\0');
  const int n = ::MultiByteToWideChar(kAnsiCodePage, 0, narrow.data(), static_cast<int>(narrow.size()),
                                      reinterpret_cast<wchar_t*>(out.data()), static_cast<int>(out.size()));
  if (n <= 0) throw std::runtime_error("conversion from windows-1252 failed");
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string WideToNarrow(std::u16string_view wide) {
  if (wide.empty()) return {};
  // Without best fit a character the code page lacks becomes "?" instead of a look-alike letter.
  std::string out(wide.size() * 2, '\0');
  const int n = ::WideCharToMultiByte(kAnsiCodePage, WC_NO_BEST_FIT_CHARS, Units(wide), static_cast<int>(wide.size()),
                                      out.data(), static_cast<int>(out.size()), "?", nullptr);
  if (n <= 0) throw std::runtime_error("conversion to windows-1252 failed");
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::u16string UpperCaseWide(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& c : upper) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    // Mapping a buffer of one unit in place cannot change the length of the text.
    wchar_t unit = static_cast<wchar_t>(c);
    ::CharUpperBuffW(&unit, 1);
    c = static_cast<char16_t>(unit);
  }
  return upper;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  // The lengths are passed because views need not end in a zero. A failed call returns 0, which
  // differs from CSTR_EQUAL and so reads as unequal.
  return ::CompareStringOrdinal(Units(a), static_cast<int>(a.size()), Units(b), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}
