/*
 * Converts between UTF-16 strings and wide strings unit by unit, which loses nothing because
 * wchar_t has 16 bits on Windows, and reads and writes window texts through these conversions.
 */
#include "ui/widget_text_win32.h"

#include "base/codepage.h"

std::wstring ToWinString(std::u16string_view wide) { return std::wstring(wide.begin(), wide.end()); }

std::u16string ToWide(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

std::wstring ToDisplayText(std::u16string_view wide) {
  std::wstring out;
  // The spare 8 units allow for single breaks that grow to two; more of them just cost a
  // reallocation.
  out.reserve(wide.size() + 8);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char16_t c = wide[i];
    if (c == u'\n' || c == u'\r') {
      const char16_t partner = c == u'\n' ? u'\r' : u'\n';
      if (i + 1 < wide.size() && wide[i + 1] == partner) ++i;
      out += L"\r\n";
    } else {
      out += static_cast<wchar_t>(c);
    }
  }
  return out;
}

std::u16string TextOf(HWND window) {
  // The reported length can exceed the real one, so the text is trimmed to the count actually
  // copied.
  const int length = ::GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return ToWide(text);
}

void SetTextOf(HWND window, std::u16string_view text) {
  ::SetWindowTextW(window, ToWinString(text).c_str());
}

std::u16string ErrorMessageText(const char* message) {
  const std::string_view bytes(message ? message : "");
  const std::u16string wide = Utf8ToWide(bytes);
  if (WideToUtf8(wide) == bytes) return wide;
  return NarrowToWide(bytes);
}
