/*
 * Carries text between UTF-16 strings and QString, which share the same code units, so the plain
 * conversions copy without re-encoding.
 */
#include "ui/widget_text_qt.h"

#include "base/codepage.h"

QString ToQString(std::u16string_view wide) {
  return QString(reinterpret_cast<const QChar*>(wide.data()), static_cast<qsizetype>(wide.size()));
}

std::u16string ToWide(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<size_t>(text.size()));
}

QString ToDisplayText(std::u16string_view wide) {
  QString out;
  out.reserve(static_cast<qsizetype>(wide.size()));
  for (size_t i = 0; i < wide.size(); ++i) {
    const char16_t c = wide[i];
    if (c == u'\n' || c == u'\r') {
      // Only an unlike neighbour completes a pair: "\n\n" stays two breaks, and "\n\r\n" becomes
      // two as well.
      const char16_t partner = c == u'\n' ? u'\r' : u'\n';
      if (i + 1 < wide.size() && wide[i + 1] == partner) ++i;
      out += QChar(u'\n');
    } else {
      out += QChar(c);
    }
  }
  return out;
}

QString ThroughAnsiCodePage(std::u16string_view wide) {
  return ToQString(NarrowToWide(WideToNarrow(wide)));
}

QString ErrorMessageText(const char* message) {
  const std::string_view bytes(message ? message : "");
  const std::u16string wide = Utf8ToWide(bytes);
  // Bytes that do not survive the round trip were not valid UTF-8. A null message counts as empty.
  if (WideToUtf8(wide) == bytes) return ToQString(wide);
  return ToQString(NarrowToWide(bytes));
}
