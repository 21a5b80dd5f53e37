/*
 * Both word functions bring the text into NFC, then one walker finds the letter runs, upper-cases
 * them in place and hands each start and length to a callback. IndexWords copies every word out,
 * while DistinctIndexWords keeps views into the caller's string, then sorts them and drops
 * repeats. UpperCase applies the same unit mapping without composing its input. That mapping never
 * changes a length, so positions found before upper-casing still hold after it.
 */
#include "index_words.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <stdexcept>

namespace {

bool IsApostrophe(char16_t c) { return c == u'\'' || c == u'\u2019'; }

// The code point at text[i] and its length in code units.
char32_t CodePointAt(std::u16string_view text, size_t i, size_t& length) {
  // A surrogate without its partner is returned as it stands with length 1, so a caller adding the
  // length always moves forward.
  if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
    length = 2;
    return U16_GET_SUPPLEMENTARY(text[i], text[i + 1]);
  }
  length = 1;
  return text[i];
}

// Letters are what the character database calls alphabetic; ASCII is decided here without it.
bool IsLetter(char32_t c) {
  // Setting bit 0x20 folds A-Z onto a-z; '@' (0x40) becomes 0x60 and stays just below 'a'.
  if (c < 0x80) return (c | 0x20) >= U'a' && (c | 0x20) <= U'z';
  return u_isalpha(static_cast<UChar32>(c));
}

char16_t UpperUnit(char16_t c) {
  if (c < 0x80) return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
  return static_cast<char16_t>(u_toupper(c));
}

bool IsLetterAt(std::u16string_view text, size_t i) {
  size_t length = 0;
  return i < text.size() && IsLetter(CodePointAt(text, i, length));
}

// Upper-cases every index word of the text in place and passes its start and length, in text
// order. Words are looked for ahead of the last word only, so the text before it may change.
template <class Word>
void ForEachIndexWord(std::u16string& text, Word&& word) {
  size_t i = 0;
  while (i < text.size()) {
    if (!IsLetterAt(text, i)) {
      // One unit is enough even after a surrogate pair: the trail half alone is no letter and is
      // skipped next.
      ++i;
      continue;
    }
    const size_t start = i;
    for (;;) {
      size_t length = 0;
      while (i < text.size() && IsLetter(CodePointAt(text, i, length))) i += length;
      // The apostrophe is stepped over only when a letter follows, so "rock'n'roll" is one word
      // while "dogs' " ends at the s.
      if (i + 1 < text.size() && IsApostrophe(text[i]) && IsLetterAt(text, i + 1)) {
        ++i;
        continue;
      }
      break;
    }
    if (i - start < 3) continue;
    for (size_t k = start; k < i; ++k) text[k] = UpperUnit(text[k]);
    word(start, i - start);
  }
}

std::u16string Composed(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation unavailable");
  // This constructor aliases the caller's units without copying (false: no terminating NUL
  // needed), so source must not outlive text.
  const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(text.data()),
                                  static_cast<int32_t>(text.size()));
  if (nfc->isNormalized(source, status) && U_SUCCESS(status)) return std::u16string(text);
  status = U_ZERO_ERROR;
  const icu::UnicodeString composed = nfc->normalize(source, status);
  if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation failed");
  return std::u16string(reinterpret_cast<const char16_t*>(composed.getBuffer()),
                        static_cast<size_t>(composed.length()));
}

}  // namespace

std::u16string UpperCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = UpperUnit(c);
  return out;
}

std::vector<std::u16string> IndexWords(std::u16string_view raw) {
  std::u16string text = Composed(raw);
  std::vector<std::u16string> words;
  ForEachIndexWord(text, [&](size_t start, size_t length) { words.emplace_back(text, start, length); });
  return words;
}

std::vector<std::u16string_view> DistinctIndexWords(std::u16string_view raw, std::u16string& storage) {
  storage = Composed(raw);
  std::vector<std::u16string_view> words;
  // The views point into storage, not into a temporary, and the walk never resizes it; they hold
  // until the caller changes or destroys storage.
  ForEachIndexWord(storage, [&](size_t start, size_t length) { words.push_back(std::u16string_view(storage).substr(start, length)); });
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}
