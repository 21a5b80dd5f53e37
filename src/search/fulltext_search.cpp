/*
 * Runs a full-text query from the typed text to the lines of the hit list. The text is split into
 * terms; for each term the numbers listed under every index word containing it are gathered in a
 * NumberSet, and the sets are intersected, so a hit must match all terms. Data errors are
 * recognised by comparing the read-failure count before and after a load. The title index is
 * loaded only once there are hits, and supplies the text behind each number.
 */
#include "search/fulltext_search.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <memory>
#include <optional>

#include "base/autorun_resource.h"
#include "base/codepage.h"
#include "diag/DebugLog.h"
#include "objstream/containers.h"
#include "search/autorun_data.h"
#include "search/qztools_unicode.h"
#include "search/wide_string_map.h"

namespace {

// Four digits and an optional "a" or "b": index 3 * value + suffix, so that index order is the
// code-unit order of the texts.
constexpr std::size_t kStandardNumbers = 10000 * 3;

// "0182" gives 182 * 3 = 546, "0182a" 547, "0182b" 548 and "0183" 549. Any other form gives -1 and
// is kept as text by the caller. The length test comes first because the loop reads four units
// unchecked.
int StandardIndex(std::u16string_view n) {
  if (n.size() < 4 || n.size() > 5) return -1;
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    if (n[i] < u'0' || n[i] > u'9') return -1;
    value = value * 10 + (n[i] - u'0');
  }
  int suffix = 0;
  if (n.size() == 5) {
    if (n[4] == u'a') suffix = 1;
    else if (n[4] == u'b') suffix = 2;
    else return -1;
  }
  return value * 3 + suffix;
}

// The inverse of StandardIndex: 547 splits into value 182 and suffix 1. Digits are filled from the
// right, so leading zeros stay and the result is "0182a".
std::u16string StandardText(std::size_t index) {
  const std::size_t value = index / 3, suffix = index % 3;
  std::u16string text(4, u'0');
  for (int i = 3, v = static_cast<int>(value); i >= 0; --i, v /= 10) text[i] = char16_t(u'0' + v % 10);
  if (suffix != 0) text += suffix == 1 ? u'a' : u'b';
  return text;
}

}  // namespace

// Rounds up to whole words: 30000 bits take 469 words of 64.
NumberSet::NumberSet() : bits_((kStandardNumbers + 63) / 64, 0) {}

void NumberSet::Insert(std::u16string_view number) {
  const int index = StandardIndex(number);
  // "0182a" has index 547, which is bit 35 of word 8. Inserting a number twice changes nothing in
  // either store.
  if (index >= 0)
    bits_[static_cast<std::size_t>(index) / 64] |= std::uint64_t{1} << (index % 64);
  else
    others_.emplace(number);
}

void NumberSet::IntersectWith(const NumberSet& other) {
  // A given number goes to the same store in every set, so bits need to meet only bits and texts
  // only texts.
  for (std::size_t i = 0; i < bits_.size(); ++i) bits_[i] &= other.bits_[i];
  std::set<std::u16string> common;
  std::set_intersection(others_.begin(), others_.end(), other.others_.begin(), other.others_.end(),
                        std::inserter(common, common.end()));
  others_ = std::move(common);
}

bool NumberSet::Empty() const {
  return others_.empty() && std::all_of(bits_.begin(), bits_.end(), [](std::uint64_t w) { return w == 0; });
}

std::vector<std::u16string> NumberSet::Numbers() const {
  std::vector<std::u16string> standard;
  for (std::size_t w = 0; w < bits_.size(); ++w) {
    // Takes the lowest set bit and then clears it, so the numbers come out ascending without a
    // sort.
    for (std::uint64_t word = bits_[w]; word != 0; word &= word - 1)
      standard.push_back(StandardText(w * 64 + static_cast<std::size_t>(std::countr_zero(word))));
  }
  if (others_.empty()) return standard;
  std::vector<std::u16string> all;
  all.reserve(standard.size() + others_.size());
  // Other numbers can fall between standard ones, as "0182c" does between "0182b" and "0183", so
  // the two sorted runs are merged rather than appended.
  std::merge(std::make_move_iterator(standard.begin()), std::make_move_iterator(standard.end()),
             others_.begin(), others_.end(), std::back_inserter(all));
  return all;
}

