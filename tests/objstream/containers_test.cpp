// Atoms and containers: order, uniqueness, iteration, lookups, typed reads and their errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "base/byte_order.h"
#include "objstream_test_util.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// An 80-bit extended real from its parts.
Atom Ext(bool negative, std::uint16_t exponent, std::uint64_t mantissa) {
  // The mantissa fills bytes 0 to 7, and the word of sign and exponent fills bytes 8 and 9. The
  // sign is bit 15 of that word, so a negative value with exponent 0x3FFF stores 0xBFFF.
  ExtendedBytes b{};
  byte_order::PutU64(b.data(), mantissa);
  byte_order::PutU16(b.data() + 8, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | exponent));
  return Atom::Extended(b);
}
// The format keeps the integer bit of the mantissa explicitly, as bit 63. With exponent 0x3FFF
// this mantissa is 1.0 and with 0x4000 it is 2.0; kOne >> 1 with 0x4000 is 1.0 again, as an
// unnormal.
const std::uint64_t kOne = 0x8000000000000000ull;  // mantissa of 1.0, 2.0, 4.0 ...

// Reduces a comparison result to -1, 0 or 1, since CompareAtoms may return a difference such as
// 100.
int Sign(int v) { return (v > 0) - (v < 0); }

// Equal kind and value; variants, which cannot be compared, by their bytes.
bool SameValue(const Atom& a, const Atom& b) {
  // CompareAtoms throws when either side is a variant, so this branch must come first. The kinds
  // are compared before the bytes: if only one side is a variant, the && stops before AsVariant
  // reads an atom of another kind.
  if (a.Kind() == AtomKind::Variant || b.Kind() == AtomKind::Variant) {
    return a.Kind() == b.Kind() && a.AsVariant() == b.AsVariant();
  }
  return a.Kind() == b.Kind() && CompareAtoms(a, b) == 0;
}

// The keys (or elements) of an ordered container in iteration order, as wide strings.
std::vector<std::u16string> WideKeys(const DInternalMap& map) {
  std::vector<std::u16string> keys;
  for (DIterator it = map.First(); !it.IsEnd(); it.Next()) {
    // A map's iterator reads the value unless it is switched to the key; a set's iterator reads
    // its element either way.
    it.UseKey();
    keys.push_back(it.Current().AsWideString());
  }
  return keys;
}

