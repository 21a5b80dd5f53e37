// A deterministic corpus of Italian-like proclamations, for the demo disc and the benchmarks.
//
// The same seed and options always give the same corpus. Words follow a Zipf-like frequency
// over a large vocabulary of Italian-like words (lower case, some capitalised, with the accented
// letters à è é ì ò ù), optionally with real Italian words and phrases among them. The realistic size of 9,000 proclamations yields about 120,000 distinct
// upper-case words whose number lists hold about 3,000,000 numbers in all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class DMap;

namespace corpus {

struct Proclamation {
  std::u16string number;  // "0001" ... "9999", a few with an "a" or "b" after the digits
  std::u16string title;   // empty for the proclamations without a title
  std::u16string body;    // sentences of words with blanks and punctuation
};

struct CorpusOptions {
  std::size_t proclamations = 9000;
  std::uint64_t seed = 1;
  // Words per proclamation body on average (the body lengths vary around it).
  std::size_t wordsPerProclamation = 600;
  // Real Italian words and phrases among the generated ones (italian_lexicon.h), at the ranks of
  // ordinary content words: each is found on some pages, on far from all of them.
  bool realWords = false;
};

// The proclamations in ascending number order ("0182" before "0182a" before "0183"). Throws
// std::invalid_argument when more proclamations are asked for than four-digit numbers allow.
std::vector<Proclamation> GenerateCorpus(const CorpusOptions& options);

// The words of a text, as the full-text index holds them: maximal runs of letters (a-z, A-Z,
// the accented letters and their capitals), upper-cased.
std::vector<std::u16string> IndexWords(std::u16string_view text);

// A full-text index: (upper-case word, number list) in ascending code-unit order of the words.
// A number list is the numbers of the proclamations holding the word, ascending, separated by
// one blank: "0001 0002 0183a".
using FulltextEntries = std::vector<std::pair<std::u16string, std::u16string>>;

// The index of a corpus, from the words of each proclamation's body (and title).
FulltextEntries BuildFulltextIndex(const std::vector<Proclamation>& corpus);

// An index of the given shape made directly, without a corpus: `words` distinct upper-case
// Italian-like words whose number lists hold about `numbers` numbers in all (Zipf-like list
// lengths), drawn from `proclamations` numbers. Much faster than generating a corpus.
FulltextEntries GenerateFulltextIndex(std::size_t words, std::size_t numbers,
                                      std::size_t proclamations, std::uint64_t seed);

// The entries as the DMap of wide strings that the index file holds.
std::unique_ptr<DMap> FulltextIndexMap(const FulltextEntries& entries);

}  // namespace corpus
