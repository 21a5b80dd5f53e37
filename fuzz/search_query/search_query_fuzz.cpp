// The full-text search on an index and a query of arbitrary code units, against a model written
// from the description: the trimmed query is split at blanks, controls and line separators, the
// words upper-cased; words under 3 code units and stop words are dropped; each term's hits are
// the numbers of every index word that holds the term, and the result is what every term hit,
// in ascending code-unit order. Besides no crash, the search must give the model's outcome and
// hits exactly.
//
// Input: a count byte n (up to 31), then n index words, each a length byte and that many UTF-16
// code units (little-endian); the rest is the query as UTF-16 code units. The i-th word's
// number list is made from i.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/autorun_process.h"
#include "base/codepage.h"
#include "fuzz_support.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "objstream/streams.h"
#include "search/autorun_data.h"
#include "search/fulltext_search.h"
#include "search/qztools_unicode.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Require;

const std::vector<std::u16string> kStopWords = {u"CHE", u"DELLA", u"PER", u"\u00c8"};

std::u16string Units(fuzz::Input& in, std::size_t count) {
  std::u16string text;
  for (std::size_t i = 0; i < count && !in.empty(); ++i) text += static_cast<char16_t>(in.Word());
  return text;
}

std::u16string NumberList(std::size_t i) {
  const std::u16string lists[] = {u"0182", u"0182 0183a", u"0183a\t0999", u" 0200  0182b ", u"",
                                  u"0300 0301 0302 0303", u"0182a", u"12345 0001"};
  return lists[i % 8];
}

void WriteObject(const fs::path& file, const TObject& object) {
  TMemoryStream memory;
  {
    TObjStream stream(memory, {});
    stream.WriteObjectRecord(&object);
  }
  fuzz::WriteFile(file, memory.Bytes());
}

struct Model {
  SearchOutcome outcome;
  std::vector<std::u16string> hits;
};

Model Search(const std::vector<std::pair<std::u16string, std::u16string>>& index, std::u16string_view query) {
  const std::set<std::u16string> stop(kStopWords.begin(), kStopWords.end());
  std::vector<std::u16string> terms;
  std::u16string text = TrimWide(query), word;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !IsWhite(text[i]) && !IsLineSeparator(text[i])) {
      word += text[i];
      continue;
    }
    const std::u16string upper = UpperCaseWide(word);
    if (upper.size() >= 3 && !stop.count(upper)) terms.push_back(upper);
    word.clear();
  }
  if (terms.empty()) return {SearchOutcome::NoTerms, {}};
  std::optional<std::set<std::u16string>> result;
  for (const std::u16string& term : terms) {
    std::set<std::u16string> hits;
    for (const auto& [key, numbers] : index)
      if (key.find(term) != std::u16string::npos)
        ForEachNumber(numbers, [&](std::u16string_view n) { hits.emplace(n); });
    if (!result) {
      result = hits;
    } else {
      std::set<std::u16string> both;
      for (const auto& n : *result)
        if (hits.count(n)) both.insert(n);
      result = both;
    }
  }
  if (result->empty()) return {SearchOutcome::NothingFound, {}};
  return {SearchOutcome::Hits, std::vector<std::u16string>(result->begin(), result->end())};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ProcessStart();
  const fs::path disc = fuzz::SandboxRoot() / "disc";
  fs::create_directories(disc / "09_data");
  fs::current_path(disc);
  DSet stop_words;
  for (const auto& word : kStopWords) stop_words.Insert(Atom::WideString(word));
  WriteObject("09_data/qzs.od", stop_words);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  std::vector<std::pair<std::u16string, std::u16string>> index;
  DMap map;
  for (std::size_t i = 0, n = in.Byte() % 32; i < n; ++i) {
    const std::u16string word = Units(in, in.Byte() % 48);
    const std::u16string numbers = NumberList(i);
    const std::size_t before = map.Count();
    map.Put(Atom::WideString(word), Atom::WideString(numbers));
    // The map keeps one pair per word, with the later value.
    if (map.Count() == before) {
      for (auto& entry : index)
        if (entry.first == word) entry.second = numbers;
    } else {
      index.emplace_back(word, numbers);
    }
  }
  const std::u16string query = Units(in, 4096);
  WriteObject("09_data/qz.od", map);

  ClearSearchData();
  const FulltextSearchResult result = SearchFulltextIndex(query);
  const Model expected = Search(index, query);
  Require(result.outcome == expected.outcome, "the search ends with another outcome");
  Require(result.hits == expected.hits, "the search finds other numbers");
  ClearSearchData();
  return 0;
}
