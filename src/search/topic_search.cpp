/*
 * Finds topics whose titles contain every query term and turns a topic's number list into display
 * lines. SearchTopicTable scans the whole table once per term and intersects the key lists;
 * TopicsOfKeys looks the surviving keys up again in the same table. TopicProclamationLines then
 * works on one of those records.
 */
#include "search/topic_search.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "base/codepage.h"
#include "diag/DebugLog.h"
#include "objstream/containers.h"
#include "search/autorun_data.h"
#include "search/qztools_unicode.h"
#include "search/wide_string_map.h"

TopicSearchResult SearchTopicTable(std::u16string_view field_text) {
  // The count is taken before SplitQuery so that a read failure during the split shows as a
  // difference afterwards.
  const std::uint64_t failures = SearchDataReadFailures();
  const std::unique_ptr<DArray> terms = SplitQuery(TrimWide(field_text));
  // A stop-word set that failed while it was read stays loaded, but the program is ending.
  if (!terms || SearchDataReadFailures() != failures) return {};
  if (terms->Count() == 0) return {SearchOutcome::NoTerms, {}};
  const DMap* table = GetTopicTable();

  // No value means that no term has been processed yet; an empty vector means that the terms so
  // far share no topic.
  std::optional<std::vector<std::string>> result;
  for (DIterator t = terms->First(); !t.IsEnd(); t.Next()) {
    const std::u16string_view term = t.CurrentRef().WideStringView();
    DefaultDebugger->EnterMethod("Processing Search Word " + LogText(term) + ".");
    // The table is walked in key order, so the keys come sorted and unique.
    std::vector<std::string> hits;
    for (DIterator it = table->First(); !it.IsEnd(); it.Next()) {
      const auto* topic = ObjectAs<singleThema>(it.CurrentRef().AsObject());
      // Values that are not singleThema records are passed over.
      if (!topic || topic->Title.find(term) == std::u16string::npos) continue;
      DefaultDebugger->LogMessage("Found in " + LogText(topic->Title));
      hits.push_back(topic->Key);
    }
    DefaultDebugger->LeaveMethod("Search Word End.");
    // The first term's hits become the starting set; intersecting them with an empty set would
    // lose them all.
    if (!result) {
      result = std::move(hits);
      continue;
    }
    // Both inputs must be sorted: A, C, D and C, D, E leave C, D. Later terms are still scanned
    // and logged once the set is empty.
    std::vector<std::string> common;
    std::set_intersection(result->begin(), result->end(), hits.begin(), hits.end(),
                          std::back_inserter(common));
    *result = std::move(common);
  }
  if (result->empty()) return {SearchOutcome::NothingFound, {}};
  return {SearchOutcome::Hits, std::move(*result)};
}

std::vector<const singleThema*> TopicsOfKeys(const std::vector<std::string>& keys) {
  const DMap* table = GetTopicTable();
  std::vector<const singleThema*> topics;
  for (const std::string& key : keys) {
    const DIterator found = table->Find(Atom::String(key));
    if (found.IsEnd()) continue;
    if (const auto* topic = ObjectAs<singleThema>(found.CurrentRef().AsObject())) topics.push_back(topic);
  }
  return topics;
}

std::optional<std::vector<std::u16string>> TopicProclamationLines(const singleThema& topic) {
  std::u16string numbers = NarrowToWide(TrimNarrow(topic.Numbers));
  const WideStringMap* titles = GetTitleIndex();
  if (!titles) return std::nullopt;
  std::vector<std::u16string> lines;
  // Each TakeNumber call shortens the text, and a remainder of blanks gives an empty number, which
  // is skipped.
  while (!numbers.empty()) {
    const std::u16string number = TakeNumber(numbers);
    if (!number.empty()) lines.push_back(ProclamationLine(*titles, number));
  }
  return lines;
}
