// A large index record is walked in parts on several threads: the map must hold exactly the
// pairs of the record, and whatever damage the record has, the parts must not accept what a walk
// from its start would refuse (the object stream reader then decides).
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "base/file_bytes.h"
#include "corpus/corpus_generator.h"
#include "objstream/ContainerIO.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"
#include "search/wide_string_map.h"

namespace {

// Passed as the size from which a record is walked in parts. The generated record is asserted to
// be more than four times as large, so the tests do reach the walk on several threads.
constexpr std::size_t kBytesPerThread = 64 * 1024;

// Gives null when the walk refuses the bytes. The bytes are copied because FileBytes takes
// ownership of its buffer.
std::unique_ptr<WideStringMap> InParts(const std::string& bytes) {
  auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  FileBytes file(std::move(copy), bytes.size());
  return WideStringMap::FromRecordBytes(file, kBytesPerThread);
}

// True when the map holds exactly the pairs of the DMap, in its order.
::testing::AssertionResult SamePairs(const WideStringMap& map, const DMap& read) {
  // Equal counts are checked first, so the index i stays within the map during the walk below.
  if (map.Count() != read.Count()) return ::testing::AssertionFailure() << map.Count() << " pairs, not " << read.Count();
  std::size_t i = 0;
  std::u16string scratch;
  for (DIterator it = read.First(); !it.IsEnd(); it.Next(), ++i) {
    it.UseKey();
    // The key is copied because the iterator is switched to the value before the key is compared.
    const std::u16string key(it.CurrentRef().WideStringView());
    it.UseValue();
    // The pair is checked by position and by look-up, so a key in the wrong place fails as well as
    // one that Find misses.
    const auto value = map.Find(key);
    if (map.Key(i) != key || !value || value->Text(scratch) != it.CurrentRef().WideStringView())
      return ::testing::AssertionFailure() << "pair " << i << " differs";
  }
  return ::testing::AssertionSuccess();
}

class WideStringMapInParts : public ::testing::Test {
 protected:
  // The containers are registered before any record is read back. The record is built once for the
  // suite and only read; the damage test changes a copy.
  static void SetUpTestSuite() {
    RegisterContainers();
    const corpus::FulltextEntries entries = corpus::GenerateFulltextIndex(6000, 60000, 2000, 3);
    record_ = new std::string(WriteObjectBytes(corpus::FulltextIndexMap(entries).get()));
  }
  static void TearDownTestSuite() { delete record_; }
  static const std::string& Record() { return *record_; }

 private:
  static std::string* record_;
};

std::string* WideStringMapInParts::record_ = nullptr;

TEST_F(WideStringMapInParts, HoldsThePairsOfTheRecord) {
  ASSERT_GT(Record().size(), 4 * kBytesPerThread);
  const auto map = InParts(Record());
  ASSERT_TRUE(map);
  const auto read = ReadObjectBytes(Record());
  EXPECT_TRUE(SamePairs(*map, *ObjectAs<DMap>(read.get())));
  std::size_t found = 0;
  map->ForEachKeyContaining(u"AR", [&](std::u16string_view key, const WideStringMap::Value&) {
    EXPECT_NE(key.find(u"AR"), std::u16string_view::npos);
    ++found;
  });
  std::size_t expected = 0;
  // Counted by a plain test of each key, so a match that the scan leaves out or reports twice
  // shows up as a different count.
  for (std::size_t i = 0; i < map->Count(); ++i) expected += map->Key(i).find(u"AR") != std::u16string::npos;
  EXPECT_EQ(found, expected);
  EXPECT_GT(found, 10u);
}

TEST_F(WideStringMapInParts, DamageAnywhereIsRefusedOrReadAsTheReaderReadsIt) {
  // The fixed seed repeats the same damage in every run, so a failing round can be found again by
  // its number.
  std::mt19937 random(11);
  std::size_t refused = 0, read_in_parts = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bytes = Record();
    const std::size_t at = random() % bytes.size();
    // Each kind of damage gets 100 of the 300 rounds. A false pair start less than six bytes
    // before the end also lengthens the record, as replace takes only what is left.
    switch (round % 3) {
      case 0: bytes.resize(at); break;                                       // cut
      case 1: bytes[at] = static_cast<char>(bytes[at] ^ (1 << random() % 8)); break;  // a bit
      case 2: bytes.replace(at, 6, std::string("\x0f\0\x02\0\0\0", 6)); break;       // a false pair start
    }
    const auto map = InParts(bytes);
    if (!map) {
      ++refused;
      continue;
    }
    ++read_in_parts;
    std::unique_ptr<TObject> object;
    // Bytes accepted in parts must also be readable by the object stream reader, and as the same
    // pairs; damage inside a text can leave a valid record.
    ASSERT_NO_THROW(object = ReadObjectBytes(bytes)) << round;
    const DMap* read = ObjectAs<DMap>(object.get());
    ASSERT_NE(read, nullptr) << round;
    EXPECT_TRUE(SamePairs(*map, *read)) << round;
  }
  // Both outcomes must be frequent, or one half of the test would pass without checking much.
  EXPECT_GT(refused, 50u);
  EXPECT_GT(read_in_parts, 50u);
}

}  // namespace
