#include "corpus/corpus_generator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "corpus/italian_lexicon.h"
#include "objstream/containers.h"

namespace corpus {
namespace {

// xoshiro256** seeded through splitmix64: the same numbers on every platform, unlike the
// distributions of the standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) {
    for (std::uint64_t& s : state_) {
      seed += 0x9E3779B97F4A7C15ull;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      s = z ^ (z >> 31);
    }
  }
  std::uint64_t Next() {
    const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }
  // Uniform in [0, n), n > 0.
  std::uint64_t Below(std::uint64_t n) {
    const std::uint64_t limit = -n % n;  // rejects the biased low values
    for (;;) {
      const std::uint64_t x = Next();
      if (x >= limit) return x % n;
    }
  }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool Chance(double p) { return Unit() < p; }

 private:
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t state_[4];
};

// Picks an index with probability proportional to 1 / (rank + shift)^exponent.
class Zipf {
 public:
  Zipf(std::size_t size, double exponent, double shift) : cumulative_(size) {
    double total = 0;
    for (std::size_t r = 0; r < size; ++r) {
      total += 1.0 / std::pow(static_cast<double>(r + 1) + shift, exponent);
      cumulative_[r] = total;
    }
  }
  std::size_t Pick(Random& random) const {
    const double u = random.Unit() * cumulative_.back();
    const auto at = std::upper_bound(cumulative_.begin(), cumulative_.end(), u);
    return std::min<std::size_t>(static_cast<std::size_t>(at - cumulative_.begin()), cumulative_.size() - 1);
  }

 private:
  std::vector<double> cumulative_;
};

// The commonest words, taken as they are; the rest of the vocabulary is made of syllables.
const char16_t* const kCommonWords[] = {
    u"di",    u"e",     u"il",      u"la",     u"che",    u"a",      u"per",    u"un",     u"in",
    u"non",   u"è",     u"del",     u"si",     u"con",    u"le",     u"da",     u"una",    u"sono",
    u"alla",  u"come",  u"più",     u"ma",     u"io",     u"lo",     u"ha",     u"al",     u"nel",
    u"della", u"i",     u"gli",     u"anche",  u"se",     u"questo", u"tutto",  u"loro",   u"noi",
    u"voi",   u"mio",   u"suo",     u"cosa",   u"così",   u"già",    u"perché", u"ancora", u"sempre",
    u"dove",  u"quando", u"essere", u"fare",   u"ogni",   u"dei",    u"delle",  u"nella",  u"sua",
    u"tu",    u"mi",    u"ti",      u"ci",     u"vi",     u"figli",  u"amore",  u"pace",   u"cuore",
};

// Onsets that a doubled consonant may stand before (the "tt" of "tutto"), and the others.
const char16_t* const kSimpleOnsets[] = {u"b", u"c", u"d", u"f", u"g", u"l", u"m", u"n", u"p", u"r",
                                         u"s", u"t", u"v", u"z", u"l", u"r", u"t", u"n", u"m", u"s"};
const char16_t* const kClusterOnsets[] = {u"ch", u"gh", u"gl", u"gn", u"sc", u"br", u"cr", u"dr", u"fr",
                                          u"gr", u"pr", u"tr", u"st", u"sp", u"qu", u"pi", u"fi", u"bi"};
const char16_t* const kNuclei[] = {u"a", u"e", u"i", u"o", u"u", u"a", u"e", u"i", u"o", u"a", u"e", u"o", u"a", u"e", u"o", u"ia", u"io", u"uo"};
const char16_t* const kCodas[] = {u"n", u"r", u"l", u"s", u"n", u"r"};
const char16_t kFinals[] = {u'a', u'e', u'i', u'o', u'a', u'e', u'i', u'o', u'e'};
const char16_t kAccentedFinals[] = {u'à', u'è', u'é', u'ì', u'ò', u'ù'};

template <class T, std::size_t N>
const T& PickOf(Random& random, const T (&items)[N]) {
  return items[random.Below(N)];
}

