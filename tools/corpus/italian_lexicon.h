// Real Italian words and phrases for the demo disc's pages, so that a reader's first searches
// ("amore", "pace", "luce") find something. Ordered from the commonest down: a corpus gives them
// ranks in that order among its generated words.
#pragma once

#include <span>
#include <string_view>

namespace corpus {

// Lower case, but for names ("Dio"), which are always written with a capital; a phrase is words
// separated by single blanks.
std::span<const std::u16string_view> ItalianLexicon();

// True for the entries that are names.
bool IsLexiconName(std::u16string_view entry);

}  // namespace corpus
