// Small helpers over wide (UTF-16) text shared by the search data and the search windows:
// cutting tab-separated fields and proclamation numbers off a text, the two character classes
// that end a query word, and the per-character upper-case mapping of query words.
//
// A proclamation number is 4 code units, or 5 when the fifth is a lowercase "a" or "b". A number
// list holds numbers one after another, separated by characters up to U+0020 or by nothing, and
// ends at its first tab.
#pragma once

#include <string>
#include <string_view>

// Cuts the first tab-separated field off text: returns what precedes the first tab and leaves
// what follows it (the tab is dropped). Without a tab: returns the whole text and empties it.
std::u16string TakeField(std::u16string& text);

// Cuts the first proclamation number off a number list. Whatever follows the list's first tab is
// dropped; the rest after the number is left untrimmed for the next call. The result is empty for
// a list of blanks; callers loop until text is empty and skip empty results.
std::u16string TakeNumber(std::u16string& text);

// Calls take(number) for every non-empty number that a TakeNumber loop over the list yields, in
// order, with views into the list's storage. Linear in the list's length.
template <typename Take>
void ForEachNumber(std::u16string_view list, Take&& take);

// True for the code units up to U+0020 (control characters and the blank).
constexpr bool IsWhite(char16_t c) { return c <= 0x20; }

// True for U+2028 LINE SEPARATOR.
constexpr bool IsLineSeparator(char16_t c) { return c == 0x2028; }

template <typename Take>
void ForEachNumber(std::u16string_view list, Take&& take) {
  // TakeNumber drops everything after the first tab at once, and never finds a tab again.
  list = list.substr(0, list.find(u'\t'));
  size_t end = list.size();
  while (end > 0 && IsWhite(list[end - 1])) --end;
  size_t pos = 0;
  while (true) {
    while (pos < end && IsWhite(list[pos])) ++pos;
    if (pos == end) return;
    const size_t length = end - pos >= 5 && (list[pos + 4] == u'a' || list[pos + 4] == u'b') ? 5 : 4;
    const size_t taken = length < end - pos ? length : end - pos;
    take(list.substr(pos, taken));
    pos += taken;
  }
}