// Syllables of an onset and a vowel, sometimes closed by n, r, l, s or followed by a doubled
// consonant, ending in a vowel (now and then an accented one).
std::u16string MakeWord(Random& random, std::size_t syllables) {
  std::u16string word;
  for (std::size_t i = 0; i < syllables; ++i) {
    const bool cluster = random.Chance(0.2);
    std::u16string_view onset = cluster ? PickOf(random, kClusterOnsets) : PickOf(random, kSimpleOnsets);
    if (i == 0 && random.Chance(0.15)) onset = {};  // a word that starts with a vowel
    if (i != 0 && !cluster && random.Chance(0.15)) {
      word += onset.front();  // doubled
    } else if (i != 0 && random.Chance(0.12)) {
      word += PickOf(random, kCodas);
    }
    word += onset;
    std::u16string_view nucleus = PickOf(random, kNuclei);
    if (onset.size() == 2 && onset.back() == u'i' && (nucleus.front() == u'i' || nucleus.size() == 2)) nucleus = u"a";
    if (onset == u"qu" && nucleus.front() == u'u') nucleus = u"e";
    word += nucleus;
  }
  if (random.Chance(0.04)) {
    word.back() = PickOf(random, kAccentedFinals);
  } else if (random.Chance(0.5)) {
    word.back() = PickOf(random, kFinals);
  }
  return word;
}

char16_t UpperCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return static_cast<char16_t>(c - 0x20);
  if (c == 0x00FF) return 0x0178;
  return c;
}

bool IsLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00FF && c != 0x00D7 && c != 0x00F7);
}

std::u16string Capitalised(std::u16string word) {
  if (!word.empty()) word[0] = UpperCase(word[0]);
  return word;
}

struct Vocabulary {
  std::vector<std::u16string> words;  // lower case, by rank
  std::vector<bool> name;             // always written with a capital
  std::size_t common = 0;             // the first ranks: the commonest words, taken as they are
};

// Where the real words go: the first after this many content words, then one every few ranks,
// which gives the first of them to about a quarter of the pages of a corpus and the last to a few.
constexpr std::size_t kLexiconFirstRank = 220;
constexpr std::size_t kLexiconStep = 5;

// `size` distinct lower-case words by rank: short words first, longer ones further down; with
// real_words, the lexicon's entries in its order at their ranks (a common word that is in the
// lexicon takes its rank there).
Vocabulary MakeVocabulary(std::size_t size, Random& random, bool real_words = false) {
  Vocabulary v;
  std::unordered_set<std::u16string> seen;
  std::unordered_set<std::u16string_view> lexicon;
  if (real_words) lexicon.insert(ItalianLexicon().begin(), ItalianLexicon().end());
  for (const char16_t* w : kCommonWords) {
    if (v.words.size() == size) break;
    if (lexicon.contains(w)) continue;
    v.words.emplace_back(w);
    v.name.push_back(false);
    seen.insert(w);
  }
  v.common = v.words.size();
  for (const std::u16string_view entry : lexicon) seen.emplace(entry);
  std::size_t next_real = 0;
  while (v.words.size() < size) {
    const std::size_t rank = v.words.size();
    if (real_words && next_real < ItalianLexicon().size() &&
        rank == v.common + kLexiconFirstRank + next_real * kLexiconStep) {
      const std::u16string_view entry = ItalianLexicon()[next_real++];
      v.words.emplace_back(entry);
      v.name.push_back(IsLexiconName(entry));
      continue;
    }
    const std::size_t syllables = rank < 500 ? 2 + random.Below(2) : rank < 5000 ? 2 + random.Below(3) : 2 + random.Below(4);
    std::u16string word = MakeWord(random, syllables);
    if (word.size() < 3 || !seen.insert(word).second) continue;
    v.words.push_back(std::move(word));
    v.name.push_back(rank > 200 && random.Chance(0.02));
  }
  return v;
}