// Counts its destructions, to see which objects a container frees.
class Counted : public TObject {
 public:
  // The counter is borrowed and is written in the destructor, so it must outlive the object.
  explicit Counted(int* destroyed) : destroyed_(destroyed) {}
  ~Counted() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

// Two atoms and the sign their comparison must have: -1 when the left one comes first, 0 when they
// are equal, 1 when the right one comes first.
struct CompareCase {
  const char* name;
  Atom left;
  Atom right;
  int sign;
};

TEST(CompareAtoms, OrdersEachKindByItsValue) {
  const int x = 0;
  const int y = 0;
  // Which of the two variables has the lower address is not fixed, so they are sorted here; the
  // pointer case below can then expect -1.
  const void* lower = &x < &y ? &x : &y;
  const void* upper = &x < &y ? &y : &x;
  const CompareCase cases[] = {
      {"wide: upper case before lower case", W(u"B"), W(u"a"), -1},
      {"wide: by code unit, not by number", W(u"10"), W(u"9"), -1},
      {"wide: a prefix first", W(u"abc"), W(u"abcd"), -1},
      {"wide: the empty string first", W(u""), W(u"a"), -1},
      {"wide: equal", W(u"amore"), W(u"amore"), 0},
      {"wide: code units unsigned", W(u"\uFFFF"), W(u"a"), 1},
      {"wide: case differs", W(u"Amore"), W(u"amore"), -1},
      {"string: byte order", S("B"), S("a"), -1},
      {"string: a prefix first", S("abc"), S("abcd"), -1},
      {"string: the empty string first", S(""), S("\x01"), -1},
      {"string: a byte above 127 after every byte below", S("a\xE8"), S("az"), 1},
      {"string: a byte above 127 at the start", S("\x80"), S("zzz"), 1},
      {"shortstring: as strings", Atom::ShortString("ab"), Atom::ShortString("b"), -1},
      {"integer: small values", Atom::Integer(1), Atom::Integer(2), -1},
      {"integer: no wrap-around at the extremes", Atom::Integer(INT_MIN), Atom::Integer(INT_MAX), -1},
      {"integer: negative first", Atom::Integer(-1500000000), Atom::Integer(1500000000), -1},
      {"char: unsigned bytes", Atom::Char(200), Atom::Char(100), 1},
      {"boolean: false first", Atom::Boolean(false), Atom::Boolean(true), -1},
      {"widechar: unsigned code units", Atom::WideChar(0xFFFF), Atom::WideChar(u'a'), 1},
      {"currency: signed", Atom::Currency(-1), Atom::Currency(1), -1},
      {"currency: 64 bits", Atom::Currency(INT64_MAX), Atom::Currency(INT64_MIN), 1},
      {"extended: 1 before 2", Ext(false, 0x3FFF, kOne), Ext(false, 0x4000, kOne), -1},
      {"extended: -2 before -1", Ext(true, 0x4000, kOne), Ext(true, 0x3FFF, kOne), -1},
      {"extended: -1 before 1", Ext(true, 0x3FFF, kOne), Ext(false, 0x3FFF, kOne), -1},
      {"extended: -0 equals +0", Ext(true, 0, 0), Ext(false, 0, 0), 0},
      {"extended: mantissa decides", Ext(false, 0x3FFF, kOne | 1), Ext(false, 0x3FFF, kOne), 1},
      {"extended: NaN after +infinity", Ext(false, 0x7FFF, kOne | 1), Ext(false, 0x7FFF, kOne), 1},
      {"extended: a negative NaN after every number", Ext(true, 0x7FFF, kOne | 1), Ext(false, 0x3FFF, kOne), 1},
      {"extended: NaNs are equal", Ext(true, 0x7FFF, kOne | 1), Ext(false, 0x7FFF, 0xC000000000000000ull), 0},
      {"extended: -infinity first", Ext(true, 0x7FFF, kOne), Ext(true, 0x7FFE, ~0ull), -1},
      {"extended: a denormal after zero", Ext(false, 0, 1), Ext(true, 0, 0), 1},
      {"extended: a pseudo-denormal equals its normal twin", Ext(false, 0, kOne), Ext(false, 1, kOne), 0},
      {"extended: an unnormal by its value", Ext(false, 0x4000, kOne >> 1), Ext(false, 0x3FFF, kOne), 0},
      {"pointer: by address", Atom::Pointer(const_cast<void*>(lower)), Atom::Pointer(const_cast<void*>(upper)), -1},
      {"kinds differ: by kind number", Atom::Integer(99), W(u""), -1},
      {"kinds differ: the empty atom before a string", Atom(), S("a"), -1},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Sign(CompareAtoms(c.left, c.right)), c.sign);
    // Swapping the sides must turn the sign round. A case that expects 0 must give 0 both ways.
    EXPECT_EQ(Sign(CompareAtoms(c.right, c.left)), -c.sign);
  }
}

