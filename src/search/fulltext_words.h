// The words of a loaded full-text index, laid out for scanning. Seeking a term in every word of
// the index walks 120,000 map nodes spread over the memory of the load; here the words are
// copied, in the index's key order, into one contiguous text, so that the scan reads memory in
// sequence. The number lists stay in the map.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Atom;
class DMap;

// Finds a term in a text by Horspool's method, its shift table indexed by the low byte of a code
// unit (units that share a low byte share the smallest shift, which keeps every shift safe).
class TermSearcher {
 public:
  explicit TermSearcher(std::u16string_view term);
  // The position of the first occurrence at or after pos that ends at or before limit, or npos.
  std::size_t Find(const char16_t* text, std::size_t pos, std::size_t limit) const;

 private:
  std::u16string_view term_;
  std::size_t shift_[256];
};

class FulltextWords {
 public:
  // The index must outlive this object and must not change meanwhile.
  explicit FulltextWords(const DMap& index);
  FulltextWords(const FulltextWords&) = delete;
  FulltextWords& operator=(const FulltextWords&) = delete;

  std::size_t Count() const { return lists_.size(); }

  // Calls found(word, number_list) for every word that contains the term (code units compared
  // exactly), in key order; number_list is the word's value atom in the map. The term must hold
  // no code unit up to U+0020, as query terms do not. Throws AssertionError, like a typed read of
  // the index would, on reaching a word that is not a wide string.
  template <class Found>
  void ForEachContaining(std::u16string_view term, Found&& found) const;

 private:
  [[noreturn]] static void ThrowUnreadableWord();

  std::u16string text_;                // every word followed by U+0000, which no term holds
  std::vector<std::uint32_t> starts_;  // where each word starts in text_, and the end
  std::vector<const Atom*> lists_;     // the value atom of each word
  std::size_t readable_ = 0;           // words before the first key that is not a wide string
};

template <class Found>
void FulltextWords::ForEachContaining(std::u16string_view term, Found&& found) const {
  const std::size_t limit = starts_[readable_];
  const TermSearcher searcher(term);
  std::size_t word = 0;
  for (std::size_t pos = 0; (pos = searcher.Find(text_.data(), pos, limit)) != std::u16string_view::npos;) {
    word = static_cast<std::size_t>(std::upper_bound(starts_.begin() + word + 1, starts_.end(), pos) -
                                    starts_.begin()) - 1;
    const std::size_t begin = starts_[word], end = starts_[word + 1] - 1;
    found(std::u16string_view(text_).substr(begin, end - begin), *lists_[word]);
    pos = starts_[word + 1];
  }
  if (readable_ < Count()) ThrowUnreadableWord();
}
