// The map that holds the full-text and title indexes must answer as the DMap of the file does:
// the keys that contain a term, in key order, each with its value, and look-ups by key; in both
// of its forms, read in place from the bytes that the index tool writes and read through any
// other DMap.
#include "search/wide_string_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "base/errors.h"
#include "objstream/ContainerIO.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"

namespace {

using Words = std::vector<std::u16string>;
using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

std::unique_ptr<DMap> MapOf(const Pairs& pairs) {
  auto map = std::make_unique<DMap>();
  for (const auto& [key, value] : pairs) map->Put(Atom::WideString(key), Atom::WideString(value));
  return map;
}

Pairs PairsOf(const Words& words) {
  Pairs pairs;
  for (const auto& w : words) pairs.emplace_back(w, u"0182 " + w);
  return pairs;
}

std::unique_ptr<std::uint8_t[]> Copy(std::string_view bytes) {
  auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  return copy;
}

// bytes_per_thread: the bytes from which on a record is walked in parts (the smallest so that
// even the tests' records are).
std::unique_ptr<WideStringMap> FromBytes(std::string_view bytes, std::size_t bytes_per_thread = 4 << 20) {
  FileBytes file(Copy(bytes), bytes.size());
  return WideStringMap::FromRecordBytes(file, bytes_per_thread);
}

// The forms of the map of the pairs: read in place in one walk or in parts, or any DMap.
enum class Form { FileBytes, FileBytesInParts, AnyMap };

std::unique_ptr<WideStringMap> Make(const Pairs& pairs, Form form) {
  if (form == Form::AnyMap) return std::make_unique<WideStringMap>(MapOf(pairs));
  auto map = FromBytes(WriteObjectBytes(MapOf(pairs).get()), form == Form::FileBytesInParts ? 1 : 4 << 20);
  EXPECT_TRUE(map) << "the index tool's form is read in place";
  return map;
}

Words Containing(const WideStringMap& map, std::u16string_view term) {
  Words found;
  std::u16string scratch;
  map.ForEachKeyContaining(term, [&](std::u16string_view key, const WideStringMap::Value& value) {
    EXPECT_EQ(value.Text(scratch), u"0182 " + std::u16string(key));
    found.emplace_back(key);
  });
  return found;
}

// What a walk over the map finds.
Words Expected(const DMap& map, std::u16string_view term) {
  Words found;
  DIterator it = map.First();
  for (it.UseKey(); !it.IsEnd(); it.Next())
    if (it.CurrentRef().WideStringView().find(term) != std::u16string_view::npos)
      found.emplace_back(it.CurrentRef().WideStringView());
  return found;
}

class WideStringMapTest : public ::testing::TestWithParam<Form> {
 protected:
  static void SetUpTestSuite() { RegisterContainers(); }
};

TEST_P(WideStringMapTest, ReportsEachKeyThatHoldsTheTermOnceInKeyOrder) {
  // Keys of 8-bit units until L’AMORE (U+2019), which the map's text must take as it is.
  const Pairs pairs = PairsOf({u"AMORE", u"AMOREAMORE", u"MOR", u"MO", u"RE", u"AMORTE", u"ÀMORE",
                               u"XXXXXXXXXXXXXXXXMOR", u"MORXXXXXXXXXXXXXXXXXX", u"ZZZZZZZMOR", u"MORE,", u"",
                               u"L’AMORE", u"ŒMORE"});
  const auto index = MapOf(pairs);
  const auto map = Make(pairs, GetParam());
  ASSERT_TRUE(map);
  EXPECT_EQ(map->Count(), index->Count());
  const struct {
    std::u16string_view term;
    Words found;
  } cases[] = {
      {u"MOR", {u"AMORE", u"AMOREAMORE", u"AMORTE", u"L’AMORE", u"MOR", u"MORE,", u"MORXXXXXXXXXXXXXXXXXX",
                u"XXXXXXXXXXXXXXXXMOR", u"ZZZZZZZMOR", u"ÀMORE", u"ŒMORE"}},
      {u"’AM", {u"L’AMORE"}},
      {u"ŒM", {u"ŒMORE"}},
      {u"AMORE", {u"AMORE", u"AMOREAMORE", u"L’AMORE"}},
      {u"MOREA", {u"AMOREAMORE"}},
      {u"EAM", {u"AMOREAMORE"}},
      {u"REM", {}},  // RE + MO would only meet across two keys
      {u"ORE,", {u"MORE,"}},
      {u"AMOREAMOREX", {}},
      {u"ÀMO", {u"ÀMORE"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Containing(*map, c.term), c.found) << std::string(c.term.begin(), c.term.end());
    EXPECT_EQ(Containing(*map, c.term), Expected(*index, c.term));
  }
}

TEST_P(WideStringMapTest, AgreesWithASubstringTestOnManyKeys) {
  // Letters of 8-bit units only, and with U+2019 among them.
  for (const std::u16string letters : {u"ABCDEÈ", u"ABCDEÈ’"}) {
  std::mt19937 random(7);
  Words list;
  for (int i = 0; i < 3000; ++i) {
    std::u16string w(1 + random() % 12, u'A');
    for (char16_t& c : w) c = letters[random() % letters.size()];
    list.push_back(w);
  }
  const Pairs pairs = PairsOf(list);
  const auto index = MapOf(pairs);
  const auto map = Make(pairs, GetParam());
  for (int i = 0; i < 200; ++i) {
    std::u16string term(3 + random() % 4, u'A');
    for (char16_t& c : term) c = letters[random() % letters.size()];
    ASSERT_EQ(Containing(*map, term), Expected(*index, term)) << i;
  }
  }
}

TEST_P(WideStringMapTest, FindsTheValueOfAKeyExactly) {
  const Pairs pairs = {{u"", u"empty"}, {u"0182", u"L’amore di Dio"}, {u"0182a", u""}, {u"0183", u"La pace"}};
  const auto map = Make(pairs, GetParam());
  std::u16string scratch;
  for (const auto& [key, value] : pairs) {
    const auto found = map->Find(key);
    ASSERT_TRUE(found) << std::string(key.begin(), key.end());
    EXPECT_EQ(found->Text(scratch), value);
  }
  for (std::u16string_view absent : {u"018", u"0182b", u"0184", u"0182A", u"\uFFFF", u"0182\u2019", u"\u0130"})
    EXPECT_FALSE(map->Find(absent)) << std::string(absent.begin(), absent.end());
  EXPECT_EQ(map->Key(1), u"0182");
  EXPECT_EQ(Make({}, GetParam())->Count(), 0u);
  EXPECT_TRUE(Containing(*Make({}, GetParam()), u"MOR").empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, WideStringMapTest,
                         ::testing::Values(Form::FileBytes, Form::FileBytesInParts, Form::AnyMap));

TEST(WideStringMap, AKeyThatIsNoWideStringFailsTheScanAndTheKey) {
  auto index = std::make_unique<DMap>();
  index->Put(Atom::WideString(u"AMORE"), Atom::WideString(u"0182"));
  index->Put(Atom::String("PACE"), Atom::WideString(u"0183"));  // a lower kind: ordered first
  const WideStringMap map(std::move(index));
  Words found;
  EXPECT_THROW(map.ForEachKeyContaining(u"AMO", [&](std::u16string_view w, const WideStringMap::Value&) {
    found.emplace_back(w);
  }), AssertionError);
  EXPECT_TRUE(found.empty());
  EXPECT_THROW(map.Key(0), AssertionError);
}

TEST(WideStringMap, AValueThatIsNoWideStringFailsWhenItIsRead) {
  auto index = std::make_unique<DMap>();
  index->Put(Atom::WideString(u"AMORE"), Atom::Integer(182));
  const WideStringMap map(std::move(index));
  std::u16string scratch;
  int found = 0;
  map.ForEachKeyContaining(u"AMO", [&](std::u16string_view, const WideStringMap::Value& value) {
    ++found;
    EXPECT_THROW(value.Text(scratch), AssertionError);
  });
  EXPECT_EQ(found, 1);
}

// Bytes that are no DMap of wide strings in strictly ascending key order are left to the object
// stream reader (which may make a map of them that orders or replaces pairs, or fail).
TEST(WideStringMap, OtherRecordsAreNotReadInPlace) {
  RegisterContainers();
  const std::string good = WriteObjectBytes(MapOf({{u"AB", u"1"}, {u"CD", u"2"}}).get());
  // The record: 17 bytes of head, then the key atom "AB" (10 bytes), its value "1" (8 bytes),
  // the key "CD" at 35 and its value at 45.
  ASSERT_EQ(good.size(), 53u);
  ASSERT_TRUE(FromBytes(good));
  auto with = [&](std::size_t at, std::string_view bytes) {
    std::string changed = good;
    changed.replace(at, bytes.size(), bytes);
    return changed;
  };
  DSet set;
  set.Insert(Atom::WideString(u"AB"));
  DMultiMap multi;
  multi.Put(Atom::WideString(u"AB"), Atom::WideString(u"1"));
  DMap mixed;
  mixed.Put(Atom::WideString(u"AB"), Atom::String("1"));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"no object", std::string(1, '\0')},
      {"empty", ""},
      {"a set", WriteObjectBytes(&set)},
      {"a multimap", WriteObjectBytes(&multi)},
      {"a value of another kind", WriteObjectBytes(&mixed)},
      {"dmap in lower case", with(1, "dmap")},
      {"map part of version 2", with(9, std::string("\x02", 1))},
      {"keys out of order", with(41, std::string("A\0A\0", 4))},
      {"a repeated key", with(41, std::string("A\0B\0", 4))},
      {"an odd length", with(37, std::string("\x03", 1))},
      {"a negative length", with(37, std::string("\xFF\xFF\xFF\xFF", 4))},
      {"cut in the last value", good.substr(0, good.size() - 1)},
      {"cut before the last pair", good.substr(0, 35)},
      {"a count above the pairs", with(13, std::string("\x03", 1))},
  };
  for (std::size_t bytes_per_thread : {std::size_t{4} << 20, std::size_t{1}}) {
    for (const auto& c : cases) EXPECT_FALSE(FromBytes(c.bytes, bytes_per_thread)) << c.name;
    // A negative count is an empty map, and bytes after the record are not read, even when they
    // look like further pairs.
    EXPECT_EQ(FromBytes(with(13, "\xFF\xFF\xFF\xFF"), bytes_per_thread)->Count(), 0u);
    EXPECT_EQ(FromBytes(good + "trailing", bytes_per_thread)->Count(), 2u);
    EXPECT_EQ(FromBytes(with(13, std::string("\x01", 1)) + good.substr(17), bytes_per_thread)->Count(), 1u);
  }
}

}  // namespace