// Ordered containers need a total order: for values listed in ascending order (equal values
// sharing a rank), every pair compares as its ranks do.
TEST(CompareAtoms, ExtendedRealsAreTotallyOrdered) {
  // The number is the rank of the value. Encodings that share a rank must compare as equal, such
  // as 1 as a normal and as an unnormal real, both of rank 8.
  const std::pair<int, Atom> ranked[] = {
      {0, Ext(true, 0x7FFF, kOne)},                    // -infinity
      {1, Ext(true, 0x4000, kOne)},                    // -2
      {2, Ext(true, 0x3FFF, kOne)},                    // -1
      {3, Ext(true, 0, 1)},                            // the negative denormal nearest to zero
      {4, Ext(true, 0, 0)},                            // -0
      {4, Ext(false, 0, 0)},                           // +0
      {4, Ext(false, 0x1234, 0)},                      // an unnormal zero
      {5, Ext(false, 0, 1)},                           // the smallest denormal
      {6, Ext(false, 0, kOne)},                        // pseudo-denormal
      {6, Ext(false, 1, kOne)},                        // the smallest normal
      {7, Ext(false, 0x3FFE, kOne)},                   // 0.5
      {8, Ext(false, 0x3FFF, kOne)},                   // 1
      {8, Ext(false, 0x4000, kOne >> 1)},              // 1 as an unnormal
      {9, Ext(false, 0x4000, kOne)},                   // 2
      {10, Ext(false, 0x7FFF, kOne)},                  // +infinity
      {10, Ext(false, 0x7FFF, 0)},                     // pseudo-infinity
      {11, Ext(false, 0x7FFF, 0xC000000000000000ull)}, // quiet NaN
      {11, Ext(true, 0x7FFF, kOne | 1)},               // negative signalling NaN
      {11, Ext(false, 0x7FFF, 1)},                     // pseudo-NaN
  };
  // Runs over all 19 by 19 pairs, so each value also meets itself and each pair is compared in
  // both directions. Ranks 6 and 8, for example, must give -1 one way and 1 the other.
  for (const auto& [left_rank, left] : ranked) {
    for (const auto& [right_rank, right] : ranked) {
      SCOPED_TRACE(std::to_string(left_rank) + " against " + std::to_string(right_rank));
      EXPECT_EQ(Sign(CompareAtoms(left, right)), Sign(left_rank - right_rank));
    }
  }
}

TEST(CompareAtoms, ByteAndCodeUnitKindsGiveTheDifference) {
  // Single bytes and code units return the plain difference: 200 - 100 is 100, and 97 - 65 is 32.
  EXPECT_EQ(CompareAtoms(Atom::Char(200), Atom::Char(100)), 100);
  EXPECT_EQ(CompareAtoms(Atom::WideChar(u'a'), Atom::WideChar(u'A')), 32);
  // Wide strings do not return a difference: the first letters are 25 apart, and the result is
  // still -1.
  EXPECT_EQ(CompareAtoms(W(u"a"), W(u"zzzz")), -1);
}

TEST(CompareAtoms, AZeroTerminatedStringIsAReferenceToItsText) {
  const Atom text = Atom::PChar("ab");
  const Atom copy = text;
  const Atom other = Atom::PChar("ab");
  // A copy refers to the same text and compares equal. The atom made separately from the same
  // letters does not, because the content is not what is compared.
  EXPECT_EQ(CompareAtoms(text, copy), 0);
  EXPECT_NE(CompareAtoms(text, other), 0);
  // Which of the two comes first is left open; the order only has to be the same from both sides.
  EXPECT_EQ(Sign(CompareAtoms(text, other)), -Sign(CompareAtoms(other, text)));
  DMap map;
  map.Put(text, Atom::Integer(1));
  map.Put(copy, Atom::Integer(2));
  map.Put(other, Atom::Integer(3));
  // The copy finds the key stored for the first atom and replaces its value 1 with 2. The third
  // atom is a key of its own, so the map holds two entries.
  EXPECT_EQ(map.Count(), 2u);
  EXPECT_EQ(map.Find(copy).Current().AsInteger(), 2);
  // The map's key shares the text with `text` and `copy`; the text stays while one of them lives.
  map.Clear();
  EXPECT_EQ(copy.AsPChar(), "ab");
}

TEST(CompareAtoms, VariantsCannotBeCompared) {
  // The second pair has a variant on the left only: one variant is enough for the comparison to
  // throw, even though the kinds differ.
  for (const auto& [left, right] : {std::pair{Atom::Variant("x"), Atom::Variant("x")},
                                    std::pair{Atom::Variant("x"), Atom()}}) {
    // Plain references for the lambda to capture; the language allows the capture of structured
    // bindings only since C++20.
    const Atom& l = left;
    const Atom& r = right;
    EXPECT_THAT([&] { CompareAtoms(l, r); },
                ThrowsMessage<DException>(StrEq("variant type comparisons not implemented yet")));
  }
}

