// The topic search without its window: the term loop over the topic table, the hit sets and
// their intersection, and the proclamation lines of a selected topic. Shared by the result
// window and `verbaluce-cd search --topics`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/fulltext_search.h"

class singleThema;

struct TopicSearchResult {
  SearchOutcome outcome = SearchOutcome::DataError;
  std::vector<std::string> keys;  // the result set: topic Keys in byte order; empty unless Hits
};

// cmdSearchThemesExecute up to the result window, the one call of the start window's command and
// of `verbaluce-cd search --topics`: trims and splits the field's text and keeps the topics whose
// Title contains every term (logging each term and each title it is found in). DataError when
// the stop words are none or failed to load on the way. Throws the topic table's Error when its
// file cannot be opened or read.
TopicSearchResult SearchTopicTable(std::u16string_view field_text);

// The topics of the result set that the topic table holds, in the set's order (ShowHits). The
// records belong to the topic table.
std::vector<const singleThema*> TopicsOfKeys(const std::vector<std::string>& keys);

// The lines of a topic's proclamations (cmdSyncExecute): for each number of its trimmed Numbers,
// in list order, number, a blank and the title, or sNotYetTranslated. None when there is no title
// index.
std::optional<std::vector<std::u16string>> TopicProclamationLines(const singleThema& topic);
