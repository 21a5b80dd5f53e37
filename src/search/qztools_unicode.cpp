/*
 * Cuts leading fields and numbers off a text in place, so that repeated calls walk through it.
 */
#include "search/qztools_unicode.h"

#include <utility>

namespace {

std::u16string_view TrimView(std::u16string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsWhite(text[begin])) ++begin;
  while (end > begin && IsWhite(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

std::u16string TakeField(std::u16string& text) {
  const size_t tab = text.find(u'\t');
  if (tab == std::u16string::npos) return std::exchange(text, std::u16string());
  std::u16string field = text.substr(0, tab);
  text.erase(0, tab + 1);
  return field;
}

std::u16string TakeNumber(std::u16string& text) {
  const std::u16string_view field = TrimView(std::u16string_view(text).substr(0, text.find(u'\t')));
  const size_t length = field.size() >= 5 && (field[4] == u'a' || field[4] == u'b') ? 5 : 4;
  // The substring clamps when fewer than four units remain, so the next line skips number.size(),
  // not length: "0123a0456" yields "0123a" and leaves "0456".
  std::u16string number(field.substr(0, length));
  text = std::u16string(field.substr(number.size()));
  return number;
}