TEST(AtomTest, CopiesOwnTheirStorageAndClearingEmpties) {
  int destroyed = 0;
  Counted object(&destroyed);
  const Atom originals[] = {W(u"parola"), S("percorso"), Atom::ShortString("breve"), Atom::PChar("testo"),
                            Ext(false, 0x3FFF, kOne), Atom::Variant("v"), Atom::Object(&object),
                            Atom::Currency(12345)};
  for (const Atom& original : originals) {
    SCOPED_TRACE(static_cast<int>(original.Kind()));
    // Works on a copy, so that the original stays untouched as the value to compare with.
    Atom source = original;
    Atom copy = source;
    Atom assigned;
    assigned = source;
    // Clearing the source must not reach the copy or the assigned atom, which are compared with
    // the original afterwards.
    source.Clear();
    EXPECT_TRUE(source.IsEmpty());
    // The empty atom has the integer kind, so its kind alone does not tell it from an integer;
    // IsEmpty does.
    EXPECT_EQ(source.Kind(), AtomKind::Integer);
    EXPECT_TRUE(SameValue(copy, original));
    EXPECT_TRUE(SameValue(assigned, original));
    Atom moved = std::move(copy);
    // A move leaves its source empty. The standard promises no such state for a class in general,
    // so the check fixes it as a rule of Atom.
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_TRUE(SameValue(moved, original));
  }
  EXPECT_EQ(destroyed, 0);  // an atom never frees the object it refers to
}

TEST(AtomTest, PCharEndsAtItsFirstZeroAndShortStringsHoldAtMost255) {
  // The explicit length of 5 carries the zero and the letters behind it into the call; a view made
  // from the bare literal would already end at the zero.
  EXPECT_EQ(Atom::PChar(std::string_view("ab\0cd", 5)).AsPChar(), "ab");
  EXPECT_EQ(Atom::ShortString(std::string(255, 'x')).AsShortString().size(), 255u);
  // 256 characters are refused with an exception, not cut down to 255.
  EXPECT_THROW(Atom::ShortString(std::string(256, 'x')), DException);
}

TEST(AtomTest, TypedReadsRequireTheirKind) {
  int destroyed = 0;
  Counted object(&destroyed);
  EXPECT_EQ(W(u"abc").AsWideString(), u"abc");
  EXPECT_EQ(S("abc").AsString(), "abc");
  EXPECT_EQ(Atom::Object(&object).AsObject(), &object);
  EXPECT_EQ(Atom::Object(nullptr).AsObject(), nullptr);
  // Any atom whose value is zero reads as no object.
  for (const Atom& zero : {Atom(), W(u""), S(""), Atom::Boolean(false), Atom::Pointer(nullptr)}) {
    EXPECT_EQ(zero.AsObject(), nullptr);
  }
  // Each read is wrapped in a function so that reads of different kinds can run through one loop.
  // An empty short string is refused by AsObject, although the empty string and the empty wide
  // string above read as no object.
  const std::pair<const char*, std::function<void()>> wrong[] = {
      {"AsWideString of a string", [] { S("abc").AsWideString(); }},
      {"AsWideString of the empty atom", [] { Atom().AsWideString(); }},
      {"AsString of a wide string", [] { W(u"abc").AsString(); }},
      {"AsString of an empty wide string", [] { W(u"").StringView(); }},
      {"AsObject of a string", [] { S("abc").AsObject(); }},
      {"AsObject of an integer", [] { Atom::Integer(5).AsObject(); }},
      {"AsObject of a short string", [] { Atom::ShortString("").AsObject(); }},
      {"AsInteger of a wide char", [] { Atom::WideChar(u'a').AsInteger(); }},
  };
  for (const auto& [name, read] : wrong) {
    SCOPED_TRACE(name);
    // A read of the wrong kind fails as an assertion, with an AssertionError, while a comparison
    // of variants throws a DException.
    EXPECT_THAT(read, ThrowsMessage<AssertionError>(StrEq("Assertion failure")));
  }
}

