// The full-text search without its window: the term loop over the full-text index, the hit sets
// and their intersection, and the lines of the hit list. Shared by the result window and
// `verbaluce-cd search`.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class WideStringMap;

// How a search ends. The search reports it; its callers (the start window's commands and
// `verbaluce-cd search`) act on it and on nothing else.
enum class SearchOutcome {
  Hits,          // show the result window
  NoTerms,       // no usable term: the notice sSearchTermsTooCommon
  NothingFound,  // no hit: the notice sNothingFound
  DataError,     // a data set it needs could not be read (already reported by its message box,
                 // which ends the program) or holds no object: stop without a further message
};

// The notice of an outcome that ends a search without a window: sSearchTermsTooCommon for
// NoTerms, sNothingFound for NothingFound; empty for Hits and DataError.
std::u16string_view SearchOutcomeNotice(SearchOutcome outcome);

// A set of proclamation numbers in ascending code-unit order ("0182" < "0182a" < "0183").
// Numbers of four ASCII digits with an optional "a" or "b" are held as bits of a table
// indexed by their value, which makes inserting and intersecting cheap; any other number is
// held as text.
class NumberSet {
 public:
  NumberSet();

  void Insert(std::u16string_view number);
  // Keeps only the numbers that other holds too.
  void IntersectWith(const NumberSet& other);
  bool Empty() const;
  // The numbers in ascending code-unit order.
  std::vector<std::u16string> Numbers() const;

 private:
  std::vector<std::uint64_t> bits_;
  std::set<std::u16string> others_;
};

struct FulltextSearchResult {
  SearchOutcome outcome = SearchOutcome::DataError;
  std::vector<std::u16string> hits;  // the result set, ascending; empty unless outcome is Hits
};

// The term loop of cmdSearchFulltextExecute: trims and splits the field's text, seeks every term
// as a substring of every index word (logging each term and each word it is found in), and
// intersects the terms' hit sets. DataError when the stop words or the full-text index are none
// or failed to load on the way.
FulltextSearchResult SearchFulltextIndex(std::u16string_view field_text);

// cmdSearchFulltextExecute up to its result window, the one call of the start window's command
// and of `verbaluce-cd search`: SearchFulltextIndex and, for hits, the title index that the hit
// list reads. A title index that cannot be read ends the search with DataError before any
// window is made; one that holds no object leaves the hit list empty (FulltextHitLines).
FulltextSearchResult RunFulltextSearch(std::u16string_view field_text);

// The lines of the full-text hit list (ShowHits): number, a blank and the title, or
// sNotYetTranslated when the title index has no title for the number. Empty when there is no
// title index.
std::vector<std::u16string> FulltextHitLines(const std::vector<std::u16string>& hits);

// The number of a hit line: its text before the first blank, trimmed, in the code page.
std::string HitLineNumber(std::u16string_view line);

// The line of a number: number, a blank and its title from the title index, or
// sNotYetTranslated.
std::u16string ProclamationLine(const WideStringMap& title_index, std::u16string_view number);

// A log text in the code page; ASCII text is taken over without a converter.
std::string LogText(std::u16string_view text);