std::string LogText(std::u16string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; }))
    return std::string(text.begin(), text.end());
  return WideToNarrow(text);
}

std::u16string_view SearchOutcomeNotice(SearchOutcome outcome) {
  switch (outcome) {
    case SearchOutcome::NoTerms:
      return sSearchTermsTooCommon;
    case SearchOutcome::NothingFound:
      return sNothingFound;
    case SearchOutcome::Hits:
    case SearchOutcome::DataError:
      break;
  }
  return {};
}

FulltextSearchResult SearchFulltextIndex(std::u16string_view field_text) {
  const std::uint64_t failures = SearchDataReadFailures();
  const std::unique_ptr<DArray> terms = SplitQuery(TrimWide(field_text));
  // A stop-word set that failed while it was read stays loaded, but the program is ending.
  if (!terms || SearchDataReadFailures() != failures) return {};
  if (terms->Count() == 0) return {SearchOutcome::NoTerms, {}};
  const WideStringMap* index = GetFulltextIndex();
  if (!index) return {};

  // Unset until the first term is done, whose hits are taken over whole; starting from an empty
  // set would make every intersection empty. Terms with {0182, 0183} and {0183, 0200} leave
  // {0183}. At least one term exists here, so the result is set after the loop.
  std::optional<NumberSet> result;
  for (DIterator t = terms->First(); !t.IsEnd(); t.Next()) {
    const std::u16string_view term = t.CurrentRef().WideStringView();
    DefaultDebugger->EnterMethod("Processing Search Word " + LogText(term) + ".");
    NumberSet hits;
    std::u16string list;
    // Every word of the index, in key order; only the number lists of the words found are read.
    index->ForEachKeyContaining(term, [&](std::u16string_view word, const WideStringMap::Value& numbers) {
      DefaultDebugger->LogMessage("Found Search Word in Item: " + LogText(word));
      ForEachNumber(numbers.Text(list), [&](std::u16string_view n) { hits.Insert(n); });
    });
    DefaultDebugger->LeaveMethod("Search Word End.");
    if (result)
      result->IntersectWith(hits);
    else
      result = std::move(hits);
  }
  if (result->Empty()) return {SearchOutcome::NothingFound, {}};
  return {SearchOutcome::Hits, result->Numbers()};
}

FulltextSearchResult RunFulltextSearch(std::u16string_view field_text) {
  FulltextSearchResult result = SearchFulltextIndex(field_text);
  if (result.outcome != SearchOutcome::Hits) return result;
  const std::uint64_t failures = SearchDataReadFailures();
  GetTitleIndex();
  // Tests the failure count, not the pointer: an index file holding a null object also gives none,
  // but is no read failure.
  if (SearchDataReadFailures() != failures) return {};
  return result;
}

std::u16string ProclamationLine(const WideStringMap& title_index, std::u16string_view number) {
  std::u16string line(number);
  line += u' ';
  const std::optional<WideStringMap::Value> found = title_index.Find(number);
  if (!found) {
    line += sNotYetTranslated;
  } else {
    std::u16string scratch;
    line += found->Text(scratch);
  }
  return line;
}

std::vector<std::u16string> FulltextHitLines(const std::vector<std::u16string>& hits) {
  const WideStringMap* titles = GetTitleIndex();
  std::vector<std::u16string> lines;
  if (!titles) return lines;
  lines.reserve(hits.size());
  for (const std::u16string& number : hits) lines.push_back(ProclamationLine(*titles, number));
  return lines;
}

std::string HitLineNumber(std::u16string_view line) {
  // Without a blank, find gives npos and the whole line is taken as the number.
  return WideToNarrow(TrimWide(line.substr(0, line.find(u' '))));
}