TEST(OrderedContainers, IterateInAscendingOrderWhateverThePutOrder) {
  DMap map;
  for (const char16_t* key : {u"abcd", u"a", u"9", u"B", u"", u"10", u"abc", u"\u00C8"}) map.Put(W(key), W(u"v"));
  // Keys are ordered by code unit: "10" comes before "9" because the first characters decide,
  // capitals come before small letters, and U+00C8 comes after all of ASCII.
  EXPECT_THAT(WideKeys(map), ElementsAre(u"", u"10", u"9", u"B", u"a", u"abc", u"abcd", u"\u00C8"));

  DSet set;
  for (const char* key : {"z\xE8", "\xE0", "za", "Z", ""}) set.Insert(S(key));
  std::vector<std::string> elements;
  // No UseKey is needed here, because the iterator of a set starts out reading the element.
  for (DIterator it = set.First(); !it.IsEnd(); it.Next()) elements.push_back(it.Current().AsString());
  // Bytes count as unsigned: 0xE8 is 232 and so follows the "a" (97) of "za". As signed bytes,
  // both accented strings would move to the front.
  EXPECT_THAT(elements, ElementsAre("", "Z", "za", "z\xE8", "\xE0"));
}

TEST(OrderedContainers, PutOfAnExistingKeyReplacesTheValueOnlyInAUniqueMap) {
  DMap map;
  map.Put(W(u"a"), W(u"first"));
  map.Put(W(u"a"), W(u"second"));
  EXPECT_EQ(map.Count(), 1u);
  EXPECT_EQ(map.Find(W(u"a")).Current().AsWideString(), u"second");

  DMap zeros;
  zeros.Put(Ext(false, 0, 0), W(u"+0"));
  zeros.Put(Ext(true, 0, 0), W(u"-0"));  // compares equal: the stored key stays +0
  DIterator it = zeros.First();
  EXPECT_EQ(it.Current().AsWideString(), u"-0");
  it.UseKey();
  // Byte 9 holds the sign bit. It would be 0x80 if the second Put had replaced the stored key
  // along with the value.
  EXPECT_EQ(it.Current().AsExtended()[9], 0x00);
  EXPECT_EQ(zeros.Count(), 1u);
}

TEST(OrderedContainers, AMultiMapOfExtendedKeysWithANaNIsOrderedAndFound) {
  const Atom one = Ext(false, 0x3FFF, kOne), two = Ext(false, 0x4000, kOne);
  const Atom nan = Ext(false, 0x7FFF, 0xC000000000000000ull), half = Ext(false, 0x3FFE, kOne);
  DMultiMap put;
  int value = 0;
  // The values number the keys in the order of the calls: 1.0 gets 1, 2.0 gets 2, the NaN gets 3
  // and 0.5 gets 4. In key order they must therefore read 4, 1, 2, 3.
  for (const Atom& key : {one, two, nan, half}) put.Put(key, Atom::Integer(++value));
  // Read back from its record, as a file holding these keys is read.
  const std::unique_ptr<TObject> read = ReadObjectBytes(WriteObjectBytes(&put));
  for (const DMultiMap* map : {&put, ObjectAs<DMultiMap>(read.get())}) {
    // Stops the test here if the object read back is not a DMultiMap, before the pointer is used.
    ASSERT_NE(map, nullptr);
    std::vector<int> values;
    for (DIterator it = map->First(); !it.IsEnd(); it.Next()) values.push_back(it.Current().AsInteger());
    EXPECT_THAT(values, ElementsAre(4, 1, 2, 3));
    EXPECT_EQ(map->Find(half).Current().AsInteger(), 4);
    EXPECT_EQ(map->Find(two).Current().AsInteger(), 2);
    // Looks for a NaN with another sign and mantissa than the stored one. It is found because all
    // NaNs compare equal; if they were unordered, the search could not reach the key.
    EXPECT_EQ(map->Find(Ext(true, 0x7FFF, 1)).Current().AsInteger(), 3);
  }
}