// Proclamation numbers in ascending order: four digits, a few followed by "a" and then "b".
std::vector<std::u16string> MakeNumbers(std::size_t count, Random& random) {
  std::vector<std::u16string> numbers;
  numbers.reserve(count);
  auto digits = [](std::size_t k) {
    std::u16string text(4, u'0');
    for (int i = 3; i >= 0; --i, k /= 10) text[static_cast<std::size_t>(i)] = static_cast<char16_t>(u'0' + k % 10);
    return text;
  };
  for (std::size_t k = 1; numbers.size() < count; ++k) {
    if (k > 9999) throw std::invalid_argument("more proclamations than four-digit numbers allow");
    numbers.push_back(digits(k));
    if (numbers.size() < count && random.Chance(0.03)) {
      numbers.push_back(digits(k) + u"a");
      if (numbers.size() < count && random.Chance(0.3)) numbers.push_back(digits(k) + u"b");
    }
  }
  return numbers;
}

// The shape of the realistic corpus: 9,000 proclamations give about 120,000 distinct words and
// about 3,000,000 (word, proclamation) pairs.
constexpr double kVocabularyPerProclamation = 14.0;
constexpr double kZipfExponent = 1.07;
constexpr double kZipfShift = 2.7;
constexpr std::size_t kTopicWords = 40;   // words a proclamation keeps coming back to
constexpr double kTopicShare = 0.30;      // share of a body's words taken from them

std::u16string NumberList(const std::vector<std::size_t>& picked, const std::vector<std::u16string>& numbers) {
  std::u16string list;
  list.reserve(picked.size() * 6);
  for (const std::size_t i : picked) {
    if (!list.empty()) list += u' ';
    list += numbers[i];
  }
  return list;
}

}  // namespace

std::vector<Proclamation> GenerateCorpus(const CorpusOptions& options) {
  Random random(options.seed);
  const std::vector<std::u16string> numbers = MakeNumbers(options.proclamations, random);
  const std::size_t vocabularySize =
      std::max<std::size_t>(std::size(kCommonWords) + 100,
                            static_cast<std::size_t>(kVocabularyPerProclamation * static_cast<double>(options.proclamations)));
  const Vocabulary vocabulary = MakeVocabulary(vocabularySize, random, options.realWords);
  const Zipf zipf(vocabulary.words.size(), kZipfExponent, kZipfShift);
  const std::size_t contentStart = vocabulary.common;

  std::vector<Proclamation> corpus;
  corpus.reserve(numbers.size());
  std::vector<std::size_t> topic(kTopicWords);
  for (const std::u16string& number : numbers) {
    Proclamation p;
    p.number = number;
    for (std::size_t& t : topic) {
      do {
        t = zipf.Pick(random);
      } while (t < contentStart);
    }
    auto word = [&](bool capital) {
      const std::size_t rank = random.Chance(kTopicShare) ? topic[random.Below(kTopicWords)] : zipf.Pick(random);
      const std::u16string& w = vocabulary.words[rank];
      return capital || vocabulary.name[rank] ? Capitalised(w) : w;
    };
    if (!random.Chance(0.05)) {
      const std::size_t length = 2 + random.Below(7);
      for (std::size_t i = 0; i < length; ++i) {
        if (i != 0) p.title += u' ';
        p.title += word(i == 0);
      }
    }
    const std::size_t mean = std::max<std::size_t>(options.wordsPerProclamation, 1);
    const std::size_t words = mean / 2 + random.Below(mean + 1);
    std::size_t sentenceLeft = 0;
    for (std::size_t i = 0; i < words; ++i) {
      const bool start = sentenceLeft == 0;
      if (start) sentenceLeft = 6 + random.Below(19);
      p.body += word(start);
      --sentenceLeft;
      if (sentenceLeft == 0 || i + 1 == words) {
        const double end = random.Unit();
        p.body += end < 0.85 ? u'.' : end < 0.93 ? u'!' : u'?';
        sentenceLeft = 0;
        if (i + 1 < words) p.body += random.Chance(0.15) ? u'\n' : u' ';
      } else {
        if (random.Chance(0.08)) p.body += u',';
        p.body += u' ';
      }
    }
    corpus.push_back(std::move(p));
  }
  return corpus;
}

std::vector<std::u16string> IndexWords(std::u16string_view text) {
  std::vector<std::u16string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !IsLetter(text[i])) ++i;
    std::u16string word;
    while (i < text.size() && IsLetter(text[i])) word += UpperCase(text[i++]);
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

