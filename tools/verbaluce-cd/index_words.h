// The words of the full-text index and the upper-case mapping that the search applies to its
// terms, so that a term typed by the user compares equal to the index word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Upper case code unit by code unit with the simple per-character mapping (the search's).
std::u16string UpperCase(std::u16string_view text);

// The index words of a text, in text order and with repeats: maximal runs of letters, where an
// apostrophe (' or U+2019) between two letters belongs to the word; upper-cased; words shorter
// than 3 code units are dropped. The text is brought into composed form first, so that a letter
// written with a combining accent stays one letter.
std::vector<std::u16string> IndexWords(std::u16string_view text);

// The same words, each once, in ascending code-unit order, as views into `storage`, which the
// call fills with the text in composed form (its words upper-cased).
std::vector<std::u16string_view> DistinctIndexWords(std::u16string_view text, std::u16string& storage);