TEST(OrderedContainers, AMultiMapKeepsEqualKeysInInsertionOrder) {
  DMultiMap map;
  map.Put(W(u"k"), Atom::Integer(1));
  map.Put(W(u"z"), Atom::Integer(9));
  map.Put(W(u"k"), Atom::Integer(2));
  map.Put(W(u"a"), Atom::Integer(0));
  map.Put(W(u"k"), Atom::Integer(3));
  std::vector<int> values;
  for (DIterator it = map.First(); !it.IsEnd(); it.Next()) values.push_back(it.Current().AsInteger());
  // The value 0 belongs to "a" and 9 to "z". Between them stand the three values of "k" in the
  // order they were put, though other keys were put in between.
  EXPECT_THAT(values, ElementsAre(0, 1, 2, 3, 9));
  DIterator found = map.Find(W(u"k"));
  // Find stops at the first of the equal keys, so Next walks through the rest of them.
  EXPECT_EQ(found.Current().AsInteger(), 1);
  found.Next();
  EXPECT_EQ(found.Current().AsInteger(), 2);
  EXPECT_EQ(map.Count(), 5u);
}

TEST(OrderedContainers, SetsKeepOneOfEqualElementsMultiSetsAll) {
  DSet set;
  DMultiSet multi;
  // Both go through the same DSet pointer type, so the class of the object decides whether the
  // second "pace" is kept. The cast gives the list a single element type.
  for (DSet* s : {&set, static_cast<DSet*>(&multi)}) {
    s->Insert(W(u"pace"));
    s->Insert(W(u"amore"));
    s->Insert(W(u"pace"));
  }
  EXPECT_EQ(set.Count(), 2u);
  EXPECT_EQ(multi.Count(), 3u);
  EXPECT_THAT(WideKeys(multi), ElementsAre(u"amore", u"pace", u"pace"));
  EXPECT_TRUE(set.Contains(W(u"pace")));
  EXPECT_FALSE(set.Contains(W(u"PACE")));
  EXPECT_FALSE(DSet().Contains(W(u"pace")));
  // A set iterator reads the element; switched to values it reads the empty atom.
  DIterator it = set.Find(W(u"pace"));
  EXPECT_EQ(it.Current().AsWideString(), u"pace");
  it.UseValue();
  EXPECT_TRUE(it.Current().IsEmpty());
}

TEST(OrderedContainers, EndOfAMapOrSetReadsTheEmptyAtom) {
  DMap map;
  DSet set;
  // The two addresses have different types, so both are cast to the common base for the list.
  for (const DInternalMap* c : {static_cast<const DInternalMap*>(&map), static_cast<const DInternalMap*>(&set)}) {
    EXPECT_TRUE(c->First().IsEnd());
    EXPECT_TRUE(c->First().Current().IsEmpty());
    // A lookup for an object may skip the check for the end, since the empty atom reads as no
    // object. A lookup for a string may not: AsWideString throws on it.
    EXPECT_EQ(c->First().Current().AsObject(), nullptr);
    EXPECT_THROW(c->First().Current().AsWideString(), AssertionError);
  }
  map.Put(W(u"a"), W(u"1"));
  DIterator absent = map.Find(W(u"b"));
  // Find reports a missing key by an iterator at the end, not by an exception.
  EXPECT_TRUE(absent.IsEnd());
  EXPECT_EQ(absent.Current().AsObject(), nullptr);
}

TEST(OrderedContainers, SetsTakePutOnlyWithTheEmptyAtom) {
  DSet set;
  // With the empty atom as its value, Put works as an insert.
  set.Put(W(u"a"), Atom());
  EXPECT_THAT([&] { set.Put(W(u"b"), Atom::Integer(5)); },
              ThrowsMessage<AssertionError>(StrEq("Assertion failure")));
  // The refused Put must not have left its element behind.
  EXPECT_THAT(WideKeys(set), ElementsAre(u"a"));
}

TEST(Containers, AddAppendsToSequencesInsertsIntoSetsAndRefusesMaps) {
  DArray array;
  DList list;
  DSet set;
  // Add is called through the base class, so each container applies its own rule to the second
  // "x": the array and the list keep it, the set drops it.
  for (DContainer* c : std::initializer_list<DContainer*>{&array, &list, &set}) {
    c->Add(W(u"x"));
    c->Add(W(u"x"));
  }
  EXPECT_EQ(array.Count(), 2u);
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(set.Count(), 1u);
  DMap map;
  DMultiMap multi;
  for (DContainer* c : std::initializer_list<DContainer*>{&map, &multi}) {
    EXPECT_THAT([&] { c->Add(W(u"x")); }, ThrowsMessage<DException>(StrEq("Can't add a single object to a map.")));
    // The refusal must come before anything is stored.
    EXPECT_EQ(c->Count(), 0u);
  }
}

