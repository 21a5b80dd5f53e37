#include "search/fulltext_search.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/codepage.h"
#include "diag/DebugLog.h"
#include "objstream/containers.h"
#include "search/autorun_data.h"
#include "search/side_index.h"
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

namespace {

// The term loop over the words that contain each term: for_each_word(t, term, found) calls
// found(word, number list) for every index word that holds the t-th term, in key order.
template <class ForEachWord>
FulltextSearchResult IntersectTermHits(const DArray& terms, ForEachWord&& for_each_word) {
  std::optional<NumberSet> result;
  std::size_t t = 0;
  for (DIterator it = terms.First(); !it.IsEnd(); it.Next(), ++t) {
    const std::u16string_view term = it.CurrentRef().WideStringView();
    DefaultDebugger->EnterMethod("Processing Search Word " + LogText(term) + ".");
    NumberSet hits;
    for_each_word(t, term, [&](std::u16string_view word, std::u16string_view numbers) {
      DefaultDebugger->LogMessage("Found Search Word in Item: " + LogText(word));
      ForEachNumber(numbers, [&](std::u16string_view n) { hits.Insert(n); });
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

// The search through the side index: the words of every term found in its keys, then their
// number lists read from qz.od in one pass. None when a list read does not match the side index,
// which is then given up.
std::optional<FulltextSearchResult> SearchWithSideIndex(const SideIndex& side, const DArray& terms) {
  std::vector<std::vector<std::uint32_t>> words_of_term;
  std::vector<std::uint32_t> words;
  std::string problem;
  for (DIterator it = terms.First(); !it.IsEnd(); it.Next()) {
    std::optional<std::vector<std::uint32_t>> found = side.KeysContaining(it.CurrentRef().WideStringView(), problem);
    if (!found) {
      DropFulltextSideIndex(std::move(problem));
      return std::nullopt;
    }
    words_of_term.push_back(*std::move(found));
    words.insert(words.end(), words_of_term.back().begin(), words_of_term.back().end());
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  const std::optional<std::filesystem::path> qz_od = DiscPath(kFulltextIndexFile);
  problem = "qz.od is missing";
  std::optional<SideIndex::Lists> lists;
  if (qz_od) lists = side.ReadLists(*qz_od, words, problem);
  if (!lists) {
    DropFulltextSideIndex(std::move(problem));
    return std::nullopt;
  }
  return IntersectTermHits(terms, [&](std::size_t t, std::u16string_view, auto&& found) {
    for (const std::uint32_t word : words_of_term[t]) {
      const auto k = static_cast<std::size_t>(std::lower_bound(words.begin(), words.end(), word) - words.begin());
      found(side.Key(word), lists->List(k));
    }
  });
}

}  // namespace

FulltextSearchResult SearchFulltextIndex(std::u16string_view field_text) {
  const std::uint64_t failures = SearchDataReadFailures();
  const std::unique_ptr<DArray> terms = SplitQuery(TrimWide(field_text));
  // A stop-word set that failed while it was read stays loaded, but the program is ending.
  if (!terms || SearchDataReadFailures() != failures) return {};
  if (terms->Count() == 0) return {SearchOutcome::NoTerms, {}};
  if (const SideIndex* side = GetFulltextSideIndex())
    if (std::optional<FulltextSearchResult> result = SearchWithSideIndex(*side, *terms)) return *std::move(result);
  const WideStringMap* index = GetFulltextIndex();
  if (!index) return {};

  std::u16string list;
  // Every word of the index, in key order; only the number lists of the words found are read.
  return IntersectTermHits(*terms, [&](std::size_t, std::u16string_view term, auto&& found) {
    index->ForEachKeyContaining(term, [&](std::u16string_view word, const WideStringMap::Value& numbers) {
      found(word, numbers.Text(list));
    });
  });
}

FulltextSearchResult RunFulltextSearch(std::u16string_view field_text) {
  FulltextSearchResult result = SearchFulltextIndex(field_text);
  if (result.outcome != SearchOutcome::Hits) return result;
  // With a side index of the titles, the hit list reads only the titles it shows.
  if (GetTitleSideIndex()) return result;
  const std::uint64_t failures = SearchDataReadFailures();
  GetTitleIndex();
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

namespace {

// The hit lines through the side index of the titles: the titles of the hits read from their
// blocks of qzt.od. None, and the side index given up, when a block read does not match it.
std::optional<std::vector<std::u16string>> HitLinesThroughSideIndex(const SideIndex& side,
                                                                    const std::vector<std::u16string>& hits) {
  std::vector<std::uint32_t> keys;
  std::vector<bool> titled(hits.size());
  keys.reserve(hits.size());
  for (std::size_t h = 0; h < hits.size(); ++h) {
    if (const std::optional<std::uint32_t> key = side.Find(hits[h])) {
      keys.push_back(*key);
      titled[h] = true;
    }
  }
  // Hits of a search come in ascending code-unit order, as the keys do, and without repeats;
  // other lists are read through the title index.
  if (std::adjacent_find(keys.begin(), keys.end(), std::greater_equal<>()) != keys.end()) return std::nullopt;
  const std::optional<std::filesystem::path> qzt_od = DiscPath(kTitleIndexFile);
  std::string problem = "qzt.od is missing";
  std::optional<SideIndex::Lists> titles;
  if (qzt_od) titles = side.ReadLists(*qzt_od, keys, problem);
  if (!titles) {
    DropTitleSideIndex(std::move(problem));
    return std::nullopt;
  }
  std::vector<std::u16string> lines;
  lines.reserve(hits.size());
  std::size_t k = 0;
  for (std::size_t h = 0; h < hits.size(); ++h) {
    std::u16string line = hits[h] + u' ';
    line += titled[h] ? titles->List(k++) : sNotYetTranslated;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

std::vector<std::u16string> FulltextHitLines(const std::vector<std::u16string>& hits) {
  if (const SideIndex* side = GetTitleSideIndex())
    if (std::optional<std::vector<std::u16string>> lines = HitLinesThroughSideIndex(*side, hits)) return *std::move(lines);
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
