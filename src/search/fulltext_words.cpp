/*
 * Lays the keys of the index out as one continuous text and finds terms in it. Each key ends with
 * a zero unit; starts_ and lists_ lead from a key's place to its offset and its value.
 * TermSearcher reports the first occurrence at or after a position, eight positions at a time
 * where SSE2 exists.
 */
#include "search/fulltext_words.h"

#include <bit>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define FULLTEXT_WORDS_SSE2 1
#endif

#include "base/errors.h"
#include "objstream/containers.h"

FulltextWords::FulltextWords(const DMap& index) {
  lists_.reserve(index.Count());
  starts_.reserve(index.Count() + 1);
  bool readable = true;
  for (DIterator it = index.First(); !it.IsEnd(); it.Next()) {
    it.UseKey();
    const Atom& key = it.CurrentRef();
    // From the first key that is not a wide string on, only terminators are stored, so places
    // still match lists_. If the third key is the first such one, readable_ is 2.
    if (readable && key.Kind() != AtomKind::WideString) {
      readable = false;
      readable_ = lists_.size();
    }
    // Keys "AB" and "C" give the starts 0 and 3, and the closing entry 5.
    starts_.push_back(static_cast<std::uint32_t>(text_.size()));
    if (readable) text_ += key.WideStringView();
    text_ += u'\0';
    it.UseValue();
    lists_.push_back(&it.CurrentRef());
  }
  starts_.push_back(static_cast<std::uint32_t>(text_.size()));
  if (readable) readable_ = lists_.size();
  if (text_.size() > std::numeric_limits<std::uint32_t>::max()) throw Error("full-text index too large");
}

void FulltextWords::ThrowUnreadableWord() { throw AssertionError(); }

TermSearcher::TermSearcher(std::u16string_view term) : term_(term) {
  const std::size_t m = term.size();
  for (std::size_t& shift : shift_) shift = m;
  // For "ABAC" the shifts are A 1, B 2 and all others 4. Units sharing a low byte share an entry;
  // the later, smaller shift wins, so no match is skipped.
  for (std::size_t i = 0; i + 1 < m; ++i) shift_[term[i] & 0xFF] = m - 1 - i;
}

std::size_t TermSearcher::Find(const char16_t* text, std::size_t pos, std::size_t limit) const {
  const std::size_t m = term_.size();
  if (m == 0) return std::u16string_view::npos;
  const char16_t last = term_[m - 1];
  const std::u16string_view head = term_.substr(0, m - 1);
#ifdef FULLTEXT_WORDS_SSE2
  // Eight positions at a time: candidates are where the first and the last unit of the term
  // both match; only those are compared in full.
  const __m128i first_units = _mm_set1_epi16(static_cast<short>(term_[0]));
  const __m128i last_units = _mm_set1_epi16(static_cast<short>(last));
  const std::u16string_view middle = term_.substr(1, m - 1);
  // The second load reads up to pos + m + 6, which must stay below limit.
  for (; pos + m + 7 <= limit; pos += 8) {
    const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos));
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos + m - 1));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi16(starts, first_units), _mm_cmpeq_epi16(ends, last_units))));
    while (mask != 0) {
      const unsigned bit = static_cast<unsigned>(std::countr_zero(mask));
      // Each unit yields two mask bits, so bit 6 means pos + 3.
      const std::size_t at = pos + bit / 2;
      if (std::u16string_view(text + at + 1, m - 1) == middle) return at;
      mask &= ~(3u << bit);
    }
  }
#endif
  while (pos + m <= limit) {
    const char16_t unit = text[pos + m - 1];
    if (unit == last && std::u16string_view(text + pos, m - 1) == head) return pos;
    pos += shift_[unit & 0xFF];
  }
  return std::u16string_view::npos;
}