TEST(Containers, AFailedPutLeavesTheMapAsItWas) {
  DMap map;
  map.Put(W(u"a"), W(u"1"));
  // The map already holds a key, so finding the place of the variant needs a comparison, and that
  // comparison throws. Nothing may have been added or changed by then.
  EXPECT_THROW(map.Put(Atom::Variant("v"), W(u"2")), DException);
  EXPECT_EQ(map.Count(), 1u);
  EXPECT_THAT(WideKeys(map), ElementsAre(u"a"));
}

TEST(Sequences, AppendKeepsTheOrderGiven) {
  DArray array;
  DList list;
  for (DSequence* s : std::initializer_list<DSequence*>{&array, &list}) {
    // Append takes a list of atoms as well as a single one; both add at the end and do not sort.
    s->Append({W(u"c"), W(u"a")});
    s->Append(W(u"b"));
    std::vector<std::u16string> items;
    for (DIterator it = s->First(); !it.IsEnd(); it.Next()) items.push_back(it.Current().AsWideString());
    EXPECT_THAT(items, ElementsAre(u"c", u"a", u"b"));
  }
  // Appending an item of the array itself while the array grows.
  DArray self;
  self.Append(W(u"x"));
  // Forty more items make 41, so index 40 is the last one appended and must still read as "x".
  for (int i = 0; i < 40; ++i) self.Append(self.At(0));
  EXPECT_EQ(self.At(40).AsWideString(), u"x");
}

TEST(Sequences, CurrentAtTheEndIsAnError) {
  DArray array;
  DList list;
  array.Append(W(u"a"));
  list.Append(W(u"a"));
  for (const DSequence* s : std::initializer_list<const DSequence*>{&array, &list}) {
    DIterator it = s->First();
    it.Next();
    EXPECT_TRUE(it.IsEnd());
    // A sequence differs here from a map or a set, whose iterator reads the empty atom at the end.
    EXPECT_THAT([&] { it.Current(); }, ThrowsMessage<AssertionError>(StrEq("Assertion failure")));
    it.Next();  // stays at the end
    EXPECT_TRUE(it.IsEnd());
  }
}

struct SkipCase {
  const char* name;
  int start;  // Next steps before the Skip
  std::ptrdiff_t n;
  int expected;  // index of the item reached; 3 is the end
};

TEST(Iterators, Skip) {
  // Each container holds three items. Starting at 1, a skip of 2 gives 3, the end. With
  // PTRDIFF_MAX the plain sum of position and count would overflow, yet the result must still be
  // the end.
  const SkipCase cases[] = {
      {"0 stays", 0, 0, 0},          {"-1 stays on the first", 0, -1, 0}, {"1", 0, 1, 1},
      {"2 from 1", 1, 2, 3},         {"5 gives the end", 0, 5, 3},        {"huge gives the end", 1, PTRDIFF_MAX, 3},
  };
  DArray array;
  DList list;
  DMap map;
  for (const char16_t* s : {u"0", u"1", u"2"}) {
    array.Append(W(s));
    list.Append(W(s));
    map.Put(W(s), W(s));
  }
  for (const SkipCase& c : cases) {
    for (const DContainer* container : std::initializer_list<const DContainer*>{&array, &list, &map}) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::string(container->ClassName()));
      DIterator it = container->First();
      // Moves to the start position with Next, so that the Skip under test is the only one.
      for (int i = 0; i < c.start; ++i) it.Next();
      it.Skip(c.n);
      if (c.expected == 3) {
        EXPECT_TRUE(it.IsEnd());
      } else {
        // Has to end the test on failure, because reading a sequence at its end throws.
        ASSERT_FALSE(it.IsEnd());
        // The items are the digits of their own indexes, so the index expected gives the text
        // expected.
        EXPECT_EQ(it.Current().AsWideString(), std::u16string(1, static_cast<char16_t>(u'0' + c.expected)));
      }
    }
  }
  // Only a DArray moves back: its index is kept at the first item.
  DIterator back = array.First();
  back.Skip(2);
  back.Skip(-1);
  EXPECT_EQ(back.Current().AsWideString(), u"1");
  // The index goes from 2 to 1 above; this step would take it far below zero, and it stops at 0.
  back.Skip(PTRDIFF_MIN);
  EXPECT_EQ(back.Current().AsWideString(), u"0");
  DIterator forward = map.First();
  forward.Skip(2);
  // The iterator of a map takes a negative count as no step at all, so it stays on "2".
  forward.Skip(-1);
  EXPECT_EQ(forward.Current().AsWideString(), u"2");
}