FulltextEntries BuildFulltextIndex(const std::vector<Proclamation>& corpus) {
  std::unordered_map<std::u16string, std::size_t> where;
  FulltextEntries entries;
  for (const Proclamation& p : corpus) {
    std::vector<std::u16string> words = IndexWords(p.title);
    std::vector<std::u16string> body = IndexWords(p.body);
    words.insert(words.end(), std::make_move_iterator(body.begin()), std::make_move_iterator(body.end()));
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    for (std::u16string& w : words) {
      const auto [at, added] = where.emplace(w, entries.size());
      if (added) {
        entries.emplace_back(std::move(w), p.number);
      } else {
        std::u16string& list = entries[at->second].second;
        list += u' ';
        list += p.number;
      }
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

FulltextEntries GenerateFulltextIndex(std::size_t words, std::size_t numbers, std::size_t proclamations,
                                      std::uint64_t seed) {
  Random random(seed);
  const std::vector<std::u16string> procNumbers = MakeNumbers(std::max<std::size_t>(proclamations, 1), random);
  const std::size_t p = procNumbers.size();
  Vocabulary vocabulary = MakeVocabulary(words, random);

  // List lengths C / rank^0.9, each between 1 and the number of proclamations, with C chosen so
  // that they add up to the number asked for; the remainder is spread one by one.
  const double exponent = 0.9;
  auto lengthAt = [&](double c, std::size_t r) {
    const double raw = c / std::pow(static_cast<double>(r + 1), exponent);
    return std::clamp<std::size_t>(static_cast<std::size_t>(raw), 1, p);
  };
  auto total = [&](double c) {
    std::size_t sum = 0;
    for (std::size_t r = 0; r < words; ++r) sum += lengthAt(c, r);
    return sum;
  };
  const std::size_t target = std::clamp<std::size_t>(numbers, words, words * p);
  double low = 0;
  double high = static_cast<double>(target) + 1;
  for (int i = 0; i < 100 && total(high) < target; ++i) high *= 2;
  for (int i = 0; i < 60; ++i) {
    const double mid = (low + high) / 2;
    (total(mid) <= target ? low : high) = mid;
  }
  std::vector<std::size_t> lengths(words);
  std::size_t sum = 0;
  for (std::size_t r = 0; r < words; ++r) sum += lengths[r] = lengthAt(low, r);
  for (std::size_t r = words; sum < target;) {
    r = (r == 0 ? words : r) - 1;
    if (lengths[r] < p) {
      ++lengths[r];
      ++sum;
    }
  }

  // The frequent words are not the first in alphabetical order: ranks go to words at random.
  std::vector<std::size_t> order(words);
  for (std::size_t i = 0; i < words; ++i) order[i] = i;
  for (std::size_t i = words; i > 1; --i) std::swap(order[i - 1], order[random.Below(i)]);

  FulltextEntries entries;
  entries.reserve(words);
  std::vector<std::size_t> picked;
  for (std::size_t r = 0; r < words; ++r) {
    const std::size_t want = lengths[r];
    picked.clear();
    if (want * 3 > p) {
      // Selection sampling: every proclamation in turn, each taken with the right chance.
      std::size_t needed = want;
      for (std::size_t i = 0; i < p && needed > 0; ++i) {
        if (random.Below(p - i) < needed) {
          picked.push_back(i);
          --needed;
        }
      }
    } else {
      std::unordered_set<std::size_t> chosen;
      while (chosen.size() < want) chosen.insert(random.Below(p));
      picked.assign(chosen.begin(), chosen.end());
      std::sort(picked.begin(), picked.end());
    }
    std::u16string word = vocabulary.words[order[r]];
    for (char16_t& c : word) c = UpperCase(c);
    entries.emplace_back(std::move(word), NumberList(picked, procNumbers));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::unique_ptr<DMap> FulltextIndexMap(const FulltextEntries& entries) {
  auto map = std::make_unique<DMap>();
  for (const auto& [word, list] : entries) map->Put(Atom::WideString(word), Atom::WideString(list));
  return map;
}

}  // namespace corpus