TEST(FreeValueObjects, FreesEveryValueObjectOnceAndKeepsTheAtoms) {
  int destroyed = 0;
  // Stored under two keys below, so freeing value by value without a check for repeats would
  // delete it twice.
  auto* shared = new Counted(&destroyed);
  DMap map;
  map.Put(S("a"), Atom::Object(new Counted(&destroyed)));
  map.Put(S("b"), Atom::Object(shared));
  map.Put(S("c"), Atom());
  map.Put(S("d"), Atom::Object(shared));
  map.Put(S("e"), Atom::Object(nullptr));
  map.FreeValueObjects();
  // One object from "a", and the shared one counted once for "b" and "d".
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(map.Count(), 5u);
  for (DIterator it = map.First(); !it.IsEnd(); it.Next()) EXPECT_EQ(it.Current().AsObject(), nullptr);
  map.FreeValueObjects();  // nothing left to free
  EXPECT_EQ(destroyed, 2);
}

TEST(FreeValueObjects, EmptyValuesFreeNothingAndOtherValuesFreeNothingAtAll) {
  DSet set;
  // The values of a set are empty atoms, so there is no object to free and the element itself
  // stays.
  set.Insert(W(u"a"));
  set.FreeValueObjects();
  EXPECT_EQ(set.Count(), 1u);

  int destroyed = 0;
  auto* object = new Counted(&destroyed);
  DMap map;
  map.Put(S("a"), Atom::Object(object));
  // This key comes after the one with the object. The call must therefore find the wrong value
  // before it frees anything, or the object of "a" would already be gone when it throws.
  map.Put(S("b"), S("not an object"));
  EXPECT_THAT([&] { map.FreeValueObjects(); }, ThrowsMessage<AssertionError>(StrEq("Assertion failure")));
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(map.Find(S("a")).Current().AsObject(), object);
  // The failed call left the object alive and atoms do not free what they refer to, so the test
  // has to delete it.
  delete object;
}

TEST(Classes, ChainAndIdentity) {
  DMultiSet multi;
  EXPECT_EQ(multi.ClassName(), "DMultiSet");
  EXPECT_TRUE(multi.InheritsFrom(DSet::classInfo));
  EXPECT_TRUE(multi.InheritsFrom(DIterHandler::classInfo));
  // A map and a set share ancestors, but neither is derived from the other.
  EXPECT_FALSE(DMap().InheritsFrom(DSet::classInfo));
  std::vector<std::string_view> chain;
  // Follows the parent links from the class itself up to the root, whose parent is null.
  for (const TClassInfo* c = &DArray::classInfo; c != nullptr; c = c->parent) chain.push_back(c->name);
  EXPECT_THAT(chain, ElementsAreArray({"DArray", "DVector", "DSequence", "DContainer", "DIterHandler", "TObject"}));
  std::unique_ptr<TObject> object = std::make_unique<DMultiSet>();
  // The check is by ancestry: a DMultiSet is accepted where a DSet is asked for.
  EXPECT_NE(TakeObjectAs<DSet>(object), nullptr);
  object = std::make_unique<DSet>();
  // On a mismatch the result is null and ownership does not move, so the caller can still try
  // another class.
  EXPECT_EQ(TakeObjectAs<DMap>(object), nullptr);
  EXPECT_NE(object, nullptr);  // left with the caller
}

}  // namespace
